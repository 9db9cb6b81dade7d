// The pop-up calendar driven as an operator would: keys, the arrow and text buttons, clicks
// on the grid and the close box, with the highlighted date, the box and the result checked.

#include "platform/format/clock.h"
#include "platform/format/picture.h"
#include "platform/ui/testing/driver.h"
#include "shell/calendar.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace ui = platform::ui;
namespace fmt = platform::format;
using fmt::DaySerial;
using halvorin::shell::CalendarPicker;
using ui::testing::Driver;

namespace {

// Takes the parts in month, day, year order, the order date_from_mdy expects, so mdy(3, 12, 2025)
// is 12 March.
DaySerial mdy(int month, int day, int year) {
    return fmt::date_from_mdy(month, day, year);
}

// Friday, 18 December 2026: the pinned today.
const DaySerial today = mdy(12, 18, 2026);

// One action of the operator. kind decides which other fields count: apply reads key for a key, x
// and y for a click, button for a button and nothing more for the close box, so the helpers below
// leave the rest at zero or empty.
struct Step {
    enum class Kind { key, click, button, close } kind = Kind::key;
    ui::KeyCode key = 0;
    int x = 0, y = 0;
    std::string button; // a caption, or "<" and ">" for the arrow buttons
};

Step key(ui::KeyCode k) {
    return {Step::Kind::key, k, 0, 0, {}};
}
Step click(int x, int y) {
    return {Step::Kind::click, 0, x, y, {}};
}
Step press(std::string caption) {
    return {Step::Kind::button, 0, 0, 0, std::move(caption)};
}
Step close_box() {
    return {Step::Kind::close, 0, 0, 0, {}};
}

// Works out the caption a window should carry for a title: trailing blanks are cut, leading ones
// stay, and a title that is empty or all blanks gives "Calendar". For "Pop-Up Calendar   " the
// last non-blank is at index 14, so 15 characters are kept.
std::string caption_of(std::string_view title) {
    auto end = title.find_last_not_of(' ');
    return end == std::string_view::npos ? "Calendar" : std::string(title.substr(0, end + 1));
}

// Runs the calendar on a thread of the driver while the test body plays the operator. The two
// sides meet in picker and result: picker is set while run() is waiting, result once run() has
// returned, so a test can tell an open calendar from a closed one and read its state directly.
class CalendarTest : public ::testing::Test {
protected:
    Driver driver;
    CalendarPicker* picker = nullptr; // while the calendar's call runs
    std::optional<DaySerial> result;  // once it has returned

    // A fixed clock makes "today" the same on any day the tests run; TearDown gives the system
    // clock back so that later tests in the process are not left with it.
    void SetUp() override { fmt::set_fixed_clock(today, fmt::time_from_hms(10, 30)); }
    void TearDown() override { fmt::use_system_clock(); }

    // Returns while the calendar is still waiting for input, so the lambda copies date and title:
    // the parameters are gone by the time run() ends. The window is then looked up by the caption
    // the title should produce.
    ui::testing::WindowProbe open(DaySerial date, std::string title = {}) {
        driver.start([this, date, title] {
            CalendarPicker p(date, title);
            picker = &p;
            DaySerial r = p.run();
            // p is a local of this lambda, so the pointer is cleared before the lambda ends and
            // before result is filled. A test that finds picker set may use it; once result has a
            // value, picker is null.
            picker = nullptr;
            result = r;
        });
        driver.run();
        return driver.window(caption_of(title));
    }

    // Sends one step to the window. The arrow buttons are pressed by their control numbers, with
    // "<" and ">" as names used in the tables alone; other buttons are looked up by caption,
    // ampersand included.
    void apply(ui::testing::WindowProbe& w, const Step& s) {
        switch (s.kind) {
        case Step::Kind::key:
            w.key(s.key);
            break;
        case Step::Kind::click:
            w.click(s.x, s.y);
            break;
        case Step::Kind::button:
            if (s.button == "<") {
                w.press(CalendarPicker::previous_month);
            } else if (s.button == ">") {
                w.press(CalendarPicker::next_month);
            } else {
                int control = w.find(s.button);
                // find gives 0 when no control has the caption, and the check keeps a mistyped
                // caption from turning into a press on control 0.
                ASSERT_NE(control, 0) << s.button;
                w.press(control);
            }
            break;
        case Step::Kind::close:
            w.close();
            break;
        }
    }
};

// Formats a date as the calendar's own date line does, for instance "December 18, 2026". Comparing
// dates through it makes a failure show two readable dates and not two serial numbers.
std::string long_date(DaySerial d) {
    return fmt::Picture::parse("@d4").value().format(d);
}

// One row of the table: open with date, apply steps, then compare. The rows are filled by
// position, so a new field or a changed order has to be carried through the whole table. For a row
// that closes the calendar, highlighted and the box are those seen just before the closing step.
struct Case {
    const char* name;
    DaySerial date; // the argument; 0 omitted
    std::vector<Step> steps;
    DaySerial highlighted;
    int box_x = 0, box_y = 0;
    DaySerial result; // still_open: the window is still open
};

// Cannot be mistaken for a real outcome: run() gives 0 when cancelled and a positive serial when a
// date is chosen.
constexpr DaySerial still_open = -1;

// Box positions: column c at 5 + 12c, row r at 27 + 12r. Today is a Friday in a month that
// starts on a Tuesday.
std::vector<Case> cases() {
    using namespace ui::keys;
    // To check a row by hand, number the cells from 0 by sevens. December 2026 starts in column 2,
    // so the 18th is cell 2 + 17 = 19, row 2 and column 5, with the box at 65, 51. A click at 58,
    // 68 is column 53 / 12 = 4 and row 41 / 12 = 3, cell 25, the 24th. Page Up from 31 March 2026
    // lands on 3 March because February has 28 days and the three left over run on.
    const DaySerial open = still_open;
    // clang-format off
    return {
        {"no date: today", 0, {}, today, 65, 51, open},
        {"no date: Home goes back to today", 0, {key(right), key(page_down), key(home)},
         today, 65, 51, open},
        {"Home goes back to the date given", mdy(3, 10, 2025), {key(up), key(page_up), key(home)},
         mdy(3, 10, 2025), 17, 51, open},
        {"Right moves the box along the row", today, {key(right)}, mdy(12, 19, 2026), 77, 51, open},
        {"Right on a Saturday wraps to Sunday", mdy(12, 19, 2026), {key(right)},
         mdy(12, 20, 2026), 5, 63, open},
        {"Right on the last day of a month", mdy(1, 31, 2026), {key(right)},
         mdy(2, 1, 2026), 5, 27, open},
        {"Left on a Sunday", mdy(3, 15, 2026), {key(left)}, mdy(3, 14, 2026), 77, 39, open},
        {"Left on the first of a month", mdy(2, 1, 2026), {key(left)},
         mdy(1, 31, 2026), 77, 75, open},
        {"Down and Up by a week", today, {key(down), key(down), key(up)},
         mdy(12, 25, 2026), 65, 63, open},
        {"Down into the next month", mdy(12, 28, 2026), {key(down)}, mdy(1, 4, 2027), 17, 39, open},
        {"Page Down in December", today, {key(page_down)}, mdy(1, 18, 2027), 17, 63, open},
        {"Page Up in January", mdy(1, 18, 2027), {key(page_up)}, today, 65, 51, open},
        {"right arrow button", today, {press(">")}, mdy(1, 18, 2027), 17, 63, open},
        {"left arrow button", mdy(1, 18, 2027), {press("<")}, today, 65, 51, open},
        {"Page Up from 31 March", mdy(3, 31, 2026), {key(page_up)}, mdy(3, 3, 2026), 29, 27, open},
        {"Page Up from 31 March of a leap year", mdy(3, 31, 2024), {key(page_up)},
         mdy(3, 2, 2024), 77, 27, open},
        {"Ctrl+Page Up from 29 February", mdy(2, 29, 2024), {key(ctrl + page_up)},
         mdy(3, 1, 2023), 41, 27, open},
        {"Ctrl+Page Down from 29 February", mdy(2, 29, 2024), {key(ctrl + page_down)},
         mdy(3, 1, 2025), 77, 27, open},
        {"&Today", mdy(5, 5, 2025), {press("&Today")}, today, 65, 51, open},
        {"first click on an empty cell changes nothing", mdy(3, 12, 2025),
         {click(10, 32), click(10, 32)}, mdy(3, 12, 2025), 41, 51, open},
        {"a click on a day highlights it", today, {click(58, 68)},
         mdy(12, 24, 2026), 53, 63, open},
        {"a second click on the same spot chooses", today, {click(58, 68), click(58, 68)},
         mdy(12, 24, 2026), 53, 63, mdy(12, 24, 2026)},
        {"a click elsewhere on the same day does not choose", today,
         {click(58, 68), click(60, 70)}, mdy(12, 24, 2026), 53, 63, open},
        {"an empty cell forgets the spot clicked before", today,
         {click(58, 68), click(10, 32), click(58, 68)}, mdy(12, 24, 2026), 53, 63, open},
        {"clicks outside the grid do nothing", today, {click(40, 8), click(40, 8)},
         today, 65, 51, open},
        {"a click in the last column's extra unit", mdy(3, 12, 2025), {click(89, 80)},
         mdy(3, 29, 2025), 77, 75, open},
        {"two clicks on the sixth row", mdy(3, 12, 2025), {click(20, 92), click(20, 92)},
         mdy(3, 31, 2025), 17, 87, mdy(3, 31, 2025)},
        {"Escape", today, {key(right), key(escape)}, mdy(12, 19, 2026), 77, 51, 0},
        {"&Cancel", today, {key(right), press("&Cancel")}, mdy(12, 19, 2026), 77, 51, 0},
        {"&OK", today, {key(right), press("&OK")}, mdy(12, 19, 2026), 77, 51, mdy(12, 19, 2026)},
        {"Enter", today, {key(left), key(enter)}, mdy(12, 17, 2026), 53, 51, mdy(12, 17, 2026)},
        {"closing the window", today, {key(down), close_box()},
         mdy(12, 25, 2026), 65, 63, mdy(12, 25, 2026)},
        {"no step before the first valid date", mdy(1, 1, 1801),
         {key(left), key(up), key(page_up), key(ctrl + page_up)}, mdy(1, 1, 1801), 53, 27, open},
        {"the last month has all its days", mdy(12, 31, 9999), {}, mdy(12, 31, 9999), 65, 75, open},
        {"no step after the last valid date", mdy(12, 31, 9999),
         {key(right), key(down), key(page_down), key(ctrl + page_down)},
         mdy(12, 31, 9999), 65, 75, open},
        {"into the last month", mdy(11, 30, 9999), {key(right)}, mdy(12, 1, 9999), 41, 27, open},
    };
    // clang-format on
}

// Plays the table row by row, with a new calendar for each row.
TEST_F(CalendarTest, KeyAndClickSequences) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // The fixture lives through the whole loop, so the result of the row before has to go, or
        // an open calendar would seem to have returned.
        result.reset();
        auto w = open(c.date);
        ASSERT_NE(picker, nullptr);
        DaySerial highlighted = 0;
        int box_x = 0, box_y = 0;
        for (const Step& s : c.steps) {
            // State is read before each step because a step that closes the calendar takes the
            // picker with it. For Right then Escape, the reading taken before Escape gives 19
            // December, which the row expects.
            if (picker != nullptr) {
                highlighted = picker->highlighted();
                box_x = picker->box_x();
                box_y = picker->box_y();
            }
            apply(w, s);
        }
        // Still open after the last step: take the final state, and check that the window's text,
        // the drawn box, the grid and the month agree with the highlighted date.
        if (picker != nullptr) {
            highlighted = picker->highlighted();
            box_x = picker->box_x();
            box_y = picker->box_y();
            EXPECT_EQ(w.text(CalendarPicker::date_string), long_date(picker->highlighted()));
            ui::Rect box = picker->box_position();
            EXPECT_EQ(box.x, box_x);
            EXPECT_EQ(box.y, box_y);
            EXPECT_EQ(box.width, 12);
            EXPECT_EQ(box.height, 12);
            // The box stands on the cell that holds the highlighted date.
            int cell = (box_y - 27) / 12 * 7 + (box_x - 5) / 12;
            // For a box at 65, 51 the cell is 24 / 12 * 7 + 60 / 12 = 19. The bounds come first,
            // since the cell is used as an index into the 42 dates of the grid.
            ASSERT_GE(cell, 0);
            ASSERT_LT(cell, 42);
            EXPECT_EQ(picker->grid().actualdate[cell], picker->highlighted());
            EXPECT_EQ(picker->month(), fmt::month_of(picker->highlighted()));
        }
        EXPECT_EQ(long_date(highlighted), long_date(c.highlighted));
        EXPECT_EQ(box_x, c.box_x);
        EXPECT_EQ(box_y, c.box_y);
        if (c.result != still_open) {
            EXPECT_FALSE(w.is_open());
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(*result, c.result);
        } else {
            EXPECT_TRUE(w.is_open());
            EXPECT_FALSE(result.has_value());
            // Closes the calendar so that the next row starts without one, and checks in passing
            // that Cancel returns 0 from whatever state the steps left.
            w.press(CalendarPicker::cancel_button);
            // An empty optional equals no date, so this also fails if the call has not returned.
            EXPECT_EQ(result, DaySerial(0));
        }
        EXPECT_FALSE(driver.has_window("Calendar"));
    }
}

// The day numbers of each row part, as the window shows them.
std::vector<std::string> row_parts(const ui::testing::WindowProbe& w) {
    std::vector<std::string> parts;
    for (int row = 0; row < 6; ++row) {
        for (int part = 0; part < 3; ++part) {
            // A control number of 0 means the row has no such part. The sixth row has two parts,
            // since 31 days from a Saturday start reach no further than its Monday, so 17 texts
            // come back and not 18.
            if (int id = CalendarPicker::day_part_control(row, part)) {
                parts.push_back(w.text(id));
            }
        }
    }
    return parts;
}

// March 2025 is the widest layout a month can have: the 1st falls in cell 6 and the 31st in cell
// 36. Day d is in cell d + 5 here.
TEST_F(CalendarTest, MonthStartingOnSaturdaySpreadsOverSixRows) {
    auto w = open(mdy(3, 12, 2025));
    EXPECT_EQ(w.text(CalendarPicker::date_string), "March 12, 2025");
    std::vector<std::string> expected = {
        "   ", "               ",
        " 1 ", //
        " 2 ", " 3  4  5  6  7 ",
        " 8 ", //
        " 9 ", "10 11 12 13 14 ",
        "15 ", //
        "16 ", "17 18 19 20 21 ",
        "22 ", //
        "23 ", "24 25 26 27 28 ",
        "29 ",        //
        "30 ", "31 ", //
    };
    EXPECT_EQ(row_parts(w), expected);
    // Three characters for each of the 37 cells a month can reach, 6 empty ones at most plus 31
    // days. The six empty cells take 18 characters and " 1 " begins with a blank, hence 19 blanks
    // before the 1.
    EXPECT_EQ(picker->day_text().size(), 111u);
    EXPECT_EQ(picker->day_text().substr(0, 24), std::string(19, ' ') + "1  2 ");

    const auto& grid = picker->grid();
    EXPECT_EQ(grid.actualdate[5], 0);
    EXPECT_EQ(grid.actualdate[6], mdy(3, 1, 2025));
    EXPECT_EQ(grid.actualdate[36], mdy(3, 31, 2025));
    for (int k = 37; k < 42; ++k) {
        EXPECT_EQ(grid.actualdate[k], 0);
    }
    const std::vector<int> xs = {5, 17, 29, 41, 53, 65, 77};
    const std::vector<int> ys = {27, 39, 51, 63, 75, 87};
    for (int k = 0; k < 42; ++k) {
        EXPECT_EQ(grid.x[k], xs[k % 7]) << k;
        EXPECT_EQ(grid.y[k], ys[k / 7]) << k;
    }
    driver.screenshot("calendar-march-2025");

    // A shorter month redraws into fewer rows and clears the rest.
    w.key(ui::keys::ctrl + ui::keys::page_up);
    w.key(ui::keys::page_up); // 12 February 2024: a Thursday start, 29 days
    EXPECT_EQ(w.text(CalendarPicker::date_string), "February 12, 2024");
    // The 1st is now in cell 4 and the 29th in cell 32, a Thursday, so the Friday after it and the
    // whole sixth row must be blank again.
    expected = {
        "   ", "          1  2 ",
        " 3 ", //
        " 4 ", " 5  6  7  8  9 ",
        "10 ", //
        "11 ", "12 13 14 15 16 ",
        "17 ", //
        "18 ", "19 20 21 22 23 ",
        "24 ", //
        "25 ", "26 27 28 29    ",
        "   ",        //
        "   ", "   ", //
    };
    EXPECT_EQ(row_parts(w), expected);
    // This cell held 31 March before the month changed.
    EXPECT_EQ(picker->grid().actualdate[36], 0);
    w.press(CalendarPicker::cancel_button);
}

TEST_F(CalendarTest, WindowShowsHeadingsButtonsAndCaption) {
    auto w = open(0);
    EXPECT_EQ(w.title(), "Calendar");
    std::vector<std::string> headings;
    for (int c = 0; c < 7; ++c) {
        // The headings have consecutive control numbers from Sunday to Saturday.
        headings.push_back(w.text(CalendarPicker::first_heading + c));
    }
    EXPECT_EQ(headings,
              (std::vector<std::string>{"Sun", "Mon", "Tue", "Wed", "Thr", "Fri", "Sat"}));
    EXPECT_EQ(w.find("&Today"), CalendarPicker::today_button);
    EXPECT_EQ(w.find("&Cancel"), CalendarPicker::cancel_button);
    EXPECT_EQ(w.find("&OK"), CalendarPicker::ok_button);
    EXPECT_EQ(w.text(CalendarPicker::date_string), "December 18, 2026");
    driver.screenshot("calendar-today");
    w.press(CalendarPicker::ok_button);
    // With no date given and no step taken, OK returns the pinned today and not the 0 that was
    // passed in.
    EXPECT_EQ(result, today);
}

// Covers a plain title, one with trailing blanks to cut, and the two that fall back to "Calendar".
// The quotes in the trace make the blanks visible in a failure.
TEST_F(CalendarTest, TitleBecomesTheCaptionClipped) {
    for (std::string title : {"Pop-Up Calendar", "Pop-Up Calendar   ", "   ", ""}) {
        SCOPED_TRACE("'" + title + "'");
        result.reset();
        auto w = open(0, title);
        EXPECT_EQ(w.title(), caption_of(title));
        w.key(ui::keys::escape);
        EXPECT_EQ(result, DaySerial(0));
    }
}

// The calendar runs on its caller's thread: the caller waits and its window takes no input
// until the calendar closes, while another thread's window goes on.
TEST_F(CalendarTest, BlocksOnlyItsCallersThread) {
    std::optional<DaySerial> chosen;
    std::vector<std::string> other_log;
    driver.start([&] {
        ui::WindowDesc d;
        d.title = "Setup";
        d.at = {0, 0, 120, 60};
        d.controls = {ui::button("Pop-Up Calendar").at_(4, 4, 80, 14)};
        ui::Window w(d);
        w.open();
        while (auto e = w.next_event()) {
            if (e->kind == ui::EventKind::accepted) {
                // The call is made inside the event loop, so this window handles no further event
                // until the calendar returns, and chosen stays empty until then.
                chosen = halvorin::shell::calendarpicker(mdy(6, 1, 2026), "Calendar");
            } else if (e->kind == ui::EventKind::close_window) {
                w.close();
            }
        }
    });
    driver.start([&] {
        ui::WindowDesc d;
        d.title = "Other";
        d.at = {0, 0, 120, 60};
        d.controls = {ui::button("Go").at_(4, 4, 40, 14)};
        ui::Window w(d);
        w.open();
        while (auto e = w.next_event()) {
            if (e->kind == ui::EventKind::accepted) {
                other_log.push_back("pressed");
            } else if (e->kind == ui::EventKind::close_window) {
                w.close();
            }
        }
    });
    driver.run();
    // Control 1 is the window's one button; pressing it opens the calendar from the Setup thread.
    driver.window("Setup").press(1);
    auto cal = driver.window("Calendar");
    EXPECT_FALSE(driver.window("Setup").accepts_input());
    EXPECT_FALSE(chosen.has_value());
    // Pressed while the calendar is up: the entry in the log shows that this thread's loop still
    // runs.
    driver.window("Other").press(1);
    EXPECT_EQ(other_log, std::vector<std::string>{"pressed"});

    cal.activate(); // back to the calendar from the other window
    cal.key(ui::keys::page_down);
    cal.key(ui::keys::enter);
    EXPECT_EQ(chosen, mdy(7, 1, 2026));
    EXPECT_TRUE(driver.window("Setup").accepts_input());
    // Both loops end here, before chosen and other_log, which the threads hold by reference, go
    // out of scope.
    driver.window("Setup").close();
    driver.window("Other").close();
}

} // namespace

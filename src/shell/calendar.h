#pragma once
// The pop-up calendar: a month grid on which the operator picks a date. It runs its own
// window loop on the caller's thread (no window controller, settings section or toolbar)
// and blocks the caller until its window closes.

#include "platform/format/date.h"
#include "platform/ui/description.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform::ui {
class Window;
}

namespace halvorin::shell {

// Opens the calendar on `date` (today when it is 0) with `title` as the caption (when not
// blank; otherwise "Calendar"). Returns the chosen day, or 0 when the operator cancelled.
// Must be called on a program thread.
platform::format::DaySerial calendarpicker(platform::format::DaySerial date = 0,
                                           std::string_view title = {});

// The 42 cells of six rows of seven days, numbered 1 to 42 row by row from Sunday (index 0
// here is cell 1). Positions are window units.
struct DayGrid {
    std::array<std::int16_t, 42> x{};                         // DG:X
    std::array<std::int16_t, 42> y{};                         // DG:Y
    std::array<platform::format::DaySerial, 42> actualdate{}; // DG:ACTUALDATE; 0 outside
};

// One calendar call: the window and its working state. calendarpicker() is this object's
// run(); callers that must watch the calendar while it is open (tests) use the object.
class CalendarPicker {
public:
    // Control numbers of the calendar window.
    enum Control : int {
        date_string = 1, // the highlighted date, @d4
        heading_line = 2,
        first_heading = 3, // "Sun" .. "Sat": 3 to 9
        highlight_box = 10,
        first_day_part = 11, // Sunday, Monday to Friday, Saturday of each row; row 6: two
        last_day_part = 27,
        previous_month = 28,
        next_month = 29,
        today_button = 30,
        cancel_button = 31,
        ok_button = 32,
        grid_area = 33,
    };

    static constexpr int text_width = 111; // day-number text: 5 rows of 21 and 6 characters
    static constexpr platform::ui::Colour weekend_colour{128, 0, 0};

    CalendarPicker(platform::format::DaySerial date, std::string_view title);
    ~CalendarPicker();
    CalendarPicker(const CalendarPicker&) = delete;
    CalendarPicker& operator=(const CalendarPicker&) = delete;

    // Opens the window, runs its loop until it closes and returns the result.
    platform::format::DaySerial run();

    platform::format::DaySerial highlighted() const { return highlighted_; }
    int month() const { return month_; }
    int box_x() const { return box_x_; }
    int box_y() const { return box_y_; }
    // The remembered grid click; (0, 0) when none.
    int click_x() const { return click_x_; }
    int click_y() const { return click_y_; }
    const std::string& day_text() const { return day_text_; }
    const DayGrid& grid() const { return grid_; }
    // The highlight box as the window places it; all zero while no window is open.
    platform::ui::Rect box_position() const;

    // Control number of a row's part: row 0 to 5, part 0 Sunday, 1 Monday to Friday (row 5:
    // Monday only), 2 Saturday (not in row 5). 0 for a part that does not exist.
    static int day_part_control(int row, int part);

private:
    enum class Outcome { open, chosen, cancelled };

    Outcome handle_alert(int key);
    Outcome handle_grid_click(int x, int y);
    void fill_grid();
    void draw_month();
    void show_day_text();
    void place_box();
    void move_by_days(int days);
    void step(std::int64_t months, std::int64_t years);

    platform::format::DaySerial first_shown_ = 0; // where Home goes back to
    platform::format::DaySerial highlighted_ = 0;
    int month_ = 0;
    int box_x_ = 0, box_y_ = 0;
    int click_x_ = 0, click_y_ = 0;
    std::string day_text_;
    DayGrid grid_;
    std::string title_;
    std::unique_ptr<platform::ui::Window> window_;
};

} // namespace halvorin::shell

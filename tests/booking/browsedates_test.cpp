// The open-slot browses on real data files in a temporary working folder, driven through
// their windows, with a small booking form standing in where the program's form is not
// the point.

#include "booking/browsedates.h"
#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "platform/classlib/example_query.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/classlib/window_controller.h"
#include "platform/classlib/window_controller_context.h"
#include "platform/format/clock.h"
#include "platform/format/picture.h"
#include "platform/ui/testing/driver.h"
#include "shell/calendar.h"
#include "shell/globals.h"
#include "shell/procedures.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace halvorin;
using namespace halvorin::data;
using classlib_test::WorkFolder;
using platform::classlib::Level;
namespace cl = platform::classlib;
namespace fmt = platform::format;
namespace ui = platform::ui;
namespace bd = booking::browsedates_window;
namespace orw = booking::openresources_window;

constexpr std::int32_t mon_1_jan = 81453; // Monday 1 January 2024
constexpr std::int32_t tue_2_jan = 81454; // "today"
constexpr std::int32_t wed_3_jan = 81455;
constexpr std::int32_t thu_4_jan = 81456;
// Hundredths of a second from midnight plus one: 14:30 is 52200 seconds, so 5220001.
constexpr std::int32_t t0800 = 2880001, t0900 = 3240001, t1000 = 3600001, t1200 = 4320001;
constexpr std::int32_t clock_1430 = 5220001;
constexpr std::int32_t min15 = 90001;

// Both browses carry this title, so the helpers below find either one by it.
constexpr const char* title = "Schedule Appointments";
constexpr const char* form_title = "Stand-in Booking";
// Control numbers follow the order of the controls in stand_in_form, where the prompt takes 1;
// moving a control there changes them.
constexpr int form_name = 2, form_ok = 3, form_cancel = 4;

// A day number divisible by 7 is a Sunday: 81454 % 7 is 2, which gives "Tue". Expects a date that
// is not negative.
std::string day_name(std::int32_t date) {
    static const char* names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    return names[date % 7];
}

std::string date_text(std::int32_t date) {
    return fmt::Picture::parse("@d2").value().format(date);
}

// The booking form's part the browses rely on: the slot in this thread's buffer, a last
// name, OK writing the slot, Cancel; a delete request asks and deletes without showing.
class StandInForm : public cl::WindowController {
public:
    explicit StandInForm(ui::Window& w)
        : WindowController(w, "Updateintdate") {}
    // Names the file to write, the buttons and the first field, then hands over to the base class,
    // whose level is the result. OK is tied to the primary file, which makes it write the slot;
    // Cancel closes with the cancelled response.
    Level setup() override {
        add_update_file(*DatesAccess);
        add_close_button(form_cancel, cl::responses::cancelled);
        use_file(*DatesRelations);
        set_primary(*DatesRelations, form_ok);
        first_field = form_name;
        return WindowController::setup();
    }
};

// What the browse asked for, taken at the moment the form is called, before typing can change the
// record.
struct FormCall {
    std::uint8_t request = 0;
    std::string resource;
};

class OpenSlots : public ::testing::Test {
protected:
    // Sets up the shared objects in the order main_program does: reporter, settings, file objects,
    // frame context. The file objects and the context are given the earlier ones. The test then
    // opens the slots file for its own reads and writes.
    void SetUp() override {
        ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "TESTPW", 1);
        shell::load_globals();
        shell::AppErrors.set_up();
        shell::AppSettings.set_up("halvorin.ini");
        datafilesinit(shell::AppErrors);
        cl::set_frame_context({[] {
                                   return cl::RequestRefs{shell::PendingRequest(),
                                                          shell::PendingResponse(),
                                                          shell::PendingVcrRequest()};
                               },
                               &shell::AppErrors, &shell::AppSettings});
        // Today is the Tuesday at 14:30, so the 08:00 and 12:00 slots of today have passed by the
        // clock.
        fmt::set_fixed_clock(tue_2_jan, clock_1430);
        ASSERT_EQ(DatesAccess->open(), Level::benign);
        // The function holds this fixture's pointer, so TearDown takes it away again.
        booking::set_slot_booking_form([this] { stand_in_form(); });
    }
    // Ends what a failed or unfinished test left open, then releases what SetUp made. Windows run
    // on threads that use the file objects, so the windows go and the driver runs before those are
    // released.
    void TearDown() override {
        // Cancel or No is preferred to OK, so that cleaning up does not confirm a delete.
        while (driver.box())
            driver.answer(driver.box()->buttons & ui::buttons::cancel ? ui::buttons::cancel
                          : driver.box()->buttons & ui::buttons::no   ? ui::buttons::no
                                                                      : ui::buttons::ok);
        // Closing one window can take another with it, hence the second look before each close.
        for (const std::string& t : driver.titles())
            if (driver.has_window(t))
                driver.window(t).close();
        driver.run();
        booking::set_slot_booking_form({});
        DatesAccess->close();
        datafileskill();
        close_all_files();
        cl::set_frame_context({});
        shell::AppSettings.shut_down();
        shell::AppErrors.shut_down();
        fmt::use_system_clock();
        ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
    }

    // Runs on the browse's thread and edits that thread's record: the entry is tied straight to
    // slot.lastname, so typed text is in the record when OK writes it. The call is noted first, as
    // the browse made it.
    void stand_in_form() {
        calls.push_back(
            {shell::PendingRequest(), std::string(clipped(dates_record().resourcename))});
        Dates& slot = dates_record();
        ui::WindowDesc d;
        d.title = form_title;
        d.kind = ui::WindowKind::child;
        d.at = {20, 20, 200, 60};
        d.controls = {ui::prompt("Last name:").at_(4, 6, 40, 10),
                      ui::entry("@s25").at_(50, 4, 100, 12).use_(ui::Variable::text(slot.lastname)),
                      ui::button("OK").at_(50, 30, 40, 14),
                      ui::button("Cancel").at_(100, 30, 40, 14)};
        ui::Window window(d);
        StandInForm form(window);
        // Lets the form answer toolbar buttons, which the navigation test posts to it.
        cl::FormToolbarTarget toolbar(form);
        form.toolbar().add_target(toolbar);
        form.run();
    }

    // Adds a slot; returns its position.
    std::int64_t add_slot(std::int32_t date, std::int32_t time, std::string_view resource,
                          std::string_view last_name = {}, std::string_view holiday = {},
                          std::int32_t duration = min15) {
        // Fills the calling thread's record from blank, and a last name left out stays blank in
        // the file, which makes an open slot. The weekday comes from the date, so the two cannot
        // disagree.
        dates_file().clear_record();
        Dates& s = dates_record();
        assign_digits(s.date, date);
        s.time = time;
        assign(s.day, day_name(date));
        assign(s.resourcename, resource);
        assign(s.lastname, last_name);
        assign(s.holiday, holiday);
        s.duration = duration;
        EXPECT_TRUE(dates_file().add());
        return dates_file().position();
    }

    // Monday (yesterday), Tuesday (today, the clock at 14:30), Wednesday, Thursday.
    void fill() {
        // Positions run from 1 in the order of these calls, and tests use them as numbers: 5 is
        // the lunch marker, 6 the holiday, 8 "dr. baker". A line added in between shifts them.
        // Open from today on are 3, 5, 6, 8 and 9.
        add_slot(mon_1_jan, t0900, "Dr. Adams");                  // past day
        add_slot(mon_1_jan, t1000, "Dr. Adams", "Yesterday");     // past and booked
        add_slot(tue_2_jan, t0800, "Dr. Adams");                  // today, time passed
        add_slot(tue_2_jan, t0900, "Dr. Baker", "Booked");        // booked
        add_slot(tue_2_jan, t1200, "LUNCH:Dr. Adams", {}, {}, 0); // lunch marker
        add_slot(wed_3_jan, t0800, "New Year Holiday", {}, "Y", 0);
        add_slot(thu_4_jan, t0800, "Dr. Baker", "Booked too");
        add_slot(thu_4_jan, t0900, "dr. baker");
        add_slot(thu_4_jan, t1000, "Dr. Adams");
    }

    // Starts the browse on a thread of its own and runs the driver until its window is up. A
    // failed assertion ends this helper, not the calling test.
    void open(void (*procedure)()) {
        driver.start(procedure, 50000);
        driver.run();
        ASSERT_TRUE(driver.has_window(title));
    }

    // Each row as "resource time", the time as the list shows it.
    std::vector<std::string> listed(int resource_column = 4) {
        std::vector<std::string> out;
        // Both browses are read through bd::list, so their lists must have the same control
        // number. The time is column 2 in both, counted from 0; the resource is column 4, or 3 in
        // OpenResources, which has no Duration.
        for (const auto& row : driver.window(title).rows(bd::list))
            out.push_back(row.at(static_cast<std::size_t>(resource_column)) + " " + row.at(2));
        return out;
    }
    std::string highlighted(int resource_column = 4) {
        auto b = driver.window(title);
        // Selections count from 1 and 0 means none, while the vector counts from 0.
        int row = b.selection(bd::list);
        return row == 0 ? "" : listed(resource_column).at(static_cast<std::size_t>(row - 1));
    }

    // Looks the slot up in the file by position and copies it while the scan holds it. Empty means
    // there is no such record, which is how the tests see a deletion.
    std::optional<Dates> stored(std::int64_t position) {
        std::optional<Dates> out;
        dates_file().scan({}, [&](const void* r, std::int64_t p) {
            if (p == position)
                out = *static_cast<const Dates*>(r);
            return !out;
        });
        return out;
    }

    // Another station books the slot at `position` behind the browse's back.
    void book_elsewhere(std::int64_t position, std::string_view name) {
        // Writes through the file alone; the browse keeps the row it has read and is not told.
        ASSERT_TRUE(dates_file().get_at(position));
        assign(dates_record().lastname, name);
        ASSERT_TRUE(dates_file().put());
    }

    WorkFolder folder;
    ui::testing::Driver driver;
    std::vector<FormCall> calls;
};

// The date decides, not the time: today's 08:00 slot is listed although the clock says 14:30,
// while Monday's is not. Markers have no last name and so count as open. Thursday's 08:00 is
// booked and left out.
TEST_F(OpenSlots, ListsTheOpenSlotsAndMarkersFromTodayOnInDateOrder) {
    fill();
    open(booking::Browsedates);
    auto b = driver.window(title);
    EXPECT_EQ(listed(), (std::vector<std::string>{"Dr. Adams 08:00AM", "LUNCH:Dr. Adams 12:00PM",
                                                  "New Year Holiday 08:00AM", "dr. baker 09:00AM",
                                                  "Dr. Adams 10:00AM"}));
    const auto rows = b.rows(bd::list);
    EXPECT_EQ(rows[0][0], date_text(tue_2_jan));
    EXPECT_EQ(rows[0][1], "Tue");
    EXPECT_EQ(rows[2][5], "Y") << "the holiday marker shows its flag";
    EXPECT_EQ(b.headers(bd::list),
              (std::vector<std::string>{"Date", "Day", "Time", "Duration", "Resource", "Holiday"}));
    for (const std::string& icon : b.row_icons(bd::list))
        EXPECT_EQ(icon, "~openfold.ico");
    EXPECT_EQ(b.focused(), bd::locator);
    EXPECT_TRUE(b.hidden(bd::insert_button));
    EXPECT_TRUE(b.hidden(bd::select_button));
    b.press(bd::close_button);
    EXPECT_FALSE(driver.has_window(title));
    // Closing writes the window's state to the settings under the browse's name.
    EXPECT_EQ(shell::AppSettings.get("Browsedates", "Maximize"), "No");
}

TEST_F(OpenSlots, OpenResourcesListsByResourceThenDate) {
    fill();
    open(booking::OpenResources);
    auto b = driver.window(title);
    EXPECT_EQ(b.headers(orw::list), (std::vector<std::string>{"Date", "Day", "Time", "Resource"}));
    // Names sort without regard to case: by byte values "dr. baker" would come after "New Year
    // Holiday". Within Dr. Adams, Tuesday 08:00 comes before Thursday 10:00.
    EXPECT_EQ(listed(3), (std::vector<std::string>{"Dr. Adams 08:00AM", "Dr. Adams 10:00AM",
                                                   "dr. baker 09:00AM", "LUNCH:Dr. Adams 12:00PM",
                                                   "New Year Holiday 08:00AM"}));
    EXPECT_TRUE(b.hidden(orw::select_button));
    EXPECT_EQ(b.find("&Delete"), 0) << "no delete in this browse";
    b.focus(orw::list);
    b.key(ui::keys::del);
    EXPECT_FALSE(driver.box());
    EXPECT_TRUE(calls.empty());
    b.press(orw::close_button);
}

struct LocatorCase {
    const char* name;
    bool by_resource;
    std::string typed;
    std::string expected; // the highlighted row
};

class Locators : public OpenSlots, public ::testing::WithParamInterface<LocatorCase> {};

TEST_P(Locators, MoveToTheFirstOpenSlotAtOrAfterTheTypedValue) {
    const LocatorCase& c = GetParam();
    fill();
    // The thirty slots run from 12 January to 10 February, one a day.
    for (int i = 0; i < 30; ++i) // enough rows that the target is off the first page
        add_slot(tue_2_jan + 10 + i, t0800, "Dr. Zimmer");
    // On 2 March the first slot is booked, so a search for that day or for "Dr. Y" has to pass it
    // and stop at 10:00.
    add_slot(tue_2_jan + 60, t0900, "Dr. Young", "Booked");
    add_slot(tue_2_jan + 60, t1000, "Dr. Young");
    open(c.by_resource ? booking::OpenResources : booking::Browsedates);
    auto b = driver.window(title);
    b.type(bd::locator, c.typed);
    EXPECT_EQ(highlighted(c.by_resource ? 3 : 4), c.expected);
}

// 11 January has no slot, so that search lands on 12 January's. "dr. c" falls between dr. baker
// and Dr. Young and takes the later name, again at its first open slot. "zz" is beyond the last
// name, so the highlight stays on row 1.
INSTANTIATE_TEST_SUITE_P(
    Slots, Locators,
    ::testing::Values(
        LocatorCase{"DateWithOpenSlots", false, date_text(thu_4_jan), "dr. baker 09:00AM"},
        LocatorCase{"DateWithoutSlotsGoesToTheNextDay", false, date_text(tue_2_jan + 9),
                    "Dr. Zimmer 08:00AM"},
        LocatorCase{"DateWhoseFirstSlotIsBooked", false, date_text(tue_2_jan + 60),
                    "Dr. Young 10:00AM"},
        LocatorCase{"PastDateGoesToTheFirstRow", false, date_text(mon_1_jan), "Dr. Adams 08:00AM"},
        LocatorCase{"ResourceIgnoringCase", true, "DR. B", "dr. baker 09:00AM"},
        LocatorCase{"ResourceBetweenNames", true, "dr. c", "Dr. Young 10:00AM"},
        LocatorCase{"ResourceAfterTheLastStaysPut", true, "zz", "Dr. Adams 08:00AM"},
        LocatorCase{"ResourceWhoseFirstSlotIsBooked", true, "Dr. Y", "Dr. Young 10:00AM"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpenSlots, ABookingLeavesTheListAndTheListRestartsThere) {
    fill();
    const std::int64_t baker = 8;
    open(booking::Browsedates);
    auto b = driver.window(title);
    b.pick(bd::list, 4); // dr. baker 09:00 on Thursday
    b.press(bd::schedule_button);
    ASSERT_TRUE(driver.has_window(form_title));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].request, cl::requests::change);
    EXPECT_EQ(calls[0].resource, "dr. baker");
    auto f = driver.window(form_title);
    f.type(form_name, "Jones");
    // OK writes the slot and returns to the browse, which drops the row and reads on from there.
    // Row 4 was the 09:00 slot, so the 10:00 one moves up and is highlighted.
    f.press(form_ok);
    EXPECT_FALSE(driver.has_window(form_title));
    EXPECT_EQ(std::string(clipped(stored(baker)->lastname)), "Jones");
    EXPECT_EQ(listed(),
              (std::vector<std::string>{"Dr. Adams 08:00AM", "LUNCH:Dr. Adams 12:00PM",
                                        "New Year Holiday 08:00AM", "Dr. Adams 10:00AM"}));
    EXPECT_EQ(highlighted(), "Dr. Adams 10:00AM") << "the open slots from the booked one on";
}

TEST_F(OpenSlots, ANavigationButtonOfTheFormMovesTheListAndOpensTheFormAgain) {
    fill();
    open(booking::Browsedates);
    auto b = driver.window(title);
    b.pick(bd::list, 3); // the holiday marker
    b.press(bd::schedule_button);
    ASSERT_TRUE(driver.has_window(form_title));
    driver.window(form_title).type(form_name, "Holly");
    // The toolbar belongs to the frame, which this test does not run, so the button's event is
    // posted to the form directly. Down saves the slot, moves the list to the next one and calls
    // the form again for it.
    ASSERT_TRUE(ui::post(driver.window(form_title).handle(),
                         ui::Event{ui::EventKind::accepted, cl::toolbar_button::down}));
    driver.run();
    ASSERT_TRUE(driver.has_window(form_title));
    ASSERT_EQ(calls.size(), 2u);
    // Thursday 08:00 comes next by date but is booked, so the form gets 09:00.
    EXPECT_EQ(calls[1].resource, "dr. baker") << "the next open slot after the one booked";
    EXPECT_EQ(calls[1].request, cl::requests::change);
    EXPECT_EQ(std::string(clipped(stored(6)->lastname)), "Holly");
    driver.window(form_title).press(form_cancel);
    EXPECT_EQ(listed(), (std::vector<std::string>{"Dr. Adams 08:00AM", "LUNCH:Dr. Adams 12:00PM",
                                                  "dr. baker 09:00AM", "Dr. Adams 10:00AM"}));
    EXPECT_EQ(highlighted(), "dr. baker 09:00AM");
}

TEST_F(OpenSlots, CancelLeavesTheListWhereItWas) {
    fill();
    open(booking::Browsedates);
    auto b = driver.window(title);
    const auto before = listed();
    b.double_click(bd::list, 3);
    ASSERT_TRUE(driver.has_window(form_title));
    driver.window(form_title).press(form_cancel);
    EXPECT_FALSE(driver.has_window(form_title));
    EXPECT_EQ(listed(), before);
    EXPECT_EQ(b.selection(bd::list), 3);
    EXPECT_TRUE(data::is_blank(stored(6)->lastname));
}

TEST_F(OpenSlots, DeleteAsksAndNoKeepsTheSlot) {
    fill();
    open(booking::Browsedates);
    auto b = driver.window(title);
    b.pick(bd::list, 2); // the lunch marker
    // The form is called for the delete but asks before it shows a window, so there is a question
    // box and no form.
    b.press(bd::delete_button);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Confirm Delete");
    EXPECT_EQ(driver.box()->text, "Are you sure you want to delete the highlighted record?");
    EXPECT_FALSE(driver.has_window(form_title));
    driver.answer(ui::buttons::no);
    EXPECT_TRUE(stored(5).has_value());
    EXPECT_EQ(listed().size(), 5u);
    EXPECT_EQ(b.selection(bd::list), 2);

    // Row 2 is still selected after No, so the key acts on the same marker, provided the list has
    // the focus.
    b.focus(bd::list);
    b.key(ui::keys::del);
    ASSERT_TRUE(driver.box());
    driver.answer(ui::buttons::yes);
    EXPECT_FALSE(stored(5).has_value()) << "the marker itself is deleted";
    EXPECT_EQ(listed(), (std::vector<std::string>{"Dr. Adams 08:00AM", "New Year Holiday 08:00AM",
                                                  "dr. baker 09:00AM", "Dr. Adams 10:00AM"}));
}

// A slot another station booked, changed or deleted since the list was read.
struct StaleCase {
    const char* name;
    char action;  // 's' Schedule, 'x' Delete, 'k' the Delete key, 'e' Ctrl+Enter, '2' double click
    char happens; // 'b' booked, 'c' changed but still open, 'd' deleted
    const char* text_begins;
};

class StaleRows : public OpenSlots, public ::testing::WithParamInterface<StaleCase> {};

// Each case picks the row first and alters the slot in the file afterwards, so the browse acts on
// what it read before. It must notice this ahead of the form or the delete question, refuse and
// read the list again.
TEST_P(StaleRows, AreRefusedAndTheListReloads) {
    const StaleCase& c = GetParam();
    fill();
    const std::int64_t baker = 8;
    open(booking::Browsedates);
    auto b = driver.window(title);
    b.pick(bd::list, 4); // dr. baker 09:00
    switch (c.happens) {
    case 'b':
        book_elsewhere(baker, "Smith");
        break;
    case 'c':
        ASSERT_TRUE(dates_file().get_at(baker));
        // The last name stays blank, so the slot is still open, yet it no longer equals what the
        // browse read.
        assign(dates_record().memo, "moved to room 2");
        ASSERT_TRUE(dates_file().put());
        break;
    case 'd':
        ASSERT_TRUE(dates_file().get_at(baker));
        ASSERT_TRUE(dates_file().erase());
        break;
    }
    switch (c.action) {
    case 's':
        b.press(bd::schedule_button);
        break;
    case 'x':
        b.press(bd::delete_button);
        break;
    case '2':
        b.double_click(bd::list, 4);
        break;
    default:
        b.focus(bd::list);
        b.key(c.action == 'k' ? ui::keys::del : ui::keys::ctrl + ui::keys::enter);
        break;
    }
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Slot Not Available");
    // rfind with start 0 can match at the front alone, so this tests a prefix.
    EXPECT_EQ(driver.box()->text.rfind(c.text_begins, 0), 0u) << driver.box()->text;
    EXPECT_FALSE(driver.has_window(form_title));
    EXPECT_TRUE(calls.empty()) << "the form is never called on a stale row";
    driver.answer(ui::buttons::ok);
    EXPECT_FALSE(driver.box()) << "no delete confirmation follows";
    // Five rows were listed. A booked or deleted slot leaves four, and a changed one stays among
    // the five.
    if (c.happens == 'b') {
        EXPECT_EQ(std::string(clipped(stored(baker)->lastname)), "Smith") << "booking kept";
        EXPECT_EQ(listed().size(), 4u);
    } else if (c.happens == 'c') {
        EXPECT_TRUE(stored(baker).has_value());
        EXPECT_EQ(listed().size(), 5u);
        // Read again, the slot is as listed and can be scheduled.
        b.press(bd::schedule_button);
        EXPECT_TRUE(driver.has_window(form_title));
    } else {
        EXPECT_EQ(listed().size(), 4u);
    }
}

// Booking is tried through both buttons, Ctrl+Enter and a double click; deletion through both
// buttons and the Delete key; a change through Schedule.
INSTANTIATE_TEST_SUITE_P(
    Slots, StaleRows,
    ::testing::Values(
        StaleCase{"ScheduleBookedElsewhere", 's', 'b', "This slot has been booked"},
        StaleCase{"DeleteBookedElsewhere", 'x', 'b', "This slot has been booked"},
        StaleCase{"CtrlEnterBookedElsewhere", 'e', 'b', "This slot has been booked"},
        StaleCase{"DoubleClickBookedElsewhere", '2', 'b', "This slot has been booked"},
        StaleCase{"ScheduleChangedElsewhere", 's', 'c', "This slot has been changed"},
        StaleCase{"ScheduleDeletedElsewhere", 's', 'd', "This slot has been deleted"},
        StaleCase{"DeleteDeletedElsewhere", 'x', 'd', "This slot has been deleted"},
        StaleCase{"DeleteKeyDeletedElsewhere", 'k', 'd', "This slot has been deleted"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpenSlots, ASlotBookedElsewhereWhileTheDeleteIsAskedIsNotDeleted) {
    fill();
    const std::int64_t baker = 8;
    open(booking::Browsedates);
    auto b = driver.window(title);
    b.pick(bd::list, 4);
    b.press(bd::delete_button);
    ASSERT_TRUE(driver.box());
    ASSERT_EQ(driver.box()->caption, "Confirm Delete");
    // The slot passed the first check and the question is open; the booking falls in between. The
    // delete must therefore notice the change when Yes is given and leave the record in place.
    book_elsewhere(baker, "Smith");
    driver.answer(ui::buttons::yes);
    while (driver.box())
        driver.answer(ui::buttons::ok); // the refusal of the write
    ASSERT_TRUE(stored(baker).has_value());
    EXPECT_EQ(std::string(clipped(stored(baker)->lastname)), "Smith");
}

TEST_F(OpenSlots, TheCalendarFillsTheLocatorAndLeavingItLocates) {
    fill();
    add_slot(tue_2_jan + 31, t0900, "Dr. Feb");
    open(booking::Browsedates);
    auto b = driver.window(title);
    b.press(bd::calendar_button);
    ASSERT_TRUE(driver.has_window("Pop-Up Calendar"));
    auto cal = driver.window("Pop-Up Calendar");
    // 2 January becomes 2 February, 31 days on, which is where the extra slot lies.
    cal.press(shell::CalendarPicker::next_month); // on from today, a month later
    cal.press(shell::CalendarPicker::ok_button);
    EXPECT_FALSE(driver.has_window("Pop-Up Calendar"));
    EXPECT_EQ(b.text(bd::locator), date_text(tue_2_jan + 31));
    EXPECT_EQ(b.selection(bd::list), 1) << "the list waits for the entry to be left";
    // Moving the focus away is what makes the locator search.
    b.focus(bd::list);
    EXPECT_EQ(highlighted(), "Dr. Feb 09:00AM");

    // Cancelled, the entry is left without a date.
    b.press(bd::calendar_button);
    driver.window("Pop-Up Calendar").press(shell::CalendarPicker::cancel_button);
    EXPECT_EQ(b.text(bd::locator), "");
}

TEST_F(OpenSlots, OpenResourcesCalendarDoesNotTouchTheLocator) {
    fill();
    open(booking::OpenResources);
    auto b = driver.window(title);
    // This locator takes a resource name, so a date picked in the calendar must not land in it.
    b.type(orw::locator, "Dr. B");
    b.press(orw::calendar_button);
    ASSERT_TRUE(driver.has_window("Calendar")) << "a blank title keeps the calendar's own";
    driver.window("Calendar").press(shell::CalendarPicker::ok_button);
    EXPECT_EQ(b.text(orw::locator), "Dr. B");
}

TEST_F(OpenSlots, ThePopUpMenuOffersTheUpdatesAndTheSavedQueriesOfTheFamily) {
    fill();
    // Saved under the browse's name and with its settings object before the window opens, so that
    // the menu can offer them.
    cl::ExampleQuery saved;
    saved.set_up("Browsedates", &shell::AppSettings);
    saved.add_field("UPPER(Dat:ResourceName)", "Resource", "@s20");
    saved.add_field("UPPER(Dat:Date)", "Date", "@D1B");
    // The field is upper-cased, so the value to compare is given in capitals: "DR. B" matches "dr.
    // baker".
    ASSERT_TRUE(saved.save({"Bakers", {{"Resource", cl::QueryOperator::begins_with, "DR. B"}}}));
    ASSERT_TRUE(
        saved.save({"Thursday", {{"Date", cl::QueryOperator::equal, std::to_string(thu_4_jan)}}}));
    open(booking::Browsedates);
    auto b = driver.window(title);
    b.click(40, 80, true);
    ASSERT_TRUE(driver.box() && driver.box()->popup);
    EXPECT_EQ(driver.box()->items,
              (std::vector<std::string>{"&Change", "&Delete", "&Query", "Load Query Bakers",
                                        "Load Query Thursday"}));
    // Items count from 1, so 5 is the second saved query. Thursday has three slots, one of them
    // booked, which leaves two rows.
    driver.choose(5);
    driver.run();
    EXPECT_EQ(listed(), (std::vector<std::string>{"dr. baker 09:00AM", "Dr. Adams 10:00AM"}));
    b.click(40, 80, true);
    driver.choose(4);
    driver.run();
    EXPECT_EQ(listed(), std::vector<std::string>{"dr. baker 09:00AM"});
    EXPECT_EQ(b.find("Find Combinations of Date, Day, Time, Resources."), bd::query_button);
    b.press(bd::query_button);
    EXPECT_TRUE(driver.has_window(cl::ExampleQueryWindow::title));
    driver.window(cl::ExampleQueryWindow::title).close();
    driver.run();

    // No insert, by key or toolbar.
    b.focus(bd::list);
    b.key(ui::keys::insert);
    ASSERT_TRUE(
        ui::post(b.handle(), ui::Event{ui::EventKind::accepted, cl::toolbar_button::insert}));
    driver.run();
    EXPECT_TRUE(calls.empty());
}

TEST_F(OpenSlots, OpenResourcesMenuHasNoDelete) {
    fill();
    open(booking::OpenResources);
    auto b = driver.window(title);
    b.click(40, 80, true);
    ASSERT_TRUE(driver.box() && driver.box()->popup);
    EXPECT_EQ(driver.box()->items, (std::vector<std::string>{"&Change", "&Query"}));
    driver.choose(1);
    driver.run();
    EXPECT_TRUE(driver.has_window(form_title));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].request, cl::requests::change);
}

TEST_F(OpenSlots, AWindowRestoredLargerShowsMoreRowsAndNeverSmallerThanDesigned) {
    for (int i = 0; i < 40; ++i)
        add_slot(wed_3_jan + i, t0800, "Dr. Zimmer");
    open(booking::Browsedates);
    const std::size_t designed = driver.window(title).rows(bd::list).size();
    driver.window(title).press(bd::close_button);
    ASSERT_EQ(shell::AppSettings.get("Browsedates", "Maximize"), "No");
    // Written after the window has closed, since closing writes to the same settings section.
    ASSERT_TRUE(shell::AppSettings.put("Browsedates", "Width", "358"));
    ASSERT_TRUE(shell::AppSettings.put("Browsedates", "Height", "300"));
    open(booking::Browsedates);
    EXPECT_GT(driver.window(title).rows(bd::list).size(), designed + 5)
        << "the list grows with its sheet";
    driver.window(title).press(bd::close_button);

    ASSERT_TRUE(shell::AppSettings.put("Browsedates", "Height", "100"));
    // A stored height of 100 is too small and must not shrink the list below its designed rows.
    open(booking::Browsedates);
    EXPECT_EQ(driver.window(title).rows(bd::list).size(), designed);
}

TEST_F(OpenSlots, RegisteredForTheGates) {
    // The registry is process-wide: emptied first, so that the names can come from the next call
    // alone, and again for the tests after it.
    shell::clear_procedures();
    booking::register_slot_browses();
    EXPECT_TRUE(shell::procedure_registered("Browsedates"));
    EXPECT_TRUE(shell::procedure_registered("OpenResources"));
    shell::clear_procedures();
}

} // namespace

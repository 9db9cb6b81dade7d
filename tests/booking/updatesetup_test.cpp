// The setup form over real data files in a temporary working folder, opened from the setups
// browse and driven through its windows as an administrator would.

#include "booking/browsesetup.h"
#include "booking/updatesetup.h"
#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "maintenance/resources.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/classlib/window_controller.h"
#include "platform/format/clock.h"
#include "platform/format/date.h"
#include "platform/format/time.h"
#include "platform/ui/testing/driver.h"
#include "shell/calendar.h"
#include "shell/globals.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace halvorin;
namespace cl = platform::classlib;
namespace ui = platform::ui;
namespace fmt = platform::format;
using cl::Level;
using ui::testing::Driver;
using namespace booking::setup_form;

// The clock is pinned to this day, so it is what the calendar shows for a blank From date and what
// a posted setup carries as its setup date. Tests that spell the date out, as in "January 2, 2024"
// or " 1/02/2024", have to change together with it.
const fmt::DaySerial today = fmt::date_from_mdy(1, 2, 2024); // a Tuesday
const fmt::StandardTime t1200 = fmt::time_from_hms(12, 0), t1300 = fmt::time_from_hms(13, 0);

// Common ground for the tests below. Each test gets its own fixture object, so it starts with new
// data files, its own driver and the process-wide shell state set up afresh. Tests put resources
// in first, open the browse and the form through the driver, and then judge the result both by
// what the window shows and by what the files hold.
class SetupForm : public ::testing::Test {
public:
    // The order matters: the error and settings objects are set up before anything is handed a
    // reference or pointer to them, which happens in the data file initialisation and in the frame
    // context.
    void SetUp() override {
        ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "TESTPW", 1);
        shell::load_globals();
        shell::AppErrors.set_up();
        shell::AppSettings.set_up("halvorin.ini");
        data::datafilesinit(shell::AppErrors);
        // The context takes a function, so the pending request and response are looked up at each
        // call and not once here.
        cl::set_frame_context({[] {
                                   return cl::RequestRefs{shell::PendingRequest(),
                                                          shell::PendingResponse(),
                                                          shell::PendingVcrRequest()};
                               },
                               &shell::AppErrors, &shell::AppSettings});
        shell::assign(shell::OperatorRealName, "Pat Admin");
        // Half past two is the time a posting stamps on the setup; the posting test reads it back
        // as "2:30PM".
        fmt::set_fixed_clock(today, fmt::time_from_hms(14, 30));
    }
    // Undoes SetUp from the windows down: the driver goes first, while the files, settings and
    // errors that its windows work with are still there.
    void TearDown() override {
        // The member "driver" is a reference to this object, so nothing may use it after this
        // line.
        driver_owner.reset();
        // A test may have put in a function that captures its own local variables. Left in place,
        // it would refer to a dead stack frame when a later test opened the resources form.
        booking::set_resource_form({});
        fmt::use_system_clock();
        // The context holds the addresses of the error and settings objects, so it is emptied
        // before the two are shut down.
        cl::set_frame_context({});
        data::datafileskill();
        data::close_all_files();
        shell::AppSettings.shut_down();
        shell::AppErrors.shut_down();
        shell::load_globals();
        ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
    }

    // Adds one record and closes the relation again. Records keep the order of the calls, which
    // the combo tests rely on. A lunch time of 0 means "not given" and leaves the cleared field as
    // it is.
    void add_resource(std::string_view name, fmt::StandardTime lunch_start = 0,
                      fmt::StandardTime lunch_end = 0) {
        // A failed ASSERT in a helper returns from the helper only; the calling test carries on.
        ASSERT_EQ(data::ResourcesRelations->open(), Level::benign);
        // The record buffer is shared by successive calls. Without clearing it, a resource added
        // without a lunch hour would take over the one of the resource before it.
        data::resources_file().clear_record();
        data::Resources& r = data::resources_record();
        data::assign(r.name, name);
        if (lunch_start != 0)
            data::assign_digits(r.lunchhourstart, lunch_start);
        if (lunch_end != 0)
            data::assign_digits(r.lunchhourend, lunch_end);
        EXPECT_EQ(data::ResourcesAccess->add(), Level::benign);
        data::ResourcesRelations->close();
    }

    // Reads a whole file through its access object and returns copies, which stay valid after the
    // file is closed. R has to be the record type of that file, because the cast below is not
    // checked. The function returns a value, so it can use EXPECT but not ASSERT, which needs a
    // void function.
    template <class R>
    std::vector<R> stored(cl::FileAccess* access) {
        std::vector<R> out;
        EXPECT_EQ(access->open(), Level::benign);
        // Returning true for each record keeps the scan going to the end of the file.
        access->file().scan({}, [&](const void* r, std::int64_t) {
            out.push_back(*static_cast<const R*>(r));
            return true;
        });
        access->close();
        return out;
    }
    std::vector<data::Setups> setups() { return stored<data::Setups>(data::SetupsAccess); }
    std::vector<data::Dates> slot_records() { return stored<data::Dates>(data::DatesAccess); }

    // The setups browse on its own thread, as the administrative menu starts it.
    void open_browse() {
        // Files are closed inside the started function, once the browse has returned, so that this
        // happens on the same thread that opened them.
        driver.start([] {
            booking::Browsesetup();
            data::close_all_files();
        });
        driver.run();
        ASSERT_TRUE(driver.has_window(booking::setup_browse::title));
    }
    ui::testing::WindowProbe browse() { return driver.window(booking::setup_browse::title); }
    // Leaves the browse open under the form, so tests can go back to it after the form closes.
    // Resources a test needs in the combo are added before this call.
    ui::testing::WindowProbe open_insert() {
        open_browse();
        browse().press(booking::setup_browse::insert_button);
        return driver.window(insert_title);
    }
    // A resource, two days from today, 08:00 to 10:30 by the hour: three slots a day.
    void fill_two_days(ui::testing::WindowProbe& f) {
        // Starts at 8:00, 9:00 and 10:00 lie before the 10:30 end, the last one with only half an
        // hour left. Three starts on two days give the 6 slot records that the posting tests
        // count, so a change to these values changes that number.
        f.type(resource_combo, "Dr. Smith");
        f.type(from_entry, "01/02/2024");
        f.type(to_entry, "01/03/2024");
        f.type(start_entry, "8:00AM");
        f.type(end_entry, "10:30AM");
        f.type(interval_entry, "01:00");
    }

    // Declared before the driver, so the folder exists before the driver is made and outlives it.
    classlib_test::WorkFolder folder;
    // Held by pointer so that TearDown can destroy the driver at a chosen moment, ahead of the
    // other members.
    std::unique_ptr<Driver> driver_owner = std::make_unique<Driver>();
    Driver& driver = *driver_owner;
};

// Entries show values padded with spaces, as in " 2/01/2024" for a one-digit month. Trimming both
// ends lets a test compare the value alone, and turns an entry of nothing but spaces into "".
// Tests that care about the padding compare the raw text instead.
std::string clipped_text(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    while (!s.empty() && s.front() == ' ')
        s.erase(s.begin());
    return s;
}

// The control with the focus once the window is active again, as it is when the window
// manager gives the activation back after a box closed.
int focus_when_active(ui::testing::WindowProbe& w) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // The window is found by its title, since that is what the probe offers. If no visible
        // window matches, nothing is activated and the focus is read as it stands.
        if (top->isVisible() && top->windowTitle().toStdString() == w.title()) {
            QApplication::setActiveWindow(top);
        }
    }
    return w.focused();
}

// --- opening -----------------------------------------------------------------------------

TEST_F(SetupForm, AnInsertOpensWithEveryFlagNoCancelShownAndItsTitle) {
    auto f = open_insert();
    EXPECT_EQ(f.title(), insert_title);
    EXPECT_EQ(f.focused(), resource_combo);
    // Relies on the seven day boxes having consecutive control numbers from Sunday to Saturday.
    for (int box = sunday_box; box <= saturday_box; ++box)
        EXPECT_EQ(f.value(box), 0) << box;
    EXPECT_EQ(f.value(post_box), 0);
    // Cancel is visible as long as the post box is not ticked; the posting tests below see it
    // hidden.
    EXPECT_FALSE(f.hidden(cancel_button));
    EXPECT_EQ(clipped_text(f.text(status_entry)), "");
    // Untouched, Cancel asks nothing and stores nothing.
    f.press(cancel_button);
    EXPECT_FALSE(driver.box());
    EXPECT_FALSE(driver.has_window(insert_title));
    EXPECT_TRUE(setups().empty());
}

// The wanted resource is the second of two, so a combo that merely fell back to its first row on
// the change form would be noticed.
TEST_F(SetupForm, SavedFlagsAreYOrNAndAChangeOpensWithItsTitleAndTheComboOnItsResource) {
    add_resource("Dr. Jones");
    add_resource("Dr. Smith");
    auto f = open_insert();
    f.type(resource_combo, "Dr. Smith");
    // The From date stays blank, which does not count as being after this To date, so OK goes
    // through without a box.
    f.type(to_entry, "01/09/2024");
    f.press(saturday_box);
    f.press(ok_button);
    ASSERT_FALSE(driver.has_window(insert_title));
    auto saved = setups();
    ASSERT_EQ(saved.size(), 1u);
    const data::Setups& s = saved[0];
    // Sunday comes first and Saturday last, so the single Y at the end is the box pressed above.
    // Starting from a std::string makes each + append a character; adding the bare chars would sum
    // their codes.
    EXPECT_EQ(std::string(s.eliminatesunday, 1) + s.eliminatemonday[0] + s.eliminatetuesday[0] +
                  s.eliminatewednesday[0] + s.eliminatethursday[0] + s.eliminatefriday[0] +
                  s.eliminatesaturday[0],
              "NNNNNNY");
    EXPECT_EQ(data::clipped(s.post_this), "N");
    // A setup that was not posted has a blank here, not an N, unlike the post flag above.
    EXPECT_EQ(data::clipped(s.postedtodatefile), "");

    // The browse lists it; a change shows it as stored.
    EXPECT_EQ(browse().rows(booking::setup_browse::list).size(), 1u);
    browse().press(booking::setup_browse::change_button);
    auto c = driver.window(change_title);
    EXPECT_EQ(c.text(resource_combo), "Dr. Smith");
    EXPECT_EQ(c.value(saturday_box), 1);
    EXPECT_EQ(c.value(friday_box), 0);
    c.press(cancel_button);
    EXPECT_FALSE(driver.box());
    EXPECT_FALSE(driver.has_window(change_title));
}

TEST_F(SetupForm, CtrlQuoteRecallsAFieldOfTheSetupLastSavedHere) {
    auto f = open_insert();
    f.type(from_entry, "02/01/2024");
    f.type(to_entry, "02/20/2024");
    f.press(ok_button);
    ASSERT_EQ(setups().size(), 1u);
    browse().press(booking::setup_browse::insert_button);
    auto g = driver.window(insert_title);
    // A new insert starts blank even right after a save; the earlier value arrives only on the key
    // press.
    EXPECT_EQ(clipped_text(g.text(from_entry)), "");
    g.focus(from_entry);
    g.key(ui::keys::ctrl + ui::keys::apostrophe);
    EXPECT_EQ(g.text(from_entry), " 2/01/2024");
    EXPECT_EQ(clipped_text(g.text(to_entry)), ""); // only the focused field
    g.focus(to_entry);
    g.key(ui::keys::ctrl + ui::keys::apostrophe);
    // Nothing was typed into this second form, so the dates found in the second record show that a
    // recalled value reaches the record and not just the screen.
    g.press(ok_button);
    EXPECT_FALSE(driver.box());
    auto saved = setups();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1].fromdate, fmt::date_from_mdy(2, 1, 2024));
    EXPECT_EQ(saved[1].todate, fmt::date_from_mdy(2, 20, 2024));
}

// --- the resource combo ------------------------------------------------------------------

TEST_F(SetupForm, ChoosingAResourceCopiesItsLunchHourOverWhatWasTyped) {
    add_resource("Dr. Jones", fmt::time_from_hms(11, 0), fmt::time_from_hms(11, 30));
    add_resource("Dr. Smith", t1200, t1300);
    auto f = open_insert();
    // Typed before the resource is chosen, so that the choice has something to overwrite.
    f.type(lunch_start_entry, "1:15PM");
    f.type(lunch_end_entry, "2:00PM");
    // Typed in part and in other letters, the name is completed from the list.
    f.type(resource_combo, "dr. s");
    // Both names begin with "Dr. ", so it takes the letter s to single out Dr. Smith.
    EXPECT_EQ(f.text(resource_combo), "Dr. Smith");
    EXPECT_EQ(clipped_text(f.text(lunch_start_entry)), "12:00PM");
    EXPECT_EQ(clipped_text(f.text(lunch_end_entry)), "1:00PM");
    // Picking a row copies that row's.
    f.pick(resource_combo, 1);
    // Dr. Jones was added first and is picked as row 1, so pick counts from one, whereas the
    // vector returned by rows starts at zero.
    EXPECT_EQ(f.text(resource_combo), "Dr. Jones");
    EXPECT_EQ(clipped_text(f.text(lunch_start_entry)), "11:00AM");
    f.press(ok_button);
    auto saved = setups();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(data::clipped(saved[0].resourcename), "Dr. Jones");
    // The lunch times are stored as digits and have to be converted before comparing; a field such
    // as dailyendtime is compared directly.
    EXPECT_EQ(data::digits_value(saved[0].lunchtimestart), fmt::time_from_hms(11, 0));
    EXPECT_EQ(data::digits_value(saved[0].lunchtimeend), fmt::time_from_hms(11, 30));
}

TEST_F(SetupForm, TheComboListsTheResourcesInStoredOrder) {
    // Added against the alphabet, so that stored order and sorted order cannot be confused.
    add_resource("Zeta Room");
    add_resource("Alpha Room");
    auto f = open_insert();
    auto rows = f.rows(resource_combo);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(clipped_text(rows[0][0]), "Zeta Room");
    EXPECT_EQ(clipped_text(rows[1][0]), "Alpha Room");
    // A blank name is not filled with the first row.
    f.type(resource_combo, "");
    EXPECT_EQ(f.text(resource_combo), "");
}

TEST_F(SetupForm, AnUnknownResourceOpensTheResourcesFormAndCancellingItBlanksTheName) {
    add_resource("Dr. Smith", t1200, t1300);
    auto f = open_insert();
    f.type(resource_combo, "Dr. New");
    ASSERT_TRUE(driver.has_window("Adding a Resources Record"));
    auto r = driver.window("Adding a Resources Record");
    // The unknown name travels to the resources form, which opens with it already filled in.
    EXPECT_EQ(r.text(maintenance::resources_form::name_entry), "Dr. New");
    r.press(maintenance::resources_form::cancel_button);
    EXPECT_FALSE(driver.has_window("Adding a Resources Record"));
    EXPECT_EQ(f.text(resource_combo), "");
    EXPECT_EQ(focus_when_active(f), resource_combo);
    EXPECT_EQ(stored<data::Resources>(data::ResourcesAccess).size(), 1u);
    // The name is blank in the record too.
    f.press(ok_button);
    auto saved = setups();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(data::clipped(saved[0].resourcename), "");
}

TEST_F(SetupForm, AResourceAddedThroughTheResourcesFormIsChosenWithItsLunchHour) {
    add_resource("Dr. Smith", t1200, t1300);
    auto f = open_insert();
    f.type(resource_combo, "Dr. New");
    auto r = driver.window("Adding a Resources Record");
    // Only the lunch hour is typed: the name came over from the combo, and the new record is then
    // chosen by it.
    r.type(maintenance::resources_form::lunch_start_entry, "11:30AM");
    r.type(maintenance::resources_form::lunch_end_entry, "12:15PM");
    r.press(maintenance::resources_form::ok_button);
    ASSERT_FALSE(driver.has_window("Adding a Resources Record"));
    EXPECT_EQ(f.text(resource_combo), "Dr. New");
    EXPECT_EQ(clipped_text(f.text(lunch_start_entry)), "11:30AM");
    // The list has been read again and shows the new record beside the old one, matching the two
    // in the file.
    EXPECT_EQ(f.rows(resource_combo).size(), 2u);
    EXPECT_EQ(stored<data::Resources>(data::ResourcesAccess).size(), 2u);
}

TEST_F(SetupForm, TheAddActionRunsTheReplacedFormWithTheInsertRequest) {
    std::vector<int> requests;
    // Stands in for the real resources form: it notes the request it was started with and answers
    // as a cancelled form would. The vector is captured by reference, so TearDown has to take the
    // function out again.
    booking::set_resource_form([&requests] {
        requests.push_back(shell::PendingRequest());
        shell::PendingResponse() = cl::responses::cancelled;
    });
    auto f = open_insert();
    f.type(resource_combo, "Nobody");
    // Comparing the whole vector also proves that the form was run exactly once.
    EXPECT_EQ(requests, std::vector<int>{cl::requests::insert});
    EXPECT_EQ(f.text(resource_combo), "");
}

// --- checks --------------------------------------------------------------------------------

TEST_F(SetupForm, AFromDateAfterTheToDatePassesAtOnceButOkStopsAtTheToDate) {
    auto f = open_insert();
    // The To date goes in first, so the pair is already in the wrong order, 10 January against 5
    // January, when the From date is left. Leaving From raises no box; the order is checked on
    // leaving To and again by OK.
    f.type(to_entry, "01/05/2024");
    f.type(from_entry, "01/10/2024");
    EXPECT_FALSE(driver.box());
    f.press(ok_button);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, fix_caption);
    EXPECT_EQ(driver.box()->text, to_before_from);
    EXPECT_EQ(driver.box()->icon, ui::Icon::none);
    driver.answer(ui::buttons::ok);
    EXPECT_TRUE(driver.has_window(insert_title));
    EXPECT_EQ(focus_when_active(f), to_entry);
    EXPECT_TRUE(setups().empty());
    // Mended, OK saves.
    f.type(to_entry, "01/12/2024");
    EXPECT_FALSE(driver.box());
    f.press(ok_button);
    EXPECT_FALSE(driver.has_window(insert_title));
    EXPECT_EQ(setups().size(), 1u);
}

TEST_F(SetupForm, TheToDateAndTheEndTimeAreCheckedWhenLeft) {
    // One row of the table: the first control gets its text, then the second gets the text that is
    // under test.
    struct Case {
        int first, second;
        const char *first_text, *second_text;
        const char* message; // nullptr: none
    };
    // Equal values pass, both for dates and for times. A blank To date is refused when a From date
    // is given, as if it were earlier.
    const Case cases[] = {
        {from_entry, to_entry, "01/10/2024", "01/05/2024", to_before_from},
        {from_entry, to_entry, "01/10/2024", "", to_before_from},
        {from_entry, to_entry, "01/10/2024", "01/10/2024", nullptr},
        {start_entry, end_entry, "9:00AM", "8:00AM", end_before_start},
        {start_entry, end_entry, "9:00AM", "9:00AM", nullptr},
    };
    auto f = open_insert();
    for (const Case& c : cases) {
        f.type(c.first, c.first_text);
        f.type(c.second, "12/31/2099"); // a text that differs, so leaving it accepts it
        // A box raised by the filler text is answered here, so the one examined below can only
        // come from the case's own text. The form is reused for all rows, so no box may be left
        // open.
        if (driver.box())
            driver.answer(ui::buttons::ok);
        f.type(c.second, c.second_text);
        if (c.message == nullptr) {
            EXPECT_FALSE(driver.box()) << c.second_text;
            continue;
        }
        ASSERT_TRUE(driver.box()) << c.second_text;
        EXPECT_EQ(driver.box()->text, c.message);
        EXPECT_EQ(driver.box()->caption, fix_caption);
        driver.answer(ui::buttons::ok);
        EXPECT_EQ(focus_when_active(f), c.second);
    }
}

// --- the calendar --------------------------------------------------------------------------

TEST_F(SetupForm, TheCalendarOpensOnTheFromDateAndCancellingItBlanksIt) {
    auto f = open_insert();
    f.type(from_entry, "03/15/2024");
    f.press(calendar_button);
    ASSERT_TRUE(driver.has_window("Calendar"));
    auto cal = driver.window("Calendar");
    EXPECT_NE(cal.text(shell::CalendarPicker::date_string).find("March 15, 2024"),
              std::string::npos);
    cal.press(shell::CalendarPicker::cancel_button);
    EXPECT_FALSE(driver.has_window("Calendar"));
    // Cancelling the calendar does not bring 15 March back; the blank also reaches the record,
    // where it is stored as 0.
    EXPECT_EQ(clipped_text(f.text(from_entry)), "");
    f.press(ok_button);
    auto saved = setups();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].fromdate, 0);
}

TEST_F(SetupForm, TheCalendarGivesTheChosenDayToTheFromDateOnly) {
    auto f = open_insert();
    f.press(calendar_button);
    auto cal = driver.window("Calendar");
    // Opened on today with a blank From date.
    EXPECT_NE(cal.text(shell::CalendarPicker::date_string).find("January 2, 2024"),
              std::string::npos);
    cal.press(shell::CalendarPicker::ok_button);
    // The day arrives in the entry's own format, with the month padded to two places.
    EXPECT_EQ(f.text(from_entry), " 1/02/2024");
    EXPECT_EQ(clipped_text(f.text(to_entry)), "");
}

// --- posting -------------------------------------------------------------------------------

// How the form is left after a posting answered Yes.
enum class Leave { ok, close_box_save, close_box_discard };

// Joins the fixture with a parameter, so that the one test body runs once for each way of leaving,
// each time with fresh files.
class PostYes : public SetupForm, public ::testing::WithParamInterface<Leave> {};

// Posting writes the slots at once, before the form is left. Whichever way the form then closes,
// there must be exactly one stored setup, marked as posted, and still only the six slots tied to
// it.
TEST_P(PostYes, WritesTheSlotsAndStoresThePostedSetupOnce) {
    add_resource("Dr. Smith");
    auto f = open_insert();
    fill_two_days(f);
    f.press(post_box);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Posting Confirmation");
    driver.answer(ui::buttons::yes);
    EXPECT_FALSE(driver.box());

    // Three slots a day, at once in the file.
    EXPECT_EQ(slot_records().size(), 6u);
    EXPECT_EQ(clipped_text(f.text(status_entry)), "Done");
    auto drawn = f.drawn_texts();
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "Posting completed"), drawn.end());
    EXPECT_TRUE(f.hidden(cancel_button));
    // The posted flag, date and time are on the second tab; the first is brought back before the
    // screenshot.
    f.tab(sheet, 2);
    EXPECT_EQ(f.text(posted_entry), "Y");
    EXPECT_EQ(f.text(setup_date_entry), " 1/02/2024");
    EXPECT_EQ(clipped_text(f.text(setup_time_entry)), "2:30PM");
    f.tab(sheet, 1);
    // Called only to activate the window for the picture; the returned focus is not used.
    focus_when_active(f);
    driver.screenshot("setup-form-posted");

    switch (GetParam()) {
    case Leave::ok:
        f.press(ok_button);
        // The completion shows the end texts once more and asks nothing.
        EXPECT_FALSE(driver.box());
        break;
    case Leave::close_box_save:
        f.close();
        ASSERT_TRUE(driver.box());
        EXPECT_EQ(driver.box()->caption, "Save Record");
        driver.answer(ui::buttons::yes);
        break;
    // Answering No to the save question does not take the setup away: the checks after the switch
    // still expect it in the file, because the slots already refer to its record number.
    case Leave::close_box_discard:
        f.close();
        ASSERT_TRUE(driver.box());
        EXPECT_EQ(driver.box()->caption, "Save Record");
        driver.answer(ui::buttons::no);
        break;
    }
    EXPECT_FALSE(driver.box());
    EXPECT_FALSE(driver.has_window(insert_title));
    auto saved = setups();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(data::clipped(saved[0].postedtodatefile), "Y");
    EXPECT_EQ(data::clipped(saved[0].setupby), "Pat Admin");
    EXPECT_EQ(saved[0].setupdate, today);
    // Every slot carries the record number of its setup. The link is checked for being non-empty
    // first, since blank fields on both sides would otherwise match.
    const std::string link(data::clipped(saved[0].recordnumber));
    EXPECT_FALSE(link.empty());
    auto all = slot_records();
    EXPECT_EQ(all.size(), 6u);
    for (const data::Dates& d : all)
        EXPECT_EQ(data::clipped(d.setuprecnumber), link);
    // Listed once in the browse, posted.
    auto rows = browse().rows(booking::setup_browse::list);
    ASSERT_EQ(rows.size(), 1u);
    // The last column of the browse shows the posted flag.
    EXPECT_EQ(rows[0].back(), "Y");
}

INSTANTIATE_TEST_SUITE_P(Leaving, PostYes,
                         ::testing::Values(Leave::ok, Leave::close_box_save,
                                           Leave::close_box_discard),
                         [](const auto& info) {
                             // The names become part of the test names, so they must be unique and
                             // plain letters or digits. A further Leave value needs its own case
                             // here, or it would share the default's name.
                             switch (info.param) {
                             case Leave::ok:
                                 return std::string("Ok");
                             case Leave::close_box_save:
                                 return std::string("CloseBoxSave");
                             default:
                                 return std::string("CloseBoxDiscard");
                             }
                         });

// Here the setup is already in the file before it is posted, so posting has to mark that record
// and not add a second one.
TEST_F(SetupForm, PostingAChangedSetupStampsTheStoredOneAndOkWritesItOnce) {
    add_resource("Dr. Smith");
    auto f = open_insert();
    fill_two_days(f);
    f.press(ok_button);
    ASSERT_EQ(setups().size(), 1u);
    browse().press(booking::setup_browse::change_button);
    auto c = driver.window(change_title);
    c.press(post_box);
    driver.answer(ui::buttons::yes);
    EXPECT_EQ(slot_records().size(), 6u);
    // The later end time must reach the record while the slots stay as they were written; a second
    // posting would leave 12 of them.
    c.type(end_entry, "11:00AM"); // changed after the posting, saved with OK
    c.press(ok_button);
    EXPECT_FALSE(driver.box());
    EXPECT_FALSE(driver.has_window(change_title));
    auto saved = setups();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(data::clipped(saved[0].postedtodatefile), "Y");
    EXPECT_EQ(saved[0].dailyendtime, fmt::time_from_hms(11, 0));
    EXPECT_EQ(slot_records().size(), 6u); // a posted setup is never posted again
}

TEST_F(SetupForm, AnsweringNoPostsNothingKeepsTheNoticeAndOkAsksAgain) {
    add_resource("Dr. Smith");
    auto f = open_insert();
    fill_two_days(f);
    f.press(post_box);
    ASSERT_TRUE(driver.box());
    driver.answer(ui::buttons::no);
    EXPECT_TRUE(slot_records().empty());
    auto drawn = f.drawn_texts();
    // The notice stays drawn after a No, and the end text does not appear. The search is for a
    // drawn text that equals the whole string.
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), please_wait), drawn.end());
    EXPECT_EQ(std::find(drawn.begin(), drawn.end(), "Posting completed"), drawn.end());
    EXPECT_EQ(clipped_text(f.text(status_entry)), "");
    // The box remains ticked after the No, and Cancel stays hidden with it.
    EXPECT_TRUE(f.hidden(cancel_button));

    // OK asks again because the setup is still ticked but not posted. A second No saves it in just
    // that state: post flag Y, posted flag blank.
    f.press(ok_button);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Posting Confirmation");
    driver.answer(ui::buttons::no);
    EXPECT_FALSE(driver.has_window(insert_title));
    EXPECT_TRUE(slot_records().empty());
    auto saved = setups();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(data::clipped(saved[0].post_this), "Y");
    EXPECT_EQ(data::clipped(saved[0].postedtodatefile), "");

    // Opened again, it is still ticked and Cancel stays hidden from the start.
    browse().press(booking::setup_browse::change_button);
    auto c = driver.window(change_title);
    EXPECT_EQ(c.value(post_box), 1);
    EXPECT_TRUE(c.hidden(cancel_button));
}

TEST_F(SetupForm, ASetupThatCannotBePostedIsRefusedBeforeAnythingIsWritten) {
    add_resource("Dr. Smith");
    auto f = open_insert();
    fill_two_days(f);
    // Everything else is valid, so the blank interval is the only reason for the refusal.
    f.type(interval_entry, "");
    f.press(post_box);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->text, "The setup has no Time Interval. Nothing was posted.");
    driver.answer(ui::buttons::ok);
    EXPECT_FALSE(driver.box()); // no question: nothing could be posted
    EXPECT_TRUE(slot_records().empty());
    // The refusal comes before the setup itself is stored, so neither file has gained a record.
    EXPECT_TRUE(setups().empty());
    // Mended, the post box posts.
    f.type(interval_entry, "01:00");
    // The refused box was left ticked. It therefore takes two presses to post: one to untick it
    // and one to tick it again, which brings up the question.
    f.press(post_box); // unticked: shows the end texts only
    f.press(post_box);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Posting Confirmation");
    driver.answer(ui::buttons::yes);
    EXPECT_EQ(slot_records().size(), 6u);
}

TEST_F(SetupForm, UntickingAnUnpostedSetupShowsTheEndTextsAndCancelAgain) {
    add_resource("Dr. Smith");
    auto f = open_insert();
    fill_two_days(f);
    f.press(post_box);
    driver.answer(ui::buttons::no);
    // The box is still ticked after the No, so this press unticks it.
    f.press(post_box);
    EXPECT_FALSE(driver.box());
    EXPECT_TRUE(slot_records().empty());
    // These end texts appear although no slot was written, so on their own they do not prove a
    // posting; the slot file has to be looked at for that.
    EXPECT_EQ(clipped_text(f.text(status_entry)), "Done");
    auto drawn = f.drawn_texts();
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "Posting completed"), drawn.end());
    EXPECT_FALSE(f.hidden(cancel_button));
}

TEST_F(SetupForm, ScreenshotOfTheForm) {
    add_resource("Dr. Smith", t1200, t1300);
    auto f = open_insert();
    fill_two_days(f);
    f.press(monday_box);
    // The test checks only that a file path came back; the pictures are not compared with
    // anything.
    const std::string path = driver.screenshot("setup-form");
    EXPECT_FALSE(path.empty());
    f.tab(sheet, 2);
    driver.screenshot("setup-form-posting-tab");
}

} // namespace

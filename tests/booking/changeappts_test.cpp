// The booked appointments browse, its change form and the erase confirmation on real data
// files in a temporary working folder, driven through their windows.

#include "booking/changeappts.h"
#include "booking/updateintdate.h"
#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "platform/classlib/example_query.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/classlib/toolbar_router.h"
#include "platform/classlib/window_controller.h"
#include "platform/classlib/window_controller_context.h"
#include "platform/format/clock.h"
#include "platform/format/picture.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/testing/driver.h"
#include "shell/globals.h"
#include "shell/procedures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>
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
namespace bw = booking::changeappts_window;
namespace cf = booking::chgappt2_form;
namespace ew = booking::erasedata_window;

// Day serials grow by one per day, and the remainder after division by 7 is the weekday counted
// from Sunday: 81453 % 7 is 1, Monday. The tests rely on these four days being consecutive, with
// the second one set as the clock's date.
constexpr std::int32_t mon_1_jan = 81453; // Monday 1 January 2024
constexpr std::int32_t tue_2_jan = 81454; // "today"
constexpr std::int32_t wed_3_jan = 81455;
constexpr std::int32_t thu_4_jan = 81456;
// Times count hundredths of a second from midnight, plus one. An hour is 360000, so 08:00 is 8 *
// 360000 + 1 = 2880001.
constexpr std::int32_t t0800 = 2880001, t0900 = 3240001, t1000 = 3600001;
// Half past two is 14.5 * 360000 + 1 = 5220001. It lies after both of today's slots, so a browse
// that filtered by time as well as by date would drop the 08:00 booking and fail the tests.
constexpr std::int32_t clock_1430 = 5220001;

// Indexes the table with the serial's remainder, so 81456 % 7 = 4 gives "Thu". The serial must not
// be negative, because the remainder would then be a negative index.
std::string day_name(std::int32_t date) {
    static const char* names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    return names[date % 7];
}
// Uses the picture @d2, which is also how the browse's date column is expected to read, so a row
// can be compared without spelling out the formatted date.
std::string date_text(std::int32_t date) {
    return fmt::Picture::parse("@d2").value().format(date);
}

// A field's value as text, for comparing records field by field.
std::string field_text(const Dates& d, const std::string& name) {
    // Going through the layout lets one loop compare a whole record by field label, such as
    // "DAT:LASTNAME", without naming struct members.
    const auto& layout = dates_layout();
    // The index is used without a check, so the name must be one the layout knows. The tests pass
    // names taken from the layout's own field list.
    int f = layout.find(name);
    // Numbers become plain decimals, so a last date that has been reset compares as "0" and not as
    // an empty string.
    return layout.is_text(f) ? std::string(layout.text(f, &d))
                             : std::to_string(layout.number(f, &d));
}

// A slot booked through the booking stamp, every field filled.
Dates booked_slot(std::int32_t date, std::int32_t time, std::string_view resource,
                  std::string_view last) {
    // The record is cleared before anything is assigned, because the local struct starts with no
    // defined contents. The setup link is not assigned below and so stays as cleared, which
    // matters for the tests of freeing a slot.
    Dates s;
    dates_layout().clear(&s);
    assign_digits(s.date, date);
    s.time = time;
    assign(s.day, day_name(date));
    assign(s.resourcename, resource);
    assign(s.lastname, last);
    assign(s.firstname, "Ann");
    assign(s.middleinit, "Q");
    assign(s.acctnum, "AC-77");
    assign(s.keptappt, "Y");
    assign(s.ssnum, "123-45-6789");
    assign(s.memo, "Bring the x-rays");
    assign(s.address1, "1 Lake Road");
    assign(s.address2, "Flat 2");
    assign(s.city, "Lakeside");
    assign(s.state, "MN");
    assign(s.zipcode, "55001");
    assign(s.salutation, "Ms.");
    assign(s.dayphone, "(555)010-1000");
    assign(s.evephone, "(555)010-2000");
    assign(s.reason, "Checkup");
    assign(s.companyname, "Acme Mills");
    assign(s.title, "Foreman");
    assign(s.faxnumber, "(555)010-3000");
    assign(s.idnum, "ID-9");
    assign(s.resourceused, "Dr. Old");
    // A nonzero last date, 81453 - 30 = 81423, so that the reset to 0 when the slot is freed can
    // be seen.
    s.lastdate = mon_1_jan - 30;
    s.duration = 90001;
    assign(s.booked, "Y");
    // A stamped booking carries its setup link here and has a blank setup record number. Freeing
    // the slot is expected to move "SET-5" back.
    assign(s.holdnumber, "SET-5");
    // Differs from the operator name given in SetUp, so a test can tell a fresh stamp from the one
    // the slot arrived with.
    assign(s.opid, "Earlier Operator");
    return s;
}

// Gives each test its own files, operator and fixed clock, and a driver for the windows. Errors,
// settings, pending requests and file buffers are program-wide objects, so TearDown has to undo
// what SetUp did or one test would reach into the next.
class ChangeAppointments : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "TESTPW", 1);
        // The globals are loaded before the operator name is assigned further down, so loading
        // cannot replace the name the tests expect in the stamp.
        shell::load_globals();
        shell::AppErrors.set_up();
        shell::AppSettings.set_up("halvorin.ini");
        // The data files receive the error object here, so it has been set up two lines earlier.
        datafilesinit(shell::AppErrors);
        // The windows reach their request, response, errors and settings through this context. The
        // lambda hands out references to the shell's pending values, so what a test sets there is
        // what a called window reads.
        cl::set_frame_context({[] {
                                   return cl::RequestRefs{shell::PendingRequest(),
                                                          shell::PendingResponse(),
                                                          shell::PendingVcrRequest()};
                               },
                               &shell::AppErrors, &shell::AppSettings});
        // The name expected in a slot's operator field after a save. Tests compare against this
        // exact text.
        shell::assign(shell::OperatorRealName, "Pat Changer");
        // Fixes "today" at Tuesday, which decides where the browse's list starts. Without it the
        // expected rows would depend on the day the tests run.
        fmt::set_fixed_clock(tue_2_jan, clock_1430);
        ASSERT_EQ(DatesAccess->open(), Level::benign);
    }
    void TearDown() override {
        // A failed test may leave a question open, so boxes are answered first, with the least
        // committing button on offer: Cancel, else No, else OK. The loop repeats because an answer
        // can bring up another box.
        while (driver.box())
            driver.answer(driver.box()->buttons & ui::buttons::cancel ? ui::buttons::cancel
                          : driver.box()->buttons & ui::buttons::no   ? ui::buttons::no
                                                                      : ui::buttons::ok);
        // Presence is checked again for each title, since closing one window may take others with
        // it.
        for (const std::string& t : driver.titles())
            if (driver.has_window(t))
                driver.window(t).close();
        driver.run();
        // Closing a changed form can raise the save question. Here No comes first, because it lets
        // the form go without writing, while Cancel would return to it.
        while (driver.box())
            driver.answer(driver.box()->buttons & ui::buttons::no ? ui::buttons::no
                                                                  : ui::buttons::ok);
        // The files are closed once the windows are gone, so no window is left working on a closed
        // file.
        DatesAccess->close();
        datafileskill();
        close_all_files();
        // The context holds pointers to the shell's errors and settings, so it is emptied before
        // those two are shut down.
        cl::set_frame_context({});
        shell::AppSettings.shut_down();
        shell::AppErrors.shut_down();
        // The fixed clock is program-wide state and would otherwise stay at Tuesday for later
        // tests.
        fmt::use_system_clock();
        ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
    }

    // Copies the slot into the shared record buffer and adds it from there, so whatever the buffer
    // held is lost. The returned position identifies the slot for stored and exists after the list
    // has changed.
    std::int64_t add(const Dates& slot) {
        dates_record() = slot;
        EXPECT_TRUE(dates_file().add());
        return dates_file().position();
    }
    // A slot nobody has booked: no name, no booked flag, and its setup link "SET-1" still in place
    // instead of parked in the hold number.
    Dates open_slot(std::int32_t date, std::int32_t time, std::string_view resource) {
        Dates s;
        dates_layout().clear(&s);
        assign_digits(s.date, date);
        s.time = time;
        assign(s.day, day_name(date));
        assign(s.resourcename, resource);
        assign(s.setuprecnumber, "SET-1");
        return s;
    }

    // Yesterday's booking, today's open and booked slots (one at a time already past), a
    // slot named without the booking stamp, and Thursday's full booking.
    void fill() {
        add(booked_slot(mon_1_jan, t0900, "Dr. Adams", "Yesterday"));
        early = add(booked_slot(tue_2_jan, t0800, "Dr. Adams", "Early"));
        add(open_slot(tue_2_jan, t0900, "Dr. Baker"));
        // Starts from an open slot and receives only a last name, so it has a name but no booked
        // flag, no hold number, and its link still in the setup field. The browse must list it,
        // and freeing it must keep that link.
        Dates unstamped = open_slot(wed_3_jan, t1000, "Dr. Adams");
        assign(unstamped.lastname, "Unstamped");
        unstamped_at = add(unstamped);
        jones = add(booked_slot(thu_4_jan, t0800, "Dr. Baker", "Jones"));
    }

    // Starts the browse and runs it until it waits for input. The fatal assertion leaves only this
    // helper, not the test that called it, so the caller goes on even if the window is missing.
    void open_browse() {
        driver.start(booking::changeappts, 25000);
        driver.run();
        ASSERT_TRUE(driver.has_window(bw::title));
    }
    // "last resource time" for each row.
    std::vector<std::string> listed() {
        // Takes columns 3, 5 and 2 of a row, counted from 0. For the booking on Thursday that
        // gives "Jones Dr. Baker 08:00AM".
        std::vector<std::string> out;
        for (const auto& r : driver.window(bw::title).rows(bw::list))
            out.push_back(r.at(3) + " " + r.at(5) + " " + r.at(2));
        return out;
    }
    // Opens the change form on a row of the browse.
    void change_row(int row) {
        // Rows count from 1. With the slots from fill, row 1 is Early, row 2 Unstamped and row 3
        // Jones.
        auto b = driver.window(bw::title);
        b.pick(bw::list, row);
        b.press(bw::change_button);
        ASSERT_TRUE(driver.has_window(cf::title));
    }

    // Reads the slot by scanning the file and copying from the pointer the scan supplies, not from
    // the shared record buffer. A position that is not found gives a cleared record, so use exists
    // to tell a deleted slot from a blank one.
    Dates stored(std::int64_t position) {
        Dates out;
        dates_layout().clear(&out);
        dates_file().scan({}, [&](const void* r, std::int64_t p) {
            if (p == position)
                out = *static_cast<const Dates*>(r);
            // Returning false ends the scan, which happens as soon as the position matches.
            return p != position;
        });
        return out;
    }
    // Answers whether a slot is still in the file, which stored cannot do because it returns a
    // blank record for a missing one.
    bool exists(std::int64_t position) {
        bool found = false;
        dates_file().scan({}, [&](const void*, std::int64_t p) {
            found = found || p == position;
            return !found;
        });
        return found;
    }

    // Members are destroyed in reverse order, so the driver goes before the folder its windows
    // have been working in.
    WorkFolder folder;
    ui::testing::Driver driver;
    std::int64_t early = 0, unstamped_at = 0, jones = 0;
};

// Of the five slots from fill, yesterday's booking and the open slot of Dr. Baker must be absent.
// That leaves three, ordered by date: Tuesday, Wednesday, Thursday.
TEST_F(ChangeAppointments, ListsBookedSlotsFromTodayOnInDateOrder) {
    fill();
    open_browse();
    auto b = driver.window(bw::title);
    // Today's slot at a time already past and the one named without the stamp are listed.
    EXPECT_EQ(listed(),
              (std::vector<std::string>{"Early Dr. Adams 08:00AM", "Unstamped Dr. Adams 10:00AM",
                                        "Jones Dr. Baker 08:00AM"}));
    EXPECT_EQ(b.headers(bw::list),
              (std::vector<std::string>{"Date", "Day", "Time", "Last Name", " First Name",
                                        "Resource", "Reason", "Acct Num"}));
    const auto rows = b.rows(bw::list);
    EXPECT_EQ(rows[2], (std::vector<std::string>{date_text(thu_4_jan), "Thu", "08:00AM", "Jones",
                                                 "Ann", "Dr. Baker", "Checkup", "AC-77"}));
    // The mark is expected on the unstamped slot too, so the icon does not depend on the booked
    // flag.
    for (const std::string& icon : b.row_icons(bw::list))
        EXPECT_EQ(icon, "~mark.ico");
    EXPECT_TRUE(b.hidden(bw::select_button));
    EXPECT_EQ(b.focused(), bw::list);
    driver.screenshot("changeappts-browse");
    b.press(bw::close_button);
    EXPECT_FALSE(driver.has_window(bw::title));
    // The setting appears once the browse has closed, which shows that it stores its window state
    // under its own name.
    EXPECT_EQ(shell::AppSettings.get("changeappts", "Maximize"), "No");
}

TEST_F(ChangeAppointments, ThePopUpMenuOffersChangeAndTheQueryButNoInsertOrDelete) {
    fill();
    open_browse();
    auto b = driver.window(bw::title);
    // The third argument asks for the click that brings up the pop-up menu; the assertion that
    // follows checks for the menu itself.
    b.click(40, 80, true);
    ASSERT_TRUE(driver.box() && driver.box()->popup);
    EXPECT_EQ(driver.box()->items, (std::vector<std::string>{"&Change", "&Query"}));
    // Menu items count from 1, so this is "&Change". No row was picked, so the form opens on the
    // row the browse had selected by itself.
    driver.choose(1);
    driver.run();
    ASSERT_TRUE(driver.has_window(cf::title));
    driver.window(cf::title).press(cf::cancel_button);
    b.press(bw::find_button);
    EXPECT_TRUE(driver.has_window(cl::ExampleQueryWindow::title));
    driver.window(cl::ExampleQueryWindow::title).close();
    driver.run();
    // Tries the three remaining ways to insert or delete: the Insert key, the Delete key and the
    // toolbar's insert button. None may raise a box or a form, and the count of three rows and the
    // check on Jones show that nothing changed.
    b.focus(bw::list);
    b.key(ui::keys::insert);
    b.key(ui::keys::del);
    ASSERT_TRUE(
        ui::post(b.handle(), ui::Event{ui::EventKind::accepted, cl::toolbar_button::insert}));
    driver.run();
    EXPECT_FALSE(driver.box());
    EXPECT_FALSE(driver.has_window(cf::title));
    EXPECT_EQ(listed().size(), 3u);
    EXPECT_TRUE(exists(jones));
}

TEST_F(ChangeAppointments, AWindowRestoredLargerShowsMoreRows) {
    // Forty bookings on consecutive days from Wednesday give more rows than the window shows at
    // its designed size. With fewer, the data and not the window height would limit the count.
    for (int i = 0; i < 40; ++i)
        add(booked_slot(wed_3_jan + i, t0800, "Dr. Zimmer", "Many"));
    open_browse();
    const std::size_t designed = driver.window(bw::title).rows(bw::list).size();
    driver.window(bw::title).press(bw::close_button);
    // The size is stored after the first window has closed, because the browse writes its own
    // settings on closing. The second opening then picks it up.
    ASSERT_TRUE(shell::AppSettings.put("changeappts", "Width", "358"));
    ASSERT_TRUE(shell::AppSettings.put("changeappts", "Height", "300"));
    open_browse();
    // Asks for more than five extra rows, so a difference of a row or so from rounding does not
    // pass for growth.
    EXPECT_GT(driver.window(bw::title).rows(bw::list).size(), designed + 5)
        << "the list grows with its sheet";
    driver.window(bw::title).press(bw::close_button);
}

TEST_F(ChangeAppointments, ATypedDigitMovesToTheFirstDateAtOrAfterIt) {
    fill();
    open_browse();
    auto b = driver.window(bw::title);
    // Starts from the last row, so that arriving at row 1 proves the key moved the selection.
    b.pick(bw::list, 3);
    b.focus(bw::list);
    b.key(ui::keys::letter('0')); // before every day serial: the first row
    EXPECT_EQ(b.selection(bw::list), 1);
    b.press(bw::close_button);
}

// What the form's buttons do to Thursday's booking.
struct FormCase {
    const char* name;
    std::function<void(ui::testing::Driver&)> act;
    bool written;                  // false: the file keeps the slot as it was
    std::set<std::string> blanked; // fields a freeing blanks
    bool freed;                    // booked flag, last date and setup link as freed
};

// The six fields blanked when the operator empties the last name and presses OK. Address, phones,
// reason and memo are left out because they must survive.
const std::set<std::string> release_blanks = {"DAT:LASTNAME", "DAT:FIRSTNAME", "DAT:MIDDLEINIT",
                                              "DAT:ACCTNUM",  "DAT:KEPTAPPT",  "DAT:SSNUM"};
// Holds the six fields above plus memo, address, salutation, phones and reason, sixteen in total.
// Company, title, fax, identity number and the resource used are in neither set and so must stay
// in both cases.
const std::set<std::string> erase_blanks = {
    "DAT:LASTNAME",   "DAT:FIRSTNAME", "DAT:MIDDLEINIT", "DAT:ACCTNUM",
    "DAT:KEPTAPPT",   "DAT:SSNUM",     "DAT:MEMO",       "DAT:ADDRESS1",
    "DAT:ADDRESS2",   "DAT:CITY",      "DAT:STATE",      "DAT:ZIPCODE",
    "DAT:SALUTATION", "DAT:DAYPHONE",  "DAT:EVEPHONE",   "DAT:REASON"};

// Checks for the window first, because the driver is then asked for it by title. A failure leaves
// this helper but not the calling test.
void press(ui::testing::Driver& d, const char* title, int control) {
    ASSERT_TRUE(d.has_window(title)) << title;
    d.window(title).press(control);
}
// Opens the confirmation from the form and answers it with the given button. It also checks that
// OK has the focus and that the confirmation closes again, leaving the caller back at the form.
void erase_then(ui::testing::Driver& d, int erase_answer) {
    press(d, cf::title, cf::erase_button);
    ASSERT_TRUE(d.has_window(ew::title));
    EXPECT_EQ(d.window(ew::title).focused(), ew::ok_button);
    press(d, ew::title, erase_answer);
    EXPECT_FALSE(d.has_window(ew::title));
}
// For a form with unsaved changes only: the assertion fails if Cancel closes the form without
// asking. The box texts are checked here so that each caller need not repeat them.
void cancel_answering(ui::testing::Driver& d, ui::Buttons answer) {
    press(d, cf::title, cf::cancel_button);
    ASSERT_TRUE(d.box());
    EXPECT_EQ(d.box()->caption, "Save Record");
    EXPECT_EQ(d.box()->text, "Do you want to save the changes to this record?");
    d.answer(answer);
}

void PrintTo(const FormCase& c, std::ostream* os) {
    *os << c.name;
}

// Runs the fixture once for each entry in the case list, with fresh files each time.
class FormOutcomes : public ChangeAppointments, public ::testing::WithParamInterface<FormCase> {};

TEST_P(FormOutcomes, WriteTheSlotAsTheButtonsSay) {
    const FormCase& c = GetParam();
    fill();
    // Taken before the browse opens, so it is the stored state that each field is later compared
    // with.
    const Dates before = stored(jones);
    open_browse();
    change_row(3);
    c.act(driver);
    EXPECT_FALSE(driver.box());
    EXPECT_FALSE(driver.has_window(cf::title));
    const Dates after = stored(jones);
    // Walks the whole layout, so a field changed by mistake is reported as well as one that was
    // not changed. A field matching none of the branches must equal its old value; in the case
    // with a blanked last name, the memo still has to read "Bring the x-rays".
    for (const auto& f : dates_layout().fields()) {
        std::string expected = field_text(before, f.name);
        // This empty branch comes first on purpose: when nothing was written, it keeps the
        // expected value equal to the old one, operator included.
        if (!c.written) {
        } else if (f.name == "DAT:OPID") {
            expected = "Pat Changer";
        } else if (c.blanked.count(f.name)) {
            expected = "";
        } else if (c.freed && f.name == "DAT:BOOKED") {
            expected = "";
        } else if (c.freed && f.name == "DAT:LASTDATE") {
            // The last date is a number, so its freed state is compared as the text "0", where the
            // text fields compare as empty.
            expected = "0";
        } else if (c.freed && f.name == "DAT:SETUPRECNUMBER") {
            expected = "SET-5"; // the parked link came back
        } else if (c.freed && f.name == "DAT:HOLDNUMBER") {
            expected = "";
        }
        EXPECT_EQ(field_text(after, f.name), expected) << f.name;
    }
    // A freed slot leaves the list; the others stay.
    EXPECT_EQ(listed().size(), c.freed ? 2u : 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Slots, FormOutcomes,
    ::testing::Values(FormCase{"OkKeepingTheNameStampsTheOperatorOnly",
                               [](ui::testing::Driver& d) { press(d, cf::title, cf::ok_button); },
                               true,
                               {},
                               false},
                      FormCase{"BlankedLastNameFreesTheSlotKeepingAddressPhonesReasonAndMemo",
                               [](ui::testing::Driver& d) {
                                   // Emptying the last name is itself the request to free the
                                   // slot; it takes effect when OK is pressed.
                                   d.window(cf::title).type(cf::lastname_entry, "");
                                   press(d, cf::title, cf::ok_button);
                               },
                               true, release_blanks, true},
                      FormCase{"EraseThenOkFreesTheSlotWithTheWiderBlanks",
                               [](ui::testing::Driver& d) {
                                   erase_then(d, ew::ok_button);
                                   // The erase has already emptied the entry on the form, although
                                   // nothing is in the file until OK.
                                   EXPECT_EQ(d.window(cf::title).text(cf::city_entry), "");
                                   press(d, cf::title, cf::ok_button);
                               },
                               true, erase_blanks, true},
                      FormCase{"EraseCancelledChangesNothing",
                               [](ui::testing::Driver& d) {
                                   erase_then(d, ew::cancel_button);
                                   // Cancelling the confirmation must leave the entries as they
                                   // were, and therefore the form unchanged.
                                   EXPECT_EQ(d.window(cf::title).text(cf::lastname_entry), "Jones");
                                   press(d, cf::title,
                                         cf::cancel_button); // nothing changed: no question
                               },
                               false,
                               {},
                               false},
                      FormCase{"EraseThenCancelAndNoLeavesTheSlotBooked",
                               [](ui::testing::Driver& d) {
                                   erase_then(d, ew::ok_button);
                                   // The erase counts as a change, so Cancel asks. No then
                                   // discards the blanks and the slot keeps its booking and its
                                   // old operator name.
                                   cancel_answering(d, ui::buttons::no);
                               },
                               false,
                               {},
                               false},
                      FormCase{"EraseThenCancelAndYesFreesAsOkDoes",
                               [](ui::testing::Driver& d) {
                                   erase_then(d, ew::ok_button);
                                   // Saving through the question must have the same effect as OK,
                                   // operator stamp and returned setup link included.
                                   cancel_answering(d, ui::buttons::yes);
                               },
                               true, erase_blanks, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChangeAppointments, TheFormOpensOnTheLastNameWithReadOnlySlotFields) {
    fill();
    open_browse();
    change_row(3);
    auto f = driver.window(cf::title);
    // The last name matters most on this form, since emptying it frees the slot, so the tests pin
    // the focus to it.
    EXPECT_EQ(f.focused(), cf::lastname_entry);
    EXPECT_EQ(f.text(cf::lastname_entry), "Jones");
    EXPECT_EQ(f.text(cf::opid_entry), "Earlier Operator");
    for (int c :
         {cf::opid_entry, cf::day_entry, cf::date_entry, cf::time_entry, cf::resource_entry})
        EXPECT_TRUE(f.read_only(c)) << c;
    // Serves as a contrast to the loop above: the form is not read-only as a whole.
    EXPECT_FALSE(f.read_only(cf::reason_entry));
    // Typed in lower case to show that the entry converts to capitals, both on the form and in the
    // stored record.
    f.type(cf::acctnum_entry, "ab-12");
    EXPECT_EQ(f.text(cf::acctnum_entry), "AB-12");
    driver.screenshot("chgappt2-form");
    f.press(cf::ok_button);
    EXPECT_EQ(std::string(clipped(stored(jones).acctnum)), "AB-12");
}

// The names are 25 and 20 characters long. If an entry accepted fewer characters than its field,
// pressing OK without typing would cut the stored name.
TEST_F(ChangeAppointments, AFullLengthNameSurvivesAnOk) {
    Dates s = booked_slot(thu_4_jan, t0800, "Dr. Baker", std::string(25, 'L'));
    assign(s.firstname, std::string(20, 'F'));
    const std::int64_t at = add(s);
    open_browse();
    // The slot is the only one in the file, so it is row 1.
    change_row(1);
    driver.window(cf::title).press(cf::ok_button);
    EXPECT_EQ(std::string(clipped(stored(at).lastname)), std::string(25, 'L'));
    EXPECT_EQ(std::string(clipped(stored(at).firstname)), std::string(20, 'F'));
}

// The setup link a freed slot ends with.
struct LinkCase {
    const char* name;
    const char* setup_link;
    const char* hold;
    const char* freed_link;
};

class FreedLinks : public ChangeAppointments, public ::testing::WithParamInterface<LinkCase> {};

// A parked link moves back into the setup field, but a blank hold number must not overwrite a link
// that is still there. So "" with "SET-5" ends as "SET-5", while "SET-1" with "" stays "SET-1".
TEST_P(FreedLinks, TheParkedLinkComesBackAndNoLinkIsLost) {
    const LinkCase& c = GetParam();
    Dates s = booked_slot(thu_4_jan, t0800, "Dr. Baker", "Jones");
    assign(s.setuprecnumber, c.setup_link);
    assign(s.holdnumber, c.hold);
    const std::int64_t at = add(s);
    open_browse();
    change_row(1);
    driver.window(cf::title).type(cf::lastname_entry, "");
    driver.window(cf::title).press(cf::ok_button);
    EXPECT_EQ(std::string(clipped(stored(at).setuprecnumber)), c.freed_link);
    EXPECT_EQ(std::string(clipped(stored(at).holdnumber)), "");
}

INSTANTIATE_TEST_SUITE_P(
    Slots, FreedLinks,
    ::testing::Values(LinkCase{"Parked", "", "SET-5", "SET-5"},
                      LinkCase{"BookedWithABlankHoldBelongsToNoSetup", "", "", ""},
                      LinkCase{"NamedWithoutTheStampKeepsItsLink", "SET-1", "", "SET-1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Shows the effect of the fields that freeing leaves alone: the booking form opened next on the
// same slot still displays them.
TEST_F(ChangeAppointments, AFreedSlotShowsCompanyTitleAndFaxToTheNextBooking) {
    fill();
    open_browse();
    change_row(3);
    erase_then(driver, ew::ok_button);
    press(driver, cf::title, cf::ok_button);
    // The browse is closed before the booking form is started directly on the slot.
    press(driver, bw::title, bw::close_button);
    const Dates freed = stored(jones);
    EXPECT_EQ(std::string(clipped(freed.companyname)), "Acme Mills");
    EXPECT_EQ(std::string(clipped(freed.idnum)), "ID-9");
    EXPECT_EQ(std::string(clipped(freed.resourceused)), "Dr. Old");
    // A local copy, so the lambda captures the number and not the fixture.
    const std::int64_t at = jones;
    driver.start([at] {
        DatesRelations->open();
        // The called form works on the record in the buffer, so the slot is read and the request
        // set before the call.
        dates_file().get_at(at);
        shell::PendingRequest() = cl::requests::change;
        booking::Updateintdate();
        DatesRelations->close();
    });
    driver.run();
    auto f = driver.window("");
    namespace bf = booking::booking_form;
    EXPECT_EQ(f.text(bf::companyname_entry), "Acme Mills");
    EXPECT_EQ(f.text(bf::title_entry), "Foreman");
    // Stored as "(555)010-3000" and shown with a space after the area code, so the entry formats
    // the number anew.
    EXPECT_EQ(f.text(bf::faxnumber_entry), "(555) 010-3000");
    f.press(bf::cancel_button);
}

TEST_F(ChangeAppointments, ARowChangedElsewhereIsRefusedAndTheListReloads) {
    fill();
    open_browse();
    ASSERT_TRUE(dates_file().get_at(jones));
    // The memo is not among the list's columns, yet changing it is enough for a refusal. The
    // browse must therefore compare more than what it displays.
    assign(dates_record().memo, "moved to room 2");
    ASSERT_TRUE(dates_file().put());
    // Picked without the change_row helper, because that helper insists on the form opening and
    // here it must not.
    driver.window(bw::title).pick(bw::list, 3);
    driver.window(bw::title).press(bw::change_button);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Appointment Changed");
    driver.answer(ui::buttons::ok);
    EXPECT_FALSE(driver.has_window(cf::title));
    EXPECT_EQ(std::string(clipped(stored(jones).memo)), "moved to room 2");
    // The reloaded row is as stored: it opens now.
    change_row(3);
    EXPECT_EQ(driver.window(cf::title).text(cf::lastname_entry), "Jones");
}

// The other station's change is made between opening the form and pressing OK. Freeing at that
// point would wipe out the booking for "Other", so the save has to notice that the record differs
// from the one the form read.
TEST_F(ChangeAppointments, ASlotFreedElsewhereWhileTheFormIsOpenIsNeverOverwritten) {
    fill();
    open_browse();
    change_row(3);
    // Another station frees and rebooks the slot for someone else.
    ASSERT_TRUE(dates_file().get_at(jones));
    assign(dates_record().lastname, "Other");
    ASSERT_TRUE(dates_file().put());
    driver.window(cf::title).type(cf::lastname_entry, "");
    driver.window(cf::title).press(cf::ok_button);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Record Was Not Updated");
    driver.answer(ui::buttons::ok);
    EXPECT_EQ(std::string(clipped(stored(jones).lastname)), "Other");
    // Together with the name, this shows that no part of the freeing reached the file.
    EXPECT_EQ(std::string(clipped(stored(jones).booked)), "Y");
    ASSERT_TRUE(driver.has_window(cf::title)) << "the form stays open, showing the slot now";
    EXPECT_EQ(driver.window(cf::title).text(cf::lastname_entry), "Other");
}

TEST_F(ChangeAppointments, ARowDeletedElsewhereNeverReachesTheForm) {
    fill();
    open_browse();
    ASSERT_TRUE(dates_file().get_at(jones));
    // Erase acts on the record just fetched, so the fetch by position has to come first.
    ASSERT_TRUE(dates_file().erase());
    driver.window(bw::title).pick(bw::list, 3);
    driver.window(bw::title).press(bw::change_button);
    EXPECT_FALSE(driver.has_window(cf::title));
    EXPECT_EQ(listed().size(), 2u);
    EXPECT_FALSE(exists(jones));
}

TEST_F(ChangeAppointments, ToolbarNavigationReleasesAndOpensTheNextSlot) {
    fill();
    open_browse();
    change_row(2); // the unstamped slot
    driver.window(cf::title).type(cf::lastname_entry, "");
    // The toolbar's down button saves the current slot, here freeing it, and then moves on to the
    // next row without going back to the list.
    ASSERT_TRUE(ui::post(driver.window(cf::title).handle(),
                         ui::Event{ui::EventKind::accepted, cl::toolbar_button::down}));
    driver.run();
    const Dates freed = stored(unstamped_at);
    EXPECT_EQ(std::string(clipped(freed.opid)), "Pat Changer");
    EXPECT_EQ(std::string(clipped(freed.booked)), "");
    EXPECT_EQ(std::string(clipped(freed.firstname)), "");
    // The unstamped slot had no parked link, so its own "SET-1" has to remain.
    EXPECT_EQ(std::string(clipped(freed.setuprecnumber)), "SET-1");
    ASSERT_TRUE(driver.has_window(cf::title));
    // Jones was row 3 and follows the freed slot, so the form must go there even though the freed
    // row drops out of the list.
    EXPECT_EQ(driver.window(cf::title).text(cf::lastname_entry), "Jones");
    driver.window(cf::title).press(cf::cancel_button);
    EXPECT_EQ(listed(),
              (std::vector<std::string>{"Early Dr. Adams 08:00AM", "Jones Dr. Baker 08:00AM"}));
}

TEST_F(ChangeAppointments, SaveAndAddNewSavesThenTheFormRefusesTheInsert) {
    fill();
    open_browse();
    change_row(3);
    driver.window(cf::title).type(cf::memo_box, "Second visit");
    ASSERT_TRUE(ui::post(driver.window(cf::title).handle(),
                         ui::Event{ui::EventKind::accepted, cl::toolbar_button::insert}));
    driver.run();
    // The save comes before the refusal: the change and its stamp are already in the file while
    // the box is still open.
    EXPECT_EQ(std::string(clipped(stored(jones).memo)), "Second visit");
    EXPECT_EQ(std::string(clipped(stored(jones).opid)), "Pat Changer");
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Invalid Request");
    EXPECT_EQ(driver.box()->text, "This form cannot be used to insert a record");
    driver.answer(ui::buttons::ok);
    EXPECT_FALSE(driver.has_window(cf::title));
    EXPECT_EQ(listed().size(), 3u);
    // Counts the whole file rather than the list, because a blank slot added by mistake would not
    // be listed. Five is what fill stored.
    std::size_t slots = 0;
    dates_file().scan({}, [&](const void*, std::int64_t) {
        ++slots;
        return true;
    });
    EXPECT_EQ(slots, 5u) << "nothing was added";
}

TEST_F(ChangeAppointments, HelpButtonsShowTheirWindowsTopicsAndTheWindowsKeepTheirPlaces) {
    {
        // The inner block closes the stream, so the file is completely written before it is handed
        // to the help system.
        std::ofstream help("halvorin.hlp");
        help << "<html><body><h1><a name=\"Contents\">Contents</a></h1>"
                "<h1><a name=\"changeappts\">Changing</a></h1>"
                "<h1><a name=\"chgappt2\">The change form</a></h1></body></html>";
    }
    // The full path is passed, so finding the file does not depend on the current folder later on.
    ui::set_help_file((std::filesystem::current_path() / "halvorin.hlp").string());
    fill();
    open_browse();
    driver.window(bw::title).press(bw::help_button);
    EXPECT_TRUE(driver.help_showing());
    EXPECT_EQ(driver.help_topic(), "changeappts");
    // The help stays open while the browse goes on working. Each window's button then has to
    // switch it to the anchor that carries that window's name.
    change_row(3);
    driver.window(cf::title).press(cf::help_button);
    EXPECT_EQ(driver.help_topic(), "chgappt2");
    erase_then(driver, ew::cancel_button);
    // The confirmation stores its window state as well, under a name of its own.
    EXPECT_EQ(shell::AppSettings.get("erasedata", "Maximize"), "No");
    driver.window(cf::title).press(cf::cancel_button);
    EXPECT_EQ(shell::AppSettings.get("chgappt2", "Maximize"), "No");
    driver.window(bw::title).press(bw::close_button);
}

TEST_F(ChangeAppointments, SavedQueriesOfTheFamilyFilterByTheListsColumns) {
    fill();
    cl::ExampleQuery saved;
    // The query is saved under the name the browse uses for its own queries, and before the browse
    // opens, so that the menu can offer it.
    saved.set_up("changeappts", &shell::AppSettings);
    saved.add_field("DAT:LASTNAME", "Last Name", "@s20");
    saved.add_field("DAT:RESOURCENAME", "Resource", "@s30");
    ASSERT_TRUE(saved.save({"Adams", {{"Resource", cl::QueryOperator::equal, "Dr. Adams"}}}));
    open_browse();
    auto b = driver.window(bw::title);
    b.click(40, 80, true);
    ASSERT_TRUE(driver.box() && driver.box()->popup);
    EXPECT_EQ(driver.box()->items,
              (std::vector<std::string>{"&Change", "&Query", "Load Query Adams"}));
    // The saved query is the third item, after Change and Query.
    driver.choose(3);
    driver.run();
    // Yesterday's booking is also with Dr. Adams but stays out, so the query narrows the list from
    // today on and does not replace it.
    EXPECT_EQ(listed(),
              (std::vector<std::string>{"Early Dr. Adams 08:00AM", "Unstamped Dr. Adams 10:00AM"}));
    b.press(bw::close_button);
}

TEST_F(ChangeAppointments, CtrlApostropheRecallsTheLastSavedChange) {
    fill();
    open_browse();
    change_row(3);
    // Saved on Jones and recalled on Early. The two memos differ, so the recalled text cannot be
    // the slot's own.
    driver.window(cf::title).type(cf::memo_box, "Call back Friday");
    driver.window(cf::title).press(cf::ok_button);
    change_row(1);
    auto f = driver.window(cf::title);
    f.focus(cf::memo_box);
    f.key(ui::keys::ctrl + ui::keys::apostrophe);
    EXPECT_EQ(f.text(cf::memo_box), "Call back Friday");
    f.focus(cf::reason_entry);
    f.key(ui::keys::ctrl + ui::keys::apostrophe);
    EXPECT_EQ(f.text(cf::reason_entry), "Checkup");
    // Recalling a value counts as a change, so Cancel asks. Answering No must leave the memo of
    // the other slot alone.
    cancel_answering(driver, ui::buttons::no);
    EXPECT_EQ(std::string(clipped(stored(early).memo)), "Bring the x-rays");
}

// A request the change form does not support, with the message it must give.
struct RefusedCase {
    const char* name;
    std::uint8_t request;
    const char* text;
};

class RefusedRequests : public ChangeAppointments,
                        public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedRequests, InsertAndDeleteAreRefusedAndChangeNothing) {
    const RefusedCase& c = GetParam();
    fill();
    const std::uint8_t request = c.request;
    const std::int64_t at = jones;
    // Stays empty until the form returns, so a call that never came back is not mistaken for a
    // response. The lambda writes it by reference, so it has to outlive the run.
    std::optional<int> response;
    driver.start([&response, request, at] {
        DatesRelations->open();
        dates_file().get_at(at);
        // The browse offers neither request by itself, so the form is called directly with the
        // request set by hand.
        shell::PendingRequest() = request;
        booking::chgappt2();
        // Runs after the box has been answered, because the form does not return before then.
        response = shell::PendingResponse();
        DatesRelations->close();
    });
    driver.run();
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Invalid Request");
    EXPECT_EQ(driver.box()->text, c.text);
    EXPECT_EQ(driver.box()->buttons, ui::buttons::ok);
    driver.answer(ui::buttons::ok);
    EXPECT_FALSE(driver.has_window(cf::title));
    // The caller must see a cancelled form, not a completed one, so that it does not go on as if a
    // record had been added or removed.
    EXPECT_EQ(response, cl::responses::cancelled);
    EXPECT_TRUE(exists(jones));
    EXPECT_EQ(std::string(clipped(stored(jones).lastname)), "Jones");
}

INSTANTIATE_TEST_SUITE_P(
    Requests, RefusedRequests,
    ::testing::Values(
        RefusedCase{"Insert", cl::requests::insert, "This form cannot be used to insert a record"},
        RefusedCase{"Delete", cl::requests::erase, "This form cannot be used to delete a record"}),
    [](const auto& info) { return std::string(info.param.name); });

// Registration makes the browse known to the shell by name, so the text must match exactly.
TEST_F(ChangeAppointments, RegistersTheBrowseForTheGate) {
    booking::register_changeappts();
    EXPECT_TRUE(shell::procedure_registered("changeappts"));
}

} // namespace

// The complete-access slot browse and its form on real data files in a temporary working
// folder, driven through their windows as an administrator would.

#include "booking/masterdate.h"
#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/classlib/toolbar_router.h"
#include "platform/classlib/window_controller.h"
#include "platform/format/clock.h"
#include "platform/format/date.h"
#include "platform/format/picture.h"
#include "platform/format/time.h"
#include "platform/ui/testing/driver.h"
#include "shell/globals.h"
#include "shell/procedures.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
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
namespace mw = booking::master_window;
namespace mf = booking::master_form;

// Every expected weekday, order and key below hangs on these fixed days. 1 January 2024 is a
// Monday, and adding one to a day serial moves one day on, so tue and wed follow from it.
const fmt::DaySerial mon = fmt::date_from_mdy(1, 1, 2024);
const fmt::DaySerial tue = mon + 1;
const fmt::DaySerial wed = mon + 2;
const fmt::StandardTime nine = fmt::time_from_hms(9, 0);
const fmt::StandardTime ten = fmt::time_from_hms(10, 0);
const fmt::StandardTime eleven = fmt::time_from_hms(11, 0);
const fmt::DaySerial last_visit = fmt::date_from_mdy(6, 1, 2023);

// Taking the field as an array reference keeps its size known, so a full field needs no
// terminator. The clipped text can be compared directly with a plain literal, and a blank field
// compares equal to "".
template <std::size_t N>
std::string str(const char (&field)[N]) {
    return std::string(clipped(field));
}

// Formats a value with the same picture notation the windows use, so expectations are derived from
// the serial or time and need no hand-written date or time text.
std::string shown(const char* picture, std::int64_t value) {
    return fmt::Picture::parse(picture).value().format(value);
}

// The three defaults make the shortest form, date, time and resource, an open slot with nobody in
// it. The link value goes into setuprecnumber, the field that the stamping tests expect to see
// moved to holdnumber.
struct SlotSpec {
    fmt::DaySerial date;
    fmt::StandardTime time;
    const char* resource;
    const char* last = "";
    const char* first = "";
    const char* link = "";
};

// Fixture for all tests here. It builds the data files afresh in a temporary folder, fills in the
// people and reasons that tests pick by row number, and drives the real windows through the
// driver. File contents are read back by scanning, independently of what the windows display.
class Master : public ::testing::Test {
protected:
    // The order matters: the error reporter is set up before the frame context and datafilesinit
    // are handed it, and the files are opened only after datafilesinit has run. People and reasons
    // come last because adding them needs the open files.
    void SetUp() override {
        ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "TESTPW", 1);
        errors.set_up();
        settings.set_up((folder.path() / "halvorin.ini").string());
        // The context holds the addresses of the errors and settings members and hands out
        // references to the shell's pending request and response. It must therefore not outlive
        // the fixture, which is why TearDown replaces it with an empty one.
        cl::set_frame_context({[] {
                                   return cl::RequestRefs{shell::PendingRequest(),
                                                          shell::PendingResponse(),
                                                          shell::PendingVcrRequest()};
                               },
                               &errors, &settings});
        datafilesinit(errors);
        shell::load_globals();
        shell::assign(shell::OperatorRealName, "Pat Admin");
        // Pins today to the Tuesday, between the sample slots, so no result depends on the day the
        // tests are run.
        fmt::set_fixed_clock(tue, fmt::time_from_hms(14, 30));
        // A failed assertion here leaves SetUp and makes the test framework skip the test body,
        // but TearDown still runs.
        ASSERT_EQ(DatesAccess->open(), Level::benign);
        ASSERT_EQ(PeopleAccess->open(), Level::benign);
        ASSERT_EQ(ReasonsAccess->open(), Level::benign);
        // Tests choose people by list row, and the rows follow this order: 1 Adams, 2 Adam Smith,
        // 3 John Smith, 4 Young, 5 the person without a last name. Reasons work the same way, with
        // Checkup at 1 and Filling at 2. Append new entries rather than inserting them between
        // these.
        add_person("Adams", "Ann", "A", "Ms.");
        add_person("Smith", "Adam", "B", "Mr.");
        add_person("Smith", "John", "C", "Dr.");
        add_person("Young", "Yvonne", "D", "Mrs.");
        add_person("", "Nolast", "E", "");
        add_reason("Checkup");
        add_reason("Filling");
    }
    void TearDown() override {
        // A test may stop at a failed assertion with a box still up, so the open boxes are
        // answered before any window is closed. Cancel is preferred, then No, so that cleaning up
        // neither saves nor deletes anything where the box offers a way out.
        while (driver.box())
            driver.answer(driver.box()->buttons & ui::buttons::cancel ? ui::buttons::cancel
                          : driver.box()->buttons & ui::buttons::no   ? ui::buttons::no
                                                                      : ui::buttons::ok);
        // Closing one window can take others with it, so each title is looked up again before its
        // window is closed.
        for (const std::string& t : driver.titles())
            if (driver.has_window(t))
                driver.window(t).close();
        driver.run();
        // Closing a form with unsaved entries raises the save question. Here No comes first,
        // because Cancel would keep the form open and leave the procedure running.
        while (driver.box())
            driver.answer(driver.box()->buttons & ui::buttons::no ? ui::buttons::no
                                                                  : ui::buttons::ok);
        datafileskill();
        close_all_files();
        // Must happen before the fixture's members are destroyed, since the context still points
        // at errors and settings.
        cl::set_frame_context({});
        fmt::use_system_clock();
        ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
    }

    void add_person(std::string_view last, std::string_view first, std::string_view middle,
                    std::string_view salutation) {
        // The record buffer is shared by all additions, so it is cleared first; otherwise a field
        // not assigned below would carry over from the previous person.
        people_file().clear_record();
        People& p = people_record();
        assign(p.lastname, last);
        assign(p.firstname, first);
        assign(p.middleinitial, middle);
        assign(p.salutation, salutation);
        assign(p.idnumber, "P-" + std::string(first));
        // The number is built from the record count before the addition, which makes it different
        // for each person. John Smith is the third, so the count is 2 and his day phone becomes
        // 555010 followed by 1002, or 5550101002.
        assign(p.dayphone, "555010" + std::to_string(1000 + people_file().records()));
        assign(p.evephone, "555020" + std::to_string(1000 + people_file().records()));
        assign(p.address1, std::string(first) + " Road 1");
        assign(p.address2, "Flat 2");
        assign(p.city, "Lakeside");
        assign(p.state, "LK");
        assign(p.zipcode, "12345");
        assign(p.ssnum, "987654321");
        // Deliberately lower case: the slot is later expected to hold "Dr. Old", while the
        // person's own value keeps its spelling.
        assign(p.resourceused, "dr. old");
        // The 300 filler characters are longer than the slot's memo, so a copy into the slot is
        // cut off before the closing words that differ from person to person.
        assign(p.notes, std::string(300, 'n') + " notes of " + std::string(first));
        p.datelastappointment = last_visit;
        ASSERT_EQ(PeopleAccess->add(), Level::benign);
    }
    void add_reason(std::string_view reason) {
        reasons_file().clear_record();
        assign(reasons_record().reason, reason);
        ASSERT_EQ(ReasonsAccess->add(), Level::benign);
    }
    // Adds one slot of fifteen minutes and returns its position, which stored() takes to find it
    // again. The new record stays in the shared buffer, and several tests go on to change it there
    // and put it back.
    std::int64_t add_slot(const SlotSpec& s) {
        dates_file().clear_record();
        Dates& d = dates_record();
        // The date is stored as text digits, not as a number, so tests convert it back with atoi
        // or read its leading character.
        assign_digits(d.date, s.date);
        d.time = s.time;
        // The remainder of the serial by 7 counts from Sunday as 0, and each name takes three
        // characters. For mon the remainder is 1, so the substring starts at 3 and gives "Mon".
        assign(d.day, std::string("SunMonTueWedThuFriSat").substr(s.date % 7 * 3, 3));
        assign(d.resourcename, s.resource);
        assign(d.lastname, s.last);
        assign(d.firstname, s.first);
        assign(d.setuprecnumber, s.link);
        d.duration = fmt::time_from_hms(0, 15);
        // An expectation is used because the fatal assertions can only appear in functions
        // returning void.
        EXPECT_EQ(DatesAccess->add(), Level::benign);
        return dates_file().position();
    }
    // A slot booked earlier for Yvonne Young: its link parked, her details as then.
    std::int64_t add_booked_young() {
        // Relies on add_slot leaving the new record current in the buffer: the fields below are
        // filled in there and put() rewrites that same record. They differ on purpose from
        // Yvonne's entry in the people file, for example initial Q against D, so a test can tell
        // which source a value came from.
        std::int64_t at = add_slot({wed, nine, "Dr. Lind", "Young", "Yvonne"});
        Dates& d = dates_record();
        assign(d.booked, "Y");
        assign(d.holdnumber, "L-7");
        assign(d.opid, "Someone");
        assign(d.middleinit, "Q");
        assign(d.idnum, "Y-OLD");
        assign(d.acctnum, "ACC-Y");
        assign(d.address1, "Slot Road 9");
        assign(d.ssnum, "111223333");
        // Spelled in lower case while the reasons file has "Filling", so tests can see both that
        // the match ignores case and when the stored spelling is replaced.
        assign(d.reason, "filling");
        assign(d.memo, "slot's own memo");
        EXPECT_TRUE(dates_file().put());
        return at;
    }

    // Finds a slot by its position and returns a copy, which later writes to the file do not
    // alter. The scan stops as soon as the record is found. The result is empty if no slot has
    // that position, and callers dereference it unchecked, so they must pass the position of a
    // slot that still exists.
    std::optional<Dates> stored(std::int64_t position) {
        std::optional<Dates> out;
        dates_file().scan({}, [&](const void* r, std::int64_t p) {
            if (p == position)
                out = *static_cast<const Dates*>(r);
            return !out;
        });
        return out;
    }
    // Copies every slot in the order the scan delivers them, which tests take to be the order of
    // addition: index 0 is the slot added first.
    std::vector<Dates> all_slots() {
        std::vector<Dates> out;
        dates_file().scan({}, [&](const void* r, std::int64_t) {
            out.push_back(*static_cast<const Dates*>(r));
            return true;
        });
        return out;
    }
    // Takes each person's record as raw bytes, so comparing two snapshots reveals a change in any
    // field, including ones no test names.
    std::vector<std::vector<char>> people_bytes() {
        std::vector<std::vector<char>> out;
        people_file().scan({}, [&](const void* r, std::int64_t) {
            const auto* p = static_cast<const char*>(r);
            out.emplace_back(p, p + sizeof(People));
            return true;
        });
        return out;
    }

    // A failed assertion in here only returns from this helper; the calling test carries on to its
    // next statement.
    void open() {
        driver.start(booking::masterdate, 25000);
        driver.run();
        ASSERT_TRUE(driver.has_window(mw::title));
    }
    ui::testing::WindowProbe browse() { return driver.window(mw::title); }
    // Each row as "resource last-name time day".
    std::vector<std::string> listed() {
        std::vector<std::string> out;
        // Columns 0, 4, 2 and 3 are resource, last name, time and day. A slot without a last name
        // leaves two spaces in a row, as in "Dr. Kay  11:00AM Thu".
        for (const auto& row : browse().rows(mw::list))
            out.push_back(row.at(0) + " " + row.at(4) + " " + row.at(2) + " " + row.at(3));
        return out;
    }
    // Opens the change form on row `row` (from 1).
    ui::testing::WindowProbe change(int row) {
        browse().pick(mw::list, row);
        browse().press(mw::change_button);
        // The form opened for a change has an empty title, so "" is the name it is found by. For
        // the same reason has_window("") tells the tests whether a change form is open.
        return driver.window("");
    }

    // Members are destroyed in reverse order, so the driver goes first and the folder holding the
    // data files goes last.
    WorkFolder folder;
    cl::ErrorReporter errors;
    cl::SettingsFile settings;
    ui::testing::Driver driver;
};

// --- the browse ---------------------------------------------------------------------------

TEST_F(Master, ListsEverySlotAndMarkerInDateTimeDayResourceOrder) {
    // Slots are added out of order so that the listing has to sort them. The two at nine on Monday
    // agree in date, time and day, and only the resource name puts "Dr. Kay" before "LUNCH:Dr.
    // Lind". Slots from 2001 and 2030 show that no date range limits the list.
    add_slot({wed, ten, "Dr. Lind"});
    add_slot({mon, nine, "LUNCH:Dr. Lind"});
    add_slot({tue, nine, "HOLIDAY"});
    const std::int64_t young = add_booked_young();
    add_slot({mon, nine, "Dr. Kay", "Adams", "Ann"});
    add_slot({fmt::date_from_mdy(3, 1, 2030), eleven, "Dr. Kay"}); // far ahead
    add_slot({fmt::date_from_mdy(3, 1, 2001), eleven, "Dr. Kay"}); // long past
    open();
    auto b = browse();
    EXPECT_EQ(b.title(), mw::title);
    EXPECT_EQ(listed(),
              (std::vector<std::string>{"Dr. Kay  11:00AM Thu", "Dr. Kay Adams 09:00AM Mon",
                                        "LUNCH:Dr. Lind  09:00AM Mon", "HOLIDAY  09:00AM Tue",
                                        "Dr. Lind Young 09:00AM Wed", "Dr. Lind  10:00AM Wed",
                                        "Dr. Kay  11:00AM Fri"}));
    EXPECT_EQ(b.headers(mw::list), (std::vector<std::string>{"Resource Name", "Date", "Time", "Day",
                                                             "LASTNAME", "FIRSTNAME", "Acct Num",
                                                             "KEYWORDDESCRIPTION", "IDNUMBER"}));
    const auto rows = b.rows(mw::list);
    // Row vectors count from 0, so index 1 is Ann Adams's slot and index 4 is Yvonne Young's.
    EXPECT_EQ(rows[1][1], shown("@D02", mon));
    EXPECT_EQ(rows[1][5], "Ann");
    EXPECT_EQ(rows[4][6], "ACC-Y");
    EXPECT_EQ(rows[4][7], "filling");
    // The mark follows the last name, not the booked field: the Adams slot was added without a
    // booked value and still shows it, at position 2, just as Young's does at position 5.
    EXPECT_EQ(
        b.row_icons(mw::list),
        (std::vector<std::string>{"~openfold.ico", "~mark.ico", "~openfold.ico", "~openfold.ico",
                                  "~mark.ico", "~openfold.ico", "~openfold.ico"}));
    EXPECT_EQ(b.text(mw::dates_tab), "All Dates");
    (void)young;
    driver.screenshot("masterdate-browse");
    b.press(mw::close_button);
    EXPECT_FALSE(driver.has_window(mw::title));
    // The setting is read after the browse has closed, as closing is when it is written.
    EXPECT_EQ(settings.get("masterdate", "Maximize"), "No") << "its geometry is kept";
}

TEST_F(Master, AnEmptyFileListsNothingAndOffersNothingToChange) {
    open();
    EXPECT_TRUE(browse().rows(mw::list).empty());
    browse().press(mw::change_button);
    browse().press(mw::delete_button);
    EXPECT_FALSE(driver.box());
    EXPECT_FALSE(driver.has_window(""));
}

TEST_F(Master, TheLocatorMovesToTheFirstDateTyped) {
    add_slot({fmt::date_from_mdy(3, 1, 1990), nine, "Dr. Lind"});
    const std::string past = str(dates_record().date);
    add_slot({mon, nine, "Dr. Lind"});
    const std::string now = str(dates_record().date);
    // Guards the premise of the test: if both stored dates began with the same digit, the key
    // typed below could not tell the two rows apart.
    ASSERT_NE(past.at(0), now.at(0));
    open();
    auto b = browse();
    b.focus(mw::list);
    b.key(ui::keys::letter(now.at(0)));
    EXPECT_EQ(b.selection(mw::list), 2) << "the stored date's leading digit";
}

// --- the form through the browse ------------------------------------------------------------

TEST_F(Master, OpeningShowsTheSlotsPersonAndCopiesNothingOverTheSlot) {
    const std::int64_t at = add_booked_young();
    const Dates before = *stored(at);
    open();
    auto f = change(1);
    EXPECT_EQ(f.title(), "") << "a change shows an empty title";
    EXPECT_EQ(f.selection(mf::lastname_list), 4);
    EXPECT_EQ(f.text(mf::salutation_entry), "Mrs.");
    EXPECT_EQ(f.text(mf::address1_entry), "Yvonne Road 1");
    EXPECT_EQ(f.text(mf::middleinit_entry), "Q") << "the slot's own fields stay";
    EXPECT_EQ(f.text(mf::memo_box), "slot's own memo");
    // Row 2 is "Filling"; the slot holds "filling", so the match does not depend on case.
    EXPECT_EQ(f.selection(mf::reason_list), 2);
    EXPECT_FALSE(f.read_only(mf::date_entry));
    EXPECT_FALSE(f.read_only(mf::day_entry));
    EXPECT_FALSE(f.read_only(mf::time_entry));
    EXPECT_FALSE(f.read_only(mf::resource_entry));
    EXPECT_TRUE(f.read_only(mf::lastdate_entry));
    EXPECT_EQ(f.text(mf::duration_entry), shown("@T1", fmt::time_from_hms(0, 15)));
    f.press(mf::cancel_button);
    EXPECT_FALSE(driver.box()) << "nothing changed, nothing to save";
    const Dates now = *stored(at);
    EXPECT_TRUE(dates_layout().same_record(&now, &before));
}

TEST_F(Master, OfSeveralPeopleSharingTheNameTheSlotsOwnIsShown) {
    // Adam Smith at row 2 shares the last name and comes first, so a lookup by last name alone
    // would stop there. The first name and the id number stored in the slot both point to row 3.
    const std::int64_t at = add_slot({wed, nine, "Dr. Lind", "Smith", "John"});
    assign(dates_record().idnum, "P-John");
    ASSERT_TRUE(dates_file().put());
    open();
    auto f = change(1);
    EXPECT_EQ(f.selection(mf::lastname_list), 3);
    EXPECT_EQ(f.text(mf::salutation_entry), "Dr.");
    // Typing into an unrelated field makes the form refresh, and the selected row must not fall
    // back to the first Smith.
    f.type(mf::acctnum_entry, "A-1");
    EXPECT_EQ(f.selection(mf::lastname_list), 3) << "still shown after the form refreshes";
    f.press(mf::ok_button);
    ASSERT_FALSE(driver.has_window(""));
    EXPECT_EQ(str(stored(at)->middleinit), "") << "shown, never copied";
    EXPECT_EQ(str(stored(at)->address1), "");
}

TEST_F(Master, EmptyPeopleAndReasonsFilesGiveEmptyListsAndCopyNothing) {
    for (platform::db::File* f : {&people_file(), &reasons_file()}) {
        // The positions are collected first and the records erased afterwards, so the file is not
        // altered while it is being scanned.
        std::vector<std::int64_t> positions;
        f->scan({}, [&](const void*, std::int64_t p) {
            positions.push_back(p);
            return true;
        });
        for (std::int64_t p : positions) {
            ASSERT_TRUE(f->get_at(p));
            ASSERT_TRUE(f->erase());
        }
    }
    const std::int64_t at = add_booked_young();
    const Dates before = *stored(at);
    open();
    auto f = change(1);
    EXPECT_TRUE(f.rows(mf::lastname_list).empty());
    EXPECT_TRUE(f.rows(mf::reason_list).empty());
    EXPECT_EQ(f.text(mf::salutation_entry), "");
    f.press(mf::ok_button);
    ASSERT_FALSE(driver.has_window(""));
    // The expected record is the old one with only the operator changed. The reason stays
    // "filling" here because there is no entry in the reasons file whose spelling could replace
    // it.
    Dates expected = before;
    assign(expected.opid, "Pat Admin");
    const Dates after = *stored(at);
    EXPECT_TRUE(dates_layout().same_record(&after, &expected)) << "only the stamp differs";
}

TEST_F(Master, ChoosingAPersonCopiesAllHisDataIntoTheSlot) {
    // The slot starts without a person but with the link "S-4". Once it is saved with a name, the
    // link is expected in holdnumber and setuprecnumber is expected blank.
    const std::int64_t at = add_slot({wed, nine, "Dr. Lind", "", "", "S-4"});
    const auto people_before = people_bytes();
    open();
    auto f = change(1);
    EXPECT_EQ(f.selection(mf::lastname_list), 0);
    EXPECT_EQ(f.rows(mf::lastname_list).size(), 5u) << "every person, in file order";
    f.pick(mf::lastname_list, 3); // John Smith
    EXPECT_EQ(f.text(mf::firstname_entry), "John");
    EXPECT_EQ(f.text(mf::salutation_entry), "Dr.");
    // Choosing a person also fills two hold fields in the people record buffer with the last visit
    // and resource. They exist only in memory, as the byte comparison at the end of the test
    // confirms.
    EXPECT_EQ(people_record().holddla, last_visit);
    EXPECT_EQ(str(people_record().holdres), "dr. old");
    f.pick(mf::reason_list, 1);
    f.press(mf::ok_button);
    ASSERT_FALSE(driver.has_window(""));
    const Dates s = *stored(at);
    EXPECT_EQ(str(s.lastname), "Smith");
    EXPECT_EQ(str(s.firstname), "John");
    EXPECT_EQ(str(s.middleinit), "C");
    EXPECT_EQ(str(s.idnum), "P-John");
    EXPECT_EQ(str(s.dayphone), "5550101002");
    EXPECT_EQ(str(s.evephone), "5550201002");
    EXPECT_EQ(s.lastdate, last_visit);
    EXPECT_EQ(str(s.resourceused), "Dr. Old");
    EXPECT_EQ(str(s.address1), "John Road 1");
    EXPECT_EQ(str(s.address2), "Flat 2");
    EXPECT_EQ(str(s.city), "Lakeside");
    EXPECT_EQ(str(s.state), "LK");
    EXPECT_EQ(str(s.zipcode), "12345");
    EXPECT_EQ(str(s.salutation), "Dr.");
    EXPECT_EQ(str(s.ssnum), "987654321");
    // Compared at full length without clipping, because the notes fill the field completely: of
    // the 300 filler characters the first 255 fit and nothing after them does.
    EXPECT_EQ(std::string(s.memo, sizeof s.memo), std::string(255, 'n'))
        << "the notes' first 255 characters";
    EXPECT_EQ(str(s.reason), "Checkup");
    EXPECT_EQ(str(s.booked), "Y");
    EXPECT_EQ(str(s.holdnumber), "S-4");
    EXPECT_EQ(str(s.setuprecnumber), "");
    EXPECT_EQ(str(s.opid), "Pat Admin");
    EXPECT_EQ(people_bytes(), people_before) << "the people file is never written";
}

TEST_F(Master, TheDurationIsRaisedOnABookedSlotWithoutANotice) {
    const std::int64_t at = add_booked_young();
    // This slot starts at 9:15, inside the hour the booked one is about to take up (9:00 to
    // 10:00). The overlap must neither raise a box nor change or remove this slot.
    const std::int64_t next = add_slot({wed, fmt::time_from_hms(9, 15), "Dr. Lind"});
    const auto before = all_slots();
    open();
    auto f = change(1);
    f.type(mf::duration_entry, "1:00");
    f.press(mf::ok_button);
    EXPECT_FALSE(driver.box()) << "no notice";
    ASSERT_FALSE(driver.has_window(""));
    const auto after = all_slots();
    ASSERT_EQ(after.size(), 2u) << "nothing is deleted";
    Dates expected = before[0];
    expected.duration = fmt::time_from_hms(1, 0);
    assign(expected.opid, "Pat Admin"); // OK stamps a named slot
    assign(expected.reason, "Filling"); // as the reasons file spells it
    const Dates changed = *stored(at), neighbour = *stored(next);
    EXPECT_TRUE(dates_layout().same_record(&changed, &expected))
        << "only the duration and the stamp differ";

    EXPECT_TRUE(dates_layout().same_record(&neighbour, &before[1]));
}

// Each case gives the person to choose and the values expected in the stored slot afterwards;
// booked, last and opid are results, not input.
struct InsertCase {
    const char* name;
    int person_row; // 0: none chosen
    const char* booked;
    const char* last;
    const char* opid;
};

class Inserts : public Master, public ::testing::WithParamInterface<InsertCase> {};

TEST_P(Inserts, StoreTheSlotAsTypedStampedWhenNamed) {
    const InsertCase& c = GetParam();
    // The slot already in the file carries a link on purpose: a new slot that inherited values
    // from the record read before it would show "S-1" in one of its link fields.
    add_slot({mon, nine, "Dr. Lind", "", "", "S-1"});
    open();
    browse().press(mw::insert_button);
    ASSERT_TRUE(driver.has_window(mf::insert_title));
    auto f = driver.window(mf::insert_title);
    EXPECT_EQ(f.text(mf::date_entry), "") << "the record arrives cleared";
    EXPECT_EQ(f.selection(mf::lastname_list), 0);
    f.type(mf::date_entry, shown("@d2", tue));
    f.type(mf::day_entry, "Tue");
    f.type(mf::time_entry, "11:00AM");
    f.type(mf::duration_entry, "0:30");
    f.type(mf::resource_entry, "Dr. New");
    if (c.person_row != 0)
        f.pick(mf::lastname_list, c.person_row);
    f.press(mf::ok_button);
    EXPECT_FALSE(driver.has_window(mf::insert_title));
    const auto slots = all_slots();
    ASSERT_EQ(slots.size(), 2u);
    const Dates& s = slots[1];
    // The date comes back as digits, so it is converted before being compared with the serial.
    EXPECT_EQ(std::atoi(str(s.date).c_str()), tue);
    EXPECT_EQ(s.time, eleven);
    EXPECT_EQ(s.duration, fmt::time_from_hms(0, 30));
    EXPECT_EQ(str(s.day), "Tue");
    EXPECT_EQ(str(s.resourcename), "Dr. New");
    EXPECT_EQ(str(s.lastname), c.last);
    EXPECT_EQ(str(s.booked), c.booked);
    EXPECT_EQ(str(s.opid), c.opid);
    EXPECT_EQ(str(s.holdnumber), "");
    EXPECT_EQ(str(s.setuprecnumber), "") << "a new slot has no setup link";
    EXPECT_EQ(listed().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Slots, Inserts,
                         ::testing::Values(InsertCase{"WithALastName", 1, "Y", "Adams",
                                                      "Pat Admin"},
                                           InsertCase{"WithoutALastName", 0, "", "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Master, ClearingTheLastNameLeavesTheBookingMarksAndOtherFields) {
    const std::int64_t at = add_booked_young();
    open();
    auto f = change(1);
    // Row 5 puts a blank last name into the slot. Stamping on OK depends on a last name being
    // present, so the booked flag, the parked link and the earlier operator all stay as they were.
    f.pick(mf::lastname_list, 5); // the person without a last name
    f.press(mf::ok_button);
    ASSERT_FALSE(driver.has_window(""));
    const Dates s = *stored(at);
    EXPECT_EQ(str(s.lastname), "");
    EXPECT_EQ(str(s.booked), "Y");
    EXPECT_EQ(str(s.holdnumber), "L-7");
    EXPECT_EQ(str(s.opid), "Someone") << "no stamp for a blank name";
    EXPECT_EQ(browse().row_icons(mw::list), std::vector<std::string>{"~openfold.ico"});
}

// The form is first filled in to match the existing slot; control and typed then retype one field,
// so each case states just its variation.
struct DuplicateCase {
    const char* name;
    int control;
    std::string typed;
};

class Duplicates : public Master, public ::testing::WithParamInterface<DuplicateCase> {};

TEST_P(Duplicates, AreRefusedAndTheFormStaysOpenWithTheEntries) {
    const DuplicateCase& c = GetParam();
    add_slot({mon, nine, "Dr. Lind"});
    const std::int64_t other = add_slot({tue, ten, "Dr. Kay"});
    open();
    // Row 2 is the Tuesday slot. The entries below turn it into the Monday nine o'clock slot of
    // Dr. Lind, which row 1 already is. The key ignores case, so "DR. LIND" collides as well.
    auto f = change(2);
    f.type(mf::date_entry, shown("@d2", mon));
    f.type(mf::day_entry, "Mon");
    f.type(mf::time_entry, "09:00AM");
    f.type(mf::resource_entry, "Dr. Lind");
    f.type(c.control, c.typed); // one field makes the difference
    // This value serves as a marker: it must still be on the form after the refusal and must not
    // have reached the file.
    f.type(mf::acctnum_entry, "NEW-1");
    f.press(mf::ok_button);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Duplicate Key Error");
    driver.answer(ui::buttons::ok);
    ASSERT_TRUE(driver.has_window("")) << "the form stays open";
    EXPECT_EQ(f.text(mf::acctnum_entry), "NEW-1") << "nothing typed is lost";
    EXPECT_EQ(str(stored(other)->resourcename), "Dr. Kay");
    EXPECT_EQ(str(stored(other)->acctnum), "");
    EXPECT_EQ(all_slots().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Slots, Duplicates,
    ::testing::Values(DuplicateCase{"SameInEveryField", mf::resource_entry, "Dr. Lind"},
                      DuplicateCase{"ResourceDiffersOnlyInCase", mf::resource_entry, "DR. LIND"}),
    [](const auto& info) { return std::string(info.param.name); });

// The field left is the number of slots expected afterwards, out of the two added.
struct DeleteCase {
    const char* name;
    bool booked;
    int answer;
    std::size_t left;
};

class Deletes : public Master, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(Deletes, AskFirstAndRemoveOnlyOnYes) {
    const DeleteCase& c = GetParam();
    add_slot({mon, nine, "Dr. Lind"});
    // Both kinds of slot are added for Wednesday, so the one to delete is at row 2 in either case
    // and the Monday slot at row 1 must survive every answer.
    if (c.booked)
        add_booked_young();
    else
        add_slot({wed, nine, "Dr. Lind"});
    open();
    auto b = browse();
    b.pick(mw::list, 2);
    b.press(mw::delete_button);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Confirm Delete");
    EXPECT_EQ(driver.box()->text, "Are you sure you want to delete the highlighted record?");
    EXPECT_EQ(driver.box()->icon, ui::Icon::question);
    EXPECT_EQ(driver.box()->default_button, ui::buttons::yes);
    EXPECT_FALSE(driver.has_window("")) << "the form is never shown";
    driver.answer(c.answer);
    EXPECT_EQ(all_slots().size(), c.left);
    EXPECT_EQ(listed().size(), c.left);
    EXPECT_EQ(listed().at(0), "Dr. Lind  09:00AM Mon");
}

INSTANTIATE_TEST_SUITE_P(
    Slots, Deletes,
    ::testing::Values(DeleteCase{"OpenAnsweredYes", false, ui::buttons::yes, 1},
                      DeleteCase{"BookedAnsweredYes", true, ui::buttons::yes, 1},
                      DeleteCase{"OpenAnsweredNo", false, ui::buttons::no, 2},
                      DeleteCase{"BookedAnsweredNo", true, ui::buttons::no, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Keys reach the list only while it has the focus, hence the focus calls before them. Each form is
// cancelled untouched, so no save question gets in the way of the next step, and the cancelled
// insert must leave no record behind.
TEST_F(Master, TheInsertKeyCtrlEnterAndADoubleClickOpenTheForm) {
    add_slot({mon, nine, "Dr. Lind"});
    add_slot({mon, ten, "Dr. Kay"});
    open();
    auto b = browse();
    b.focus(mw::list);
    b.key(ui::keys::insert);
    ASSERT_TRUE(driver.has_window(mf::insert_title));
    driver.window(mf::insert_title).press(mf::cancel_button);
    ASSERT_FALSE(driver.has_window(mf::insert_title));
    b.pick(mw::list, 2);
    b.focus(mw::list);
    b.key(ui::keys::ctrl + ui::keys::enter);
    ASSERT_TRUE(driver.has_window(""));
    EXPECT_EQ(driver.window("").text(mf::resource_entry), "Dr. Kay");
    driver.window("").press(mf::cancel_button);
    // Row 2 was picked last, so getting Dr. Lind's form shows that the double click acts on the
    // row under it and not on the earlier selection.
    b.double_click(mw::list, 1);
    ASSERT_TRUE(driver.has_window(""));
    EXPECT_EQ(driver.window("").text(mf::resource_entry), "Dr. Lind");
    driver.window("").press(mf::cancel_button);
    EXPECT_EQ(all_slots().size(), 2u);
}

// Goes through all three answers: Cancel returns to the form with the change pending, No drops it,
// and Yes stores it. Closing the window is used for the last two and has to ask the same question
// as the cancel button.
TEST_F(Master, CancelAsksSaveRecordOnlyWhenTheSlotChanged) {
    const std::int64_t at = add_booked_young();
    open();
    auto f = change(1);
    f.type(mf::acctnum_entry, "NEW");
    f.press(mf::cancel_button);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Save Record");
    EXPECT_EQ(driver.box()->default_button, ui::buttons::cancel);
    driver.answer(ui::buttons::cancel);
    ASSERT_TRUE(driver.has_window(""));
    f.close();
    driver.answer(ui::buttons::no);
    EXPECT_FALSE(driver.has_window(""));
    EXPECT_EQ(str(stored(at)->acctnum), "ACC-Y");
    // The earlier form has gone, so the probe is taken afresh from a newly opened one.
    f = change(1);
    f.type(mf::acctnum_entry, "NEW");
    f.close();
    driver.answer(ui::buttons::yes);
    EXPECT_FALSE(driver.has_window(""));
    EXPECT_EQ(str(stored(at)->acctnum), "NEW");
}

// A slot another station changed or deleted since the list was read.
enum class Ask { change_button, delete_button, delete_key, ctrl_enter, double_click };

// The field ask selects how the row is acted on, deleted selects what happened to the record
// meanwhile, and text is how the message must begin.
struct StaleCase {
    const char* name;
    Ask ask;
    bool deleted;
    const char* text;
};

class StaleRows : public Master, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleRows, AreRefusedAndTheListReloads) {
    const StaleCase& c = GetParam();
    add_slot({mon, nine, "Dr. Lind"});
    const std::int64_t at = add_slot({mon, ten, "Dr. Lind"});
    open();
    auto b = browse();
    // The row is picked before the file is altered below. The change goes straight to the file,
    // not through the browse, so the list still holds what it read earlier.
    b.pick(mw::list, 2);
    ASSERT_TRUE(dates_file().get_at(at));
    if (c.deleted) {
        ASSERT_TRUE(dates_file().erase());
    } else {
        assign(dates_record().lastname, "Other");
        ASSERT_TRUE(dates_file().put());
    }
    switch (c.ask) {
    case Ask::change_button:
        b.press(mw::change_button);
        break;
    case Ask::delete_button:
        b.press(mw::delete_button);
        break;
    case Ask::delete_key:
        b.focus(mw::list);
        b.key(ui::keys::del);
        break;
    case Ask::ctrl_enter:
        b.focus(mw::list);
        b.key(ui::keys::ctrl + ui::keys::enter);
        break;
    case Ask::double_click:
        b.double_click(mw::list, 2);
        break;
    }
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, mw::stale_caption);
    // A reverse search limited to position 0 tests whether the message starts with the expected
    // words; what follows them may vary.
    EXPECT_EQ(driver.box()->text.rfind(c.text, 0), 0u) << driver.box()->text;
    EXPECT_FALSE(driver.has_window(""));
    driver.answer(ui::buttons::ok);
    EXPECT_FALSE(driver.box()) << "no delete confirmation follows";
    // Answering the box reloads the list, so a deleted slot disappears from it and a changed one
    // shows its new last name.
    if (c.deleted) {
        EXPECT_EQ(listed(), std::vector<std::string>{"Dr. Lind  09:00AM Mon"});
    } else {
        EXPECT_EQ(str(stored(at)->lastname), "Other") << "the other booking is kept";
        EXPECT_EQ(listed().at(1), "Dr. Lind Other 10:00AM Mon");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Slots, StaleRows,
    ::testing::Values(
        StaleCase{"ChangeOfAChangedSlot", Ask::change_button, false, "This slot has been changed"},
        StaleCase{"DeleteOfAChangedSlot", Ask::delete_button, false, "This slot has been changed"},
        StaleCase{"ChangeOfADeletedSlot", Ask::change_button, true, "This slot has been deleted"},
        StaleCase{"DeleteOfADeletedSlot", Ask::delete_button, true, "This slot has been deleted"},
        StaleCase{"DeleteKeyOnAChangedSlot", Ask::delete_key, false, "This slot has been changed"},
        StaleCase{"CtrlEnterOnADeletedSlot", Ask::ctrl_enter, true, "This slot has been deleted"},
        StaleCase{"DoubleClickOnAChangedSlot", Ask::double_click, false,
                  "This slot has been changed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Master, ASlotChangedWhileTheFormIsOpenIsNotOverwritten) {
    const std::int64_t at = add_slot({mon, nine, "Dr. Lind"});
    open();
    auto f = change(1);
    f.type(mf::acctnum_entry, "MINE");
    // Plays the part of another station: the stored slot is rewritten directly while the form
    // still holds the values it read on opening. OK must notice the difference and leave both the
    // other name and the blank account number in the file.
    dates_file().get_at(at);
    assign(dates_record().lastname, "Other");
    ASSERT_TRUE(dates_file().put());
    f.press(mf::ok_button);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Record Was Not Updated");
    driver.answer(ui::buttons::ok);
    EXPECT_EQ(str(stored(at)->lastname), "Other");
    EXPECT_EQ(str(stored(at)->acctnum), "");
}

TEST_F(Master, CtrlApostropheRecallsTheLastSavedSlotsDuration) {
    add_slot({mon, nine, "Dr. Lind"});
    add_slot({mon, ten, "Dr. Kay"});
    open();
    auto f = change(1);
    f.type(mf::duration_entry, "2:00");
    f.type(mf::acctnum_entry, "ACC-9");
    f.press(mf::ok_button);
    ASSERT_FALSE(driver.has_window(""));
    // Row 2 has fifteen minutes and no account number of its own, so 2:00 and "ACC-9" can only
    // come from the slot saved just before.
    f = change(2);
    // The recall works on the focused field alone, so it is repeated for each control. The form is
    // left open with unsaved entries, which TearDown discards.
    for (int control : {mf::duration_entry, mf::acctnum_entry}) {
        f.focus(control);
        f.key(ui::keys::ctrl + ui::keys::apostrophe);
    }
    EXPECT_EQ(f.text(mf::duration_entry), shown("@T1", fmt::time_from_hms(2, 0)));
    EXPECT_EQ(f.text(mf::acctnum_entry), "ACC-9");
}

TEST_F(Master, TheToolbarsNextRecordCompletesAndOpensTheNeighbour) {
    const std::int64_t at = add_slot({mon, nine, "Dr. Lind", "", "", "S-1"});
    add_slot({mon, ten, "Dr. Kay"});
    open();
    auto f = change(1);
    f.pick(mf::lastname_list, 1);
    f.type(mf::acctnum_entry, "TYPED");
    // Posting only queues the event for the form; the run that follows lets it be handled. OK is
    // never pressed, so the record written below comes from the toolbar's move to the next slot.
    ASSERT_TRUE(ui::post(f.handle(), ui::Event{ui::EventKind::accepted, cl::toolbar_button::down}));
    driver.run();
    const Dates s = *stored(at);
    EXPECT_EQ(str(s.acctnum), "TYPED") << "written with the values on the form";
    EXPECT_EQ(str(s.lastname), "Adams");
    EXPECT_EQ(str(s.booked), "Y") << "stamped as OK would";
    EXPECT_EQ(str(s.holdnumber), "S-1");
    EXPECT_EQ(str(s.setuprecnumber), "");
    ASSERT_TRUE(driver.has_window("")) << "the form opens again";
    EXPECT_EQ(driver.window("").text(mf::date_entry), shown("@d2", mon));
    EXPECT_EQ(driver.window("").text(mf::time_entry), "10:00AM") << "on the next slot";
}

// The form as the browse calls it: request in, response out.
TEST_F(Master, TheFormAnswersItsRequestThroughPendingResponse) {
    const std::int64_t at = add_booked_young();
    // Empty until the procedure has returned, so the comparison at the end also fails if the form
    // never finished.
    std::optional<int> response;
    // Does what the browse does around a call: opens the relation, loads the slot into the shared
    // buffer, and sets the request before calling. The response is read straight after the form
    // returns, before anything else can replace it.
    driver.start([&] {
        DatesRelations->open();
        dates_file().get_at(at);
        shell::PendingRequest() = cl::requests::change;
        booking::UpdateintdateM();
        response = shell::PendingResponse();
        DatesRelations->close();
    });
    driver.run();
    ASSERT_TRUE(driver.has_window(""));
    auto f = driver.window("");
    EXPECT_EQ(f.selection(mf::lastname_list), 4);
    // Changes one field so that Cancel has something to ask about; the person shown must survive
    // the edit.
    f.type(mf::duration_entry, "0:45");
    EXPECT_EQ(f.selection(mf::lastname_list), 4);
    driver.screenshot("masterdate-form");
    f.press(mf::cancel_button);
    ASSERT_TRUE(driver.box());
    driver.answer(ui::buttons::no);
    EXPECT_EQ(response, cl::responses::cancelled);
    EXPECT_EQ(stored(at)->duration, fmt::time_from_hms(0, 15));
}

TEST_F(Master, RegisteredForTheAdministrativeMenu) {
    // The registry is global to the process, so it is emptied first to leave only what
    // register_masterdate adds, and emptied again afterwards so that other tests do not see the
    // entry.
    shell::clear_procedures();
    booking::register_masterdate();
    EXPECT_TRUE(shell::procedure_registered("masterdate"));
    EXPECT_FALSE(shell::procedure_registered("UpdateintdateM")) << "only the browse calls it";
    shell::clear_procedures();
}

} // namespace

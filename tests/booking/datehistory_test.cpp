// The appointment history browse and its form on real data files in a temporary working
// folder, driven through their windows as an administrator would.

#include "booking/datehistory.h"
#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "platform/classlib/example_query.h"
#include "platform/classlib/recording_reporter.h"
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
namespace db = platform::db;
namespace fmt = platform::format;
namespace ui = platform::ui;
namespace hw = booking::date_history_window;
namespace hf = booking::date_history_form;

// Checks the appointment history browse and the form behind it by working their windows and then
// scanning the slot file. The fixture keeps the slot, people and reason files open through the
// whole test, so helpers, browse and form share one record buffer per file. A test adds its slots,
// calls open, reaches the form through change or the insert button, and compares the windows with
// the stored records. Row numbers count from 1 in the order of the list concerned. The clock
// stands on the Tuesday below, with one day before it and one after it for past and coming slots.
const fmt::DaySerial mon = fmt::date_from_mdy(1, 1, 2024);
const fmt::DaySerial tue = mon + 1;
const fmt::DaySerial wed = mon + 2;
const fmt::StandardTime nine = fmt::time_from_hms(9, 0);
const fmt::StandardTime ten = fmt::time_from_hms(10, 0);
const fmt::StandardTime eleven = fmt::time_from_hms(11, 0);
const fmt::DaySerial last_visit = fmt::date_from_mdy(6, 1, 2023);

// Taking the field as an array keeps its length, so one template serves character fields of any
// size, and clipping keeps the padding out of the comparisons.
template <std::size_t N>
std::string str(const char (&field)[N]) {
    return std::string(clipped(field));
}

// Builds date texts from a picture, both to compare with what a window shows and to type into its
// date entry, so the two sides use the same form.
std::string shown(const char* picture, std::int64_t value) {
    return fmt::Picture::parse(picture).value().format(value);
}

// Names and link default to blank, so date, time and resource alone describe an open slot outside
// any setup. The members are filled in order, which is why a slot with just a link is written with
// two empty names before it.
struct SlotSpec {
    fmt::DaySerial date;
    fmt::StandardTime time;
    const char* resource;
    const char* last = "";
    const char* first = "";
    const char* link = "";
};

// Gives each test its own folder with the same five people, two reasons and no slots. The driver
// is the last member and so is destroyed first, ahead of the settings, the error reporter and the
// folder that its windows use.
class History : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "TESTPW", 1);
        errors.set_up();
        settings.set_up((folder.path() / "halvorin.ini").string());
        // The context receives the addresses of this fixture's own members, so TearDown has to
        // replace it before they are destroyed.
        cl::set_frame_context({[] {
                                   return cl::RequestRefs{shell::PendingRequest(),
                                                          shell::PendingResponse(),
                                                          shell::PendingVcrRequest()};
                               },
                               &errors, &settings});
        datafilesinit(errors);
        shell::load_globals();
        shell::assign(shell::OperatorRealName, "Pat Admin");
        fmt::set_fixed_clock(tue, fmt::time_from_hms(14, 30));
        // The files can be opened once datafilesinit has run, and they stay open until TearDown.
        // The helpers below rely on that and go straight to the files without opening them.
        ASSERT_EQ(DatesAccess->open(), Level::benign);
        ASSERT_EQ(PeopleAccess->open(), Level::benign);
        ASSERT_EQ(ReasonsAccess->open(), Level::benign);
        // In the form's list, sorted by last name, these become Adams in row 1, Adam Smith 2, John
        // Smith 3, Young 4 and the person without a last name 5. Tests pick and expect these
        // numbers, so another person added here would shift them.
        add_person("Adams", "Ann", "A", "Ms.");
        add_person("Smith", "Adam", "B", "Mr.");
        add_person("Smith", "John", "C", "Dr.");
        add_person("Young", "Yvonne", "D", "Mrs.");
        add_person("", "Nolast", "E", "");
        add_reason("Checkup");
        add_reason("Filling");
    }
    void TearDown() override {
        // A test that stopped at a failed assertion can leave boxes and windows behind, and the
        // boxes have to go before the windows can be closed. Cancel is preferred, then No, so that
        // nothing is saved on the way out.
        while (driver.box())
            driver.answer(driver.box()->buttons & ui::buttons::cancel ? ui::buttons::cancel
                          : driver.box()->buttons & ui::buttons::no   ? ui::buttons::no
                                                                      : ui::buttons::ok);
        // Closing one window can take others with it, so each title is looked up again before it
        // is used.
        for (const std::string& t : driver.titles())
            if (driver.has_window(t))
                driver.window(t).close();
        driver.run();
        // Closing a changed form asks whether to save. This time No is preferred, because Cancel
        // would return to the form and leave it open.
        while (driver.box())
            driver.answer(driver.box()->buttons & ui::buttons::no ? ui::buttons::no
                                                                  : ui::buttons::ok);
        datafileskill();
        close_all_files();
        cl::set_frame_context({});
        fmt::use_system_clock();
        ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
    }

    void add_person(std::string_view last, std::string_view first, std::string_view middle,
                    std::string_view salutation) {
        people_file().clear_record();
        People& p = people_record();
        assign(p.lastname, last);
        assign(p.firstname, first);
        assign(p.middleinitial, middle);
        assign(p.salutation, salutation);
        assign(p.idnumber, "P-" + std::string(first));
        // The number of records before the add makes the phone numbers differ. Yvonne Young is the
        // fourth person, so the count is 3 and her numbers become 5550101003 and 5550201003.
        assign(p.dayphone, "555010" + std::to_string(1000 + people_file().records()));
        assign(p.evephone, "555020" + std::to_string(1000 + people_file().records()));
        assign(p.address1, std::string(first) + " Road 1");
        assign(p.city, "Lakeside");
        // In lower case here, which lets a test see the form's entry turn it into "Dr. Old" when
        // the slot is stored.
        assign(p.resourceused, "dr. old");
        p.datelastappointment = last_visit;
        ASSERT_EQ(PeopleAccess->add(), Level::benign);
    }
    void add_reason(std::string_view reason) {
        reasons_file().clear_record();
        assign(reasons_record().reason, reason);
        ASSERT_EQ(ReasonsAccess->add(), Level::benign);
    }
    // Returns the position of the new record, by which a test finds the slot again wherever the
    // list shows it. The record also stays in the buffer, and several callers fill in more fields
    // and put it back without reading it first.
    std::int64_t add_slot(const SlotSpec& s) {
        dates_file().clear_record();
        Dates& d = dates_record();
        assign_digits(d.date, s.date);
        d.time = s.time;
        // The day number modulo 7 is 0 for a Sunday, and each name is three letters long. A Monday
        // leaves 1, so the text is taken from offset 3 and reads "Mon".
        assign(d.day, std::string("SunMonTueWedThuFriSat").substr(s.date % 7 * 3, 3));
        assign(d.resourcename, s.resource);
        assign(d.lastname, s.last);
        assign(d.firstname, s.first);
        assign(d.setuprecnumber, s.link);
        EXPECT_EQ(DatesAccess->add(), Level::benign);
        return dates_file().position();
    }
    // A slot booked earlier for Yvonne Young: its link parked, her details as then.
    std::int64_t add_booked_young() {
        std::int64_t at = add_slot({wed, nine, "Dr. Lind", "Young", "Yvonne"});
        // These details differ from the person on file, with Q against D as the middle initial and
        // another id and address, so a test can tell which side a stored value came from. The
        // reason differs from the list's "Filling" by letter case.
        Dates& d = dates_record();
        assign(d.booked, "Y");
        assign(d.holdnumber, "L-7");
        assign(d.opid, "Someone");
        assign(d.middleinit, "Q");
        assign(d.idnum, "Y-OLD");
        assign(d.address1, "Slot Road 9");
        assign(d.ssnum, "111223333");
        assign(d.reason, "filling");
        EXPECT_TRUE(dates_file().put());
        return at;
    }

    // Scans up to the wanted position and stops there, since the callback returns false once a
    // record has been copied. The result is empty when no record stands at that position.
    std::optional<Dates> stored(std::int64_t position) {
        std::optional<Dates> out;
        dates_file().scan({}, [&](const void* r, std::int64_t p) {
            if (p == position)
                out = *static_cast<const Dates*>(r);
            return !out;
        });
        return out;
    }
    std::vector<Dates> all_slots() {
        std::vector<Dates> out;
        dates_file().scan({}, [&](const void* r, std::int64_t) {
            out.push_back(*static_cast<const Dates*>(r));
            return true;
        });
        return out;
    }
    // Copies the people records as raw bytes, so a comparison notices a change in any field
    // without naming the fields.
    std::vector<std::vector<char>> people_bytes() {
        std::vector<std::vector<char>> out;
        people_file().scan({}, [&](const void* r, std::int64_t) {
            const auto* p = static_cast<const char*>(r);
            out.emplace_back(p, p + sizeof(People));
            return true;
        });
        return out;
    }

    void open() {
        driver.start(booking::DateHistory, 50000);
        driver.run();
        ASSERT_TRUE(driver.has_window(hw::title));
    }
    ui::testing::WindowProbe browse() { return driver.window(hw::title); }
    // Each row as "resource last-name time".
    std::vector<std::string> listed() {
        std::vector<std::string> out;
        // Columns 2, 3 and 1 are resource, last name and time. A slot without a last name leaves
        // two blanks in the middle, as in "Dr. Lind  10:00AM".
        for (const auto& row : browse().rows(hw::list))
            out.push_back(row.at(2) + " " + row.at(3) + " " + row.at(1));
        return out;
    }
    // Opens the change form on row `row` (from 1).
    ui::testing::WindowProbe change(int row) {
        // The change form has an empty title, so window("") addresses it and has_window("") tells
        // whether it is open. The insert form has a title of its own.
        browse().pick(hw::list, row);
        browse().press(hw::change_button);
        return driver.window("");
    }

    WorkFolder folder;
    cl::ErrorReporter errors;
    cl::SettingsFile settings;
    ui::testing::Driver driver;
};

// --- the browse ---------------------------------------------------------------------------

TEST_F(History, ListsEverySlotWithItsIconInDateOrder) {
    // Added out of date order: the list has to bring the two Monday slots to the top, then
    // Tuesday's, and Wednesday's booked one last.
    add_slot({tue, ten, "Dr. Lind"});
    add_slot({mon, nine, "LUNCH:Dr. Lind"});
    add_booked_young();
    add_slot({mon, ten, "Dr. Lind", "Adams", "Ann"});
    open();
    auto b = browse();
    EXPECT_EQ(listed(),
              (std::vector<std::string>{"LUNCH:Dr. Lind  09:00AM", "Dr. Lind Adams 10:00AM",
                                        "Dr. Lind  10:00AM", "Dr. Lind Young 09:00AM"}))
        << "past, open, booked and markers alike";
    EXPECT_EQ(b.headers(hw::list),
              (std::vector<std::string>{"Date", "Time", "Resource Name", "LASTNAME", "FIRSTNAME"}));
    EXPECT_EQ(b.rows(hw::list)[0][0], shown("@d2", mon));
    EXPECT_EQ(b.rows(hw::list)[1][4], "Ann");
    // The icon follows the last name. Adams and Young get the mark, while the open slot and the
    // lunch marker both get the open folder.
    EXPECT_EQ(b.row_icons(hw::list), (std::vector<std::string>{"~openfold.ico", "~mark.ico",
                                                               "~openfold.ico", "~mark.ico"}));
    EXPECT_EQ(b.value(hw::sheet), 1);
    EXPECT_EQ(b.text(hw::dates_tab), " By Dates");
    driver.screenshot("date-history-browse");
    b.press(hw::close_button);
    EXPECT_FALSE(driver.has_window(hw::title));
    EXPECT_EQ(settings.get("DateHistory", "Maximize"), "No") << "its geometry is kept";
}

struct OrderCase {
    const char* name;
    int tab;
    std::vector<std::string> rows; // "resource last-name time"
};

class Orders : public History, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(Orders, EachTabListsInItsOwnKey) {
    const OrderCase& c = GetParam();
    // Dates, resources, links and names are arranged so that the four keys give four different
    // sequences, none of them the order of adding. A tab that used another tab's key would fail.
    add_slot({wed, nine, "Beta", "Cole", "", "S-3"});
    add_slot({mon, ten, "Alpha", "Baker", "", "S-1"});
    add_slot({tue, nine, "Gamma", "Abel", "", "S-2"});
    // Booked slots: their links are parked, so they carry none.
    add_slot({mon, nine, "Zeta", "Zorn"});
    add_slot({tue, ten, "Delta", "Dunn"});
    open();
    // The sheet opens on tab 1, so the first case checks the order shown before a tab has been
    // chosen.
    if (c.tab != 1)
        browse().tab(hw::sheet, c.tab);
    EXPECT_EQ(listed(), c.rows);
}

// In link order S-1, S-2 and S-3 stand for Alpha, Gamma and Beta. The two slots without a link
// follow in date order, Zeta on Monday and Delta on Tuesday, although their names would put Dunn
// before Zorn.
INSTANTIATE_TEST_SUITE_P(
    Tabs, Orders,
    ::testing::Values(OrderCase{"ByDates",
                                1,
                                {"Zeta Zorn 09:00AM", "Alpha Baker 10:00AM", "Gamma Abel 09:00AM",
                                 "Delta Dunn 10:00AM", "Beta Cole 09:00AM"}},
                      OrderCase{"ByResources",
                                2,
                                {"Alpha Baker 10:00AM", "Beta Cole 09:00AM", "Delta Dunn 10:00AM",
                                 "Gamma Abel 09:00AM", "Zeta Zorn 09:00AM"}},
                      OrderCase{"ByAppointmentNameIsSetupLinkOrderThenTheSlotsWithoutOne",
                                3,
                                {"Alpha Baker 10:00AM", "Gamma Abel 09:00AM", "Beta Cole 09:00AM",
                                 "Zeta Zorn 09:00AM", "Delta Dunn 10:00AM"}},
                      OrderCase{"RecordNumberOrderIsNameOrder",
                                4,
                                {"Gamma Abel 09:00AM", "Alpha Baker 10:00AM", "Beta Cole 09:00AM",
                                 "Delta Dunn 10:00AM", "Zeta Zorn 09:00AM"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(History, AnEmptyFileListsNothingUnderEveryTab) {
    open();
    // Every tab reads the file through its own order, so each is tried on the empty file. Change
    // and Delete are then pressed with no row to act on and must open neither a form nor a box.
    for (int tab = 1; tab <= 4; ++tab) {
        browse().tab(hw::sheet, tab);
        EXPECT_TRUE(browse().rows(hw::list).empty()) << "tab " << tab;
    }
    browse().press(hw::change_button);
    browse().press(hw::delete_button);
    EXPECT_FALSE(driver.box()) << "nothing to change or delete";
    EXPECT_FALSE(driver.has_window(""));
}

TEST_F(History, AQueryMatchingNothingEmptiesTheListUntilCleared) {
    add_slot({mon, nine, "Dr. Lind", "Adams"});
    add_slot({tue, nine, "Dr. Lind"});
    // The query is saved before the browse opens, under the browse's family name and in the same
    // settings, which is how the browse comes to offer it. The value is in capitals because the
    // field compares the last name in capitals.
    cl::ExampleQuery saved;
    saved.set_up("DateHistory", &settings);
    saved.add_field("UPPER(Dat:LastName)", "Last Name", "@s20");
    ASSERT_TRUE(saved.save({"Nobody", {{"Last Name", cl::QueryOperator::equal, "NOBODY"}}}));
    open();
    auto b = browse();
    b.click(40, 80, true);
    ASSERT_TRUE(driver.box() && driver.box()->popup);
    const auto items = driver.box()->items;
    const auto at = std::find(items.begin(), items.end(), "Load Query Nobody");
    ASSERT_NE(at, items.end()) << "saved queries of the family are offered";
    // Menu items are chosen by number from 1, while the distance from the start of the list counts
    // from 0, hence the added one. The check above makes sure the item was found before its place
    // is worked out.
    driver.choose(static_cast<int>(at - items.begin()) + 1);
    driver.run();
    EXPECT_TRUE(listed().empty());
    b.tab(hw::sheet, 4);
    EXPECT_TRUE(listed().empty()) << "the query holds under another order";

    b.press(hw::query_button);
    ASSERT_TRUE(driver.has_window(cl::ExampleQueryWindow::title));
    auto q = driver.window(cl::ExampleQueryWindow::title);
    // Clear empties the conditions and OK applies the empty query, so both slots are listed again,
    // now under the name order chosen before.
    q.press(q.find("C&lear"));
    q.press(q.find("OK"));
    EXPECT_EQ(listed().size(), 2u);
}

TEST_F(History, TheLocatorMovesToTheFirstNameTypedUnderNameOrder) {
    add_slot({mon, nine, "Dr. Lind", "Adams"});
    add_slot({mon, ten, "Dr. Lind", "smith"});
    add_slot({mon, eleven, "Dr. Lind", "Young"});
    open();
    auto b = browse();
    b.tab(hw::sheet, 4);
    // The key goes to the control with the focus, so the list needs it first. The letter S then
    // passes over Adams and stops at "smith" in row 2.
    b.focus(hw::list);
    b.key(ui::keys::letter('S'));
    EXPECT_EQ(b.selection(hw::list), 2) << "letter case ignored";
}

// --- the form through the browse ------------------------------------------------------------

TEST_F(History, TheSlotsOnlyPersonSuppliesTheFormAndOkStoresIt) {
    const std::int64_t at = add_booked_young();
    // Copied before the form opens and compared after OK. Opening the form sets holddla and
    // holdres in the shared people record, and those values must stay in memory.
    const auto people_before = people_bytes();
    open();
    auto f = change(1);
    EXPECT_EQ(f.title(), "") << "a change shows an empty title";
    EXPECT_EQ(f.selection(hf::lastname_list), 4);
    EXPECT_EQ(f.text(hf::firstname_entry), "Yvonne");
    // The slot itself holds Q. Seeing D means the form has already taken over the details of the
    // matching person, before anything was typed.
    EXPECT_EQ(f.text(hf::middleinit_entry), "D");
    EXPECT_EQ(f.text(hf::salutation_entry), "Mrs.");
    EXPECT_EQ(f.text(hf::address1_entry), "Yvonne Road 1");
    EXPECT_EQ(f.text(hf::dayphone_entry), "(555)010-1003");
    EXPECT_EQ(f.text(hf::lastdate_entry), shown("@d2", last_visit));
    EXPECT_EQ(f.text(hf::resourceused_entry), "dr. old");
    EXPECT_EQ(f.selection(hf::reason_list), 2) << "the slot's reason, letter case aside";
    EXPECT_FALSE(f.read_only(hf::date_entry)) << "date, time and resource can be changed";
    EXPECT_FALSE(f.read_only(hf::time_entry));
    EXPECT_TRUE(f.read_only(hf::lastdate_entry));
    EXPECT_EQ(people_record().holddla, last_visit);
    EXPECT_EQ(str(people_record().holdres), "dr. old");
    driver.screenshot("date-history-form");
    f.press(hf::ok_button);
    EXPECT_FALSE(driver.has_window(""));
    const Dates s = *stored(at);
    EXPECT_EQ(str(s.firstname), "Yvonne");
    EXPECT_EQ(str(s.middleinit), "D");
    EXPECT_EQ(str(s.dayphone), "5550101003");
    EXPECT_EQ(str(s.evephone), "5550201003");
    EXPECT_EQ(s.lastdate, last_visit);
    EXPECT_EQ(str(s.resourceused), "Dr. Old") << "the entry capitalises the words";
    EXPECT_EQ(str(s.reason), "Filling");
    EXPECT_EQ(str(s.booked), "Y");
    EXPECT_EQ(str(s.holdnumber), "L-7") << "the parked link of a booked slot is kept";
    EXPECT_EQ(str(s.setuprecnumber), "");
    EXPECT_EQ(str(s.opid), "Pat Admin");
    EXPECT_EQ(str(s.idnum), "Y-OLD") << "identity, address and SS# are not the person's";
    EXPECT_EQ(str(s.address1), "Slot Road 9");
    EXPECT_EQ(str(s.ssnum), "111223333");
    EXPECT_EQ(people_bytes(), people_before) << "the people file is never written";
    EXPECT_EQ(listed(), std::vector<std::string>{"Dr. Lind Young 09:00AM"});
}

TEST_F(History, CancelAsksSaveRecordWhenThePersonChangedTheSlot) {
    // Nothing is typed in this test. Opening the form replaces the slot's middle initial Q with
    // the person's D, and that alone counts as a change and brings up the question.
    const std::int64_t at = add_booked_young();
    open();
    auto f = change(1);
    f.press(hf::cancel_button);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Save Record");
    EXPECT_EQ(driver.box()->text, "Do you want to save the changes to this record?");
    EXPECT_EQ(driver.box()->icon, ui::Icon::question);
    EXPECT_EQ(driver.box()->default_button, ui::buttons::cancel);
    // After this answer the same form is still open, so the probe f goes on working. After No the
    // form is gone, and a new one has to be opened with change.
    driver.answer(ui::buttons::cancel);
    EXPECT_TRUE(driver.has_window("")) << "Cancel returns to the form";
    f.press(hf::cancel_button);
    driver.answer(ui::buttons::no);
    EXPECT_FALSE(driver.has_window(""));
    EXPECT_EQ(str(stored(at)->middleinit), "Q") << "No keeps the slot as stored";
    EXPECT_EQ(str(stored(at)->opid), "Someone");

    // Yes saves as OK does, stamp included.
    f = change(1);
    // Closing the window asks the same question as the Cancel button, and Yes then stores the
    // person's details and the operator's name.
    f.close();
    driver.answer(ui::buttons::yes);
    EXPECT_FALSE(driver.has_window(""));
    EXPECT_EQ(str(stored(at)->middleinit), "D");
    EXPECT_EQ(str(stored(at)->opid), "Pat Admin");
}

TEST_F(History, ClearingTheLastNameLeavesTheBookingMarksAndOtherFields) {
    const std::int64_t at = add_booked_young();
    open();
    auto f = change(1);
    // Picking this row copies the person's blank last name to the slot. The slot must keep its
    // booking marks, its parked link and the name of whoever booked it.
    f.pick(hf::lastname_list, 5); // the person without a last name
    EXPECT_EQ(f.text(hf::firstname_entry), "Nolast") << "the window shows the chosen person";
    EXPECT_EQ(f.text(hf::address1_entry), "Nolast Road 1");
    f.press(hf::ok_button);
    ASSERT_FALSE(driver.has_window(""));
    const Dates s = *stored(at);
    EXPECT_EQ(str(s.lastname), "");
    EXPECT_EQ(str(s.booked), "Y");
    EXPECT_EQ(str(s.holdnumber), "L-7");
    EXPECT_EQ(str(s.opid), "Someone") << "no stamp for a blank name";
    EXPECT_EQ(str(s.idnum), "Y-OLD");
    EXPECT_EQ(str(s.address1), "Slot Road 9");
    // The icon goes by the last name alone: the slot still has Y in its booked field and yet shows
    // the open folder.
    EXPECT_EQ(browse().row_icons(hw::list), std::vector<std::string>{"~openfold.ico"});
}

TEST_F(History, APersonNotInTheFileSelectsNobodyAndKeepsTheSlotsFields) {
    people_file().get_at(1); // what the shared buffer held must not show as this slot's
    const std::int64_t at = add_slot({wed, nine, "Dr. Lind", "Zeta", "Zed"});
    // add_slot left the new record in the buffer, so these three fields are added to it and stored
    // by the put. They stand for details that no person on file could supply.
    assign(dates_record().dayphone, "5559990000");
    assign(dates_record().middleinit, "Z");
    dates_record().lastdate = last_visit;
    ASSERT_TRUE(dates_file().put());
    open();
    auto f = change(1);
    EXPECT_EQ(f.selection(hf::lastname_list), 0);
    EXPECT_EQ(f.text(hf::firstname_entry), "Zed");
    EXPECT_EQ(f.text(hf::salutation_entry), "");
    EXPECT_EQ(f.text(hf::address1_entry), "");
    EXPECT_EQ(f.selection(hf::reason_list), 0) << "no reason, no fallback to the first";
    f.press(hf::cancel_button);
    EXPECT_FALSE(driver.box()) << "nothing was copied, so nothing to save";
    // The second pass leaves through OK. With nobody selected there is nothing to copy, so the
    // slot's own details have to come through the save unchanged.
    f = change(1);
    f.press(hf::ok_button);
    const Dates s = *stored(at);
    EXPECT_EQ(str(s.lastname), "Zeta");
    EXPECT_EQ(str(s.firstname), "Zed");
    EXPECT_EQ(str(s.middleinit), "Z");
    EXPECT_EQ(str(s.dayphone), "5559990000");
    EXPECT_EQ(s.lastdate, last_visit);
    EXPECT_EQ(str(s.reason), "");
}

TEST_F(History, AnOpenSlotIsGivenNobodyEvenWithAPersonWithoutALastNameOnFile) {
    // The slot's blank last name equals that of the person in row 5. Looking up by last name alone
    // would select that person and replace "Kept" with "Nolast".
    const std::int64_t at = add_slot({wed, nine, "Dr. Lind", "", "Kept"});
    open();
    auto f = change(1);
    EXPECT_EQ(f.selection(hf::lastname_list), 0);
    EXPECT_EQ(f.text(hf::firstname_entry), "Kept");
    f.press(hf::cancel_button);
    EXPECT_FALSE(driver.box()) << "nothing was copied";
    EXPECT_EQ(str(stored(at)->firstname), "Kept");
}

TEST_F(History, OfSeveralPeopleSharingTheNameTheSlotsOwnIsSelected) {
    // Adam Smith stands in row 2, ahead of John in row 3. A match on the last name alone would
    // take Adam and store the middle initial B in place of C.
    const std::int64_t at = add_slot({wed, nine, "Dr. Lind", "Smith", "John"});
    open();
    auto f = change(1);
    EXPECT_EQ(f.selection(hf::lastname_list), 3);
    EXPECT_EQ(f.text(hf::salutation_entry), "Dr.");
    f.press(hf::ok_button);
    EXPECT_EQ(str(stored(at)->middleinit), "C");
}

// The expected booked mark and operator name go with the last name. Choosing row 1 gives Adams, Y
// and the current operator; choosing nobody leaves all three blank.
struct InsertCase {
    const char* name;
    int person_row; // 0: none chosen
    const char* booked;
    const char* last;
    const char* opid;
};

class Inserts : public History, public ::testing::WithParamInterface<InsertCase> {};

TEST_P(Inserts, StoreTheSlotAsTypedStampedWhenNamed) {
    const InsertCase& c = GetParam();
    // This slot stays in the shared buffer after the add. An insert that did not clear the record
    // would show its Monday date and carry its link S-1 into the new slot.
    add_slot({mon, nine, "Dr. Lind", "", "", "S-1"});
    open();
    browse().press(hw::insert_button);
    ASSERT_TRUE(driver.has_window(hf::insert_title));
    auto f = driver.window(hf::insert_title);
    EXPECT_EQ(f.text(hf::date_entry), "") << "the record arrives cleared";
    EXPECT_EQ(f.selection(hf::lastname_list), 0);
    f.type(hf::date_entry, shown("@d2", tue));
    f.type(hf::day_entry, "Tue");
    f.type(hf::time_entry, "11:00AM");
    f.type(hf::resource_entry, "Dr. New");
    if (c.person_row != 0)
        f.pick(hf::lastname_list, c.person_row);
    f.pick(hf::reason_list, 1);
    f.press(hf::ok_button);
    EXPECT_FALSE(driver.has_window(hf::insert_title));
    const auto slots = all_slots();
    ASSERT_EQ(slots.size(), 2u);
    const Dates& s = slots[1];
    // The new slot is second in record order. Its date is stored as digits in a character field
    // and is turned back into a number for the comparison.
    EXPECT_EQ(std::atoi(str(s.date).c_str()), tue);
    EXPECT_EQ(s.time, eleven);
    EXPECT_EQ(str(s.day), "Tue");
    EXPECT_EQ(str(s.resourcename), "Dr. New");
    EXPECT_EQ(str(s.reason), "Checkup");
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

// The control and the text typed into it last, after the form has been given the same date, time
// and resource as an existing slot.
struct DuplicateCase {
    const char* name;
    int control;
    std::string typed;
};

class Duplicates : public History, public ::testing::WithParamInterface<DuplicateCase> {};

TEST_P(Duplicates, AreRefusedAndTheFormStaysOpenWithTheEntries) {
    const DuplicateCase& c = GetParam();
    add_slot({mon, nine, "Dr. Lind"});
    // Monday's slot is row 1 and this one, on Tuesday, is row 2. The form is opened on row 2 and
    // then moved to the date, time and resource of row 1, so that OK meets a key already in the
    // file.
    const std::int64_t other = add_slot({tue, ten, "Dr. Kay"});
    assign(dates_record().acctnum, "OLD");
    ASSERT_TRUE(dates_file().put());
    open();
    auto f = change(2);
    f.type(hf::date_entry, shown("@d2", mon));
    f.type(hf::day_entry, "Mon");
    f.type(hf::time_entry, "09:00AM");
    f.type(hf::resource_entry, "Dr. Lind");
    f.type(c.control, c.typed); // one field makes the difference
    f.type(hf::acctnum_entry, "NEW-1");
    f.press(hf::ok_button);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Duplicate Key Error");
    driver.answer(ui::buttons::ok);
    ASSERT_TRUE(driver.has_window("")) << "the form stays open";
    EXPECT_EQ(f.text(hf::acctnum_entry), "NEW-1") << "nothing typed is lost";
    EXPECT_EQ(f.text(hf::resource_entry), c.typed);
    EXPECT_EQ(str(stored(other)->resourcename), "Dr. Kay");
    EXPECT_EQ(str(stored(other)->acctnum), "OLD");
    // Put apart again, the same form writes.
    f.type(hf::time_entry, "03:00PM");
    f.press(hf::ok_button);
    EXPECT_FALSE(driver.has_window(""));
    EXPECT_EQ(stored(other)->time, fmt::time_from_hms(15, 0));
    EXPECT_EQ(str(stored(other)->acctnum), "NEW-1");
}

// "DR. LIND" differs from the stored name by letter case alone and is refused as well, so the slot
// key takes no account of case.
INSTANTIATE_TEST_SUITE_P(
    Slots, Duplicates,
    ::testing::Values(DuplicateCase{"SameInEveryField", hf::resource_entry, "Dr. Lind"},
                      DuplicateCase{"ResourceDiffersOnlyInCase", hf::resource_entry, "DR. LIND"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(History, DeleteAnsweredNoKeepsTheSlotAndYesRemovesIt) {
    add_slot({mon, nine, "Dr. Lind"});
    add_slot({mon, ten, "Dr. Lind", "Adams"});
    open();
    auto b = browse();
    // The button is answered with No and the Del key, further down, with Yes. Both ways lead to
    // the same confirmation, and the row numbers are unchanged after the first.
    b.pick(hw::list, 2);
    b.press(hw::delete_button);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Confirm Delete");
    EXPECT_EQ(driver.box()->text, "Are you sure you want to delete the highlighted record?");
    EXPECT_EQ(driver.box()->default_button, ui::buttons::yes);
    EXPECT_FALSE(driver.has_window("")) << "the form is never shown";
    driver.answer(ui::buttons::no);
    EXPECT_EQ(listed().size(), 2u);
    b.focus(hw::list);
    b.key(ui::keys::del);
    ASSERT_TRUE(driver.box());
    driver.answer(ui::buttons::yes);
    EXPECT_EQ(listed(), std::vector<std::string>{"Dr. Lind  09:00AM"});
    EXPECT_EQ(all_slots().size(), 1u);
}

// A slot another station changed or deleted since the list was read.
struct StaleCase {
    const char* name;
    int button;
    bool deleted;
    // The beginning of the message; whatever follows it in the box is not compared.
    const char* text;
};

class StaleRows : public History, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleRows, AreRefusedAndTheListReloads) {
    const StaleCase& c = GetParam();
    add_slot({mon, nine, "Dr. Lind"});
    const std::int64_t at = add_slot({mon, ten, "Dr. Lind"});
    open();
    auto b = browse();
    // The row is highlighted before the slot is altered, so the browse still holds the earlier
    // contents. The change below goes straight to the file, just as one from another station
    // would.
    b.pick(hw::list, 2);
    ASSERT_TRUE(dates_file().get_at(at));
    if (c.deleted) {
        ASSERT_TRUE(dates_file().erase());
    } else {
        assign(dates_record().lastname, "Other");
        ASSERT_TRUE(dates_file().put());
    }
    b.press(c.button);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, hw::stale_caption);
    // Finding the text at position 0 means that the message begins with it. The full message is
    // printed when the check fails.
    EXPECT_EQ(driver.box()->text.rfind(c.text, 0), 0u) << driver.box()->text;
    EXPECT_FALSE(driver.has_window(""));
    driver.answer(ui::buttons::ok);
    EXPECT_FALSE(driver.box()) << "no delete confirmation follows";
    // After the refusal the list has been read again: a deleted slot has left it, and a changed
    // one shows the name the other booking gave it.
    if (c.deleted) {
        EXPECT_EQ(listed(), std::vector<std::string>{"Dr. Lind  09:00AM"});
    } else {
        EXPECT_EQ(str(stored(at)->lastname), "Other") << "the other booking is kept";
        EXPECT_EQ(listed()[1], "Dr. Lind Other 10:00AM");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Slots, StaleRows,
    ::testing::Values(
        StaleCase{"ChangeOfAChangedSlot", hw::change_button, false, "This slot has been changed"},
        StaleCase{"DeleteOfAChangedSlot", hw::delete_button, false, "This slot has been changed"},
        StaleCase{"ChangeOfADeletedSlot", hw::change_button, true, "This slot has been deleted"},
        StaleCase{"DeleteOfADeletedSlot", hw::delete_button, true, "This slot has been deleted"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(History, ASlotChangedWhileTheFormIsOpenIsNotOverwritten) {
    const std::int64_t at = add_slot({mon, nine, "Dr. Lind"});
    open();
    auto f = change(1);
    f.type(hf::acctnum_entry, "MINE");
    // Alters the stored slot while the form is open on its earlier contents. OK has to notice the
    // difference and refuse, or "Other" would be overwritten; the stored account number stays
    // blank because no part of the form is written.
    dates_file().get_at(at);
    assign(dates_record().lastname, "Other");
    ASSERT_TRUE(dates_file().put());
    f.press(hf::ok_button);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Record Was Not Updated");
    driver.answer(ui::buttons::ok);
    EXPECT_EQ(str(stored(at)->lastname), "Other");
    EXPECT_EQ(str(stored(at)->acctnum), "");
    ASSERT_TRUE(driver.has_window(""));
    f.focus(hf::acctnum_entry);
    // The recall acts on the field with the focus, so the entry is focused first. The refused save
    // has kept the typed value for it.
    f.key(ui::keys::ctrl + ui::keys::apostrophe);
    EXPECT_EQ(f.text(hf::acctnum_entry), "MINE") << "what was typed can be recalled";
}

TEST_F(History, CtrlApostropheRecallsTheLastSavedSlotsField) {
    add_slot({mon, nine, "Dr. Lind"});
    add_slot({mon, ten, "Dr. Kay"});
    open();
    auto f = change(1);
    // Saving row 1 makes its fields the source of later recalls. That covers the account number
    // typed here and also the resource, which was not touched in the form.
    f.type(hf::acctnum_entry, "ACC-9");
    f.press(hf::ok_button);
    ASSERT_FALSE(driver.has_window(""));
    f = change(2);
    f.focus(hf::acctnum_entry);
    f.key(ui::keys::ctrl + ui::keys::apostrophe);
    EXPECT_EQ(f.text(hf::acctnum_entry), "ACC-9");
    f.focus(hf::resource_entry);
    f.key(ui::keys::ctrl + ui::keys::apostrophe);
    EXPECT_EQ(f.text(hf::resource_entry), "Dr. Lind");
    f.focus(hf::memo_box);
    f.key(ui::keys::ctrl + ui::keys::apostrophe);
    EXPECT_EQ(f.text(hf::memo_box), "") << "the memo keeps no history";
}

TEST_F(History, WhatARefusedOkHeldCanBeRecalledAfterCancel) {
    add_slot({mon, nine, "Dr. Lind"});
    add_slot({mon, ten, "Dr. Kay"});
    open();
    auto f = change(2);
    // Time and resource now match row 1, so OK is refused as a duplicate. The entries are kept for
    // recall all the same, and neither Cancel nor the No that follows discards them.
    f.type(hf::time_entry, "09:00AM");
    f.type(hf::resource_entry, "Dr. Lind");
    f.type(hf::acctnum_entry, "LOST-NOT");
    f.press(hf::ok_button);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Duplicate Key Error");
    driver.answer(ui::buttons::ok);
    f.press(hf::cancel_button);
    driver.answer(ui::buttons::no);
    ASSERT_FALSE(driver.has_window(""));
    f = change(2);
    // Row 2 is still Dr. Kay at 10:00 with a blank account number, since nothing was written. The
    // values recalled below therefore come from the refused form and not from the file.
    EXPECT_EQ(f.text(hf::acctnum_entry), "");
    f.focus(hf::acctnum_entry);
    f.key(ui::keys::ctrl + ui::keys::apostrophe);
    EXPECT_EQ(f.text(hf::acctnum_entry), "LOST-NOT");
    f.focus(hf::time_entry);
    f.key(ui::keys::ctrl + ui::keys::apostrophe);
    EXPECT_EQ(f.text(hf::time_entry), "09:00AM");
}

TEST_F(History, TheFramesToolbarDoesNothingInTheForm) {
    const std::int64_t at = add_slot({mon, nine, "Dr. Lind"});
    add_slot({mon, ten, "Dr. Kay"});
    open();
    auto f = change(1);
    EXPECT_EQ(f.rows(hf::lastname_list).at(0).at(0), "Adams");
    f.type(hf::acctnum_entry, "TYPED");
    // Posts the frame's toolbar buttons directly to the form and lets the driver handle each. A
    // form that answered them could leave its record or add one, so the checks look for the same
    // open form, the typed text and two stored slots.
    for (int button : {cl::toolbar_button::down, cl::toolbar_button::insert}) {
        ASSERT_TRUE(ui::post(f.handle(), ui::Event{ui::EventKind::accepted, button}));
        driver.run();
    }
    ASSERT_TRUE(driver.has_window("")) << "no form toolbar target";
    EXPECT_EQ(f.text(hf::acctnum_entry), "TYPED");
    EXPECT_EQ(str(stored(at)->acctnum), "");
    EXPECT_EQ(all_slots().size(), 2u);
}

TEST_F(History, RegisteredForTheGate) {
    // Clearing first means that the registered name can only come from the call below.
    shell::clear_procedures();
    booking::register_date_history();
    EXPECT_TRUE(shell::procedure_registered("DateHistory"));
    EXPECT_FALSE(shell::procedure_registered("Updateintdate1")) << "only the browse calls it";
    // The registry outlives the test and this fixture's TearDown does not clear it, so the test
    // does so itself.
    shell::clear_procedures();
}

} // namespace

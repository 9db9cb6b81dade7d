// The setups browse over real data files in a temporary working folder: what it lists, in
// which order, and the delete that takes a setup's slots with it.

#include "booking/browsesetup.h"
#include "booking/updatesetup.h"
#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/classlib/window_controller.h"
#include "platform/format/clock.h"
#include "platform/format/date.h"
#include "platform/format/time.h"
#include "platform/ui/testing/driver.h"
#include "shell/globals.h"
#include "shell/procedures.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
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
using namespace booking::setup_browse;
using Rows = std::vector<std::vector<std::string>>;

// Drives the setups browse and the setup form through a scripted driver and compares what the
// windows show with what the data files hold. The fixture brings up settings, data files and a
// fixed clock; helpers add records, open_browse starts the window, and the tests read rows, press
// buttons and scan the files again. Two derived fixtures post setups through the real form,
// because the link that ties a setup to its slots is made by posting. Records go in before the
// browse is opened, and a message box is answered before the next step. The day below fixes the
// clock that all expected dates count from.
const fmt::DaySerial today = fmt::date_from_mdy(1, 2, 2024); // a Tuesday

// Strips blanks at both ends, so that list cells compare by their content whatever padding they
// are shown with. A string of blanks alone comes back empty: the first loop uses it up and the
// second finds nothing left.
std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    while (!s.empty() && s.front() == ' ')
        s.erase(s.begin());
    return s;
}

// A standard time as hours:minutes on the 24-hour clock (0:00 for no time).
std::string hours_minutes(fmt::StandardTime t) {
    // A standard time counts hundredths of a second from 1 at midnight, so one is taken off before
    // dividing by the 360000 in an hour. For 9:30 the value is 3420001: 3420000 / 360000 gives 9,
    // and 3420000 / 6000 is 570, which leaves 30 after % 60. Without the subtraction the last
    // hundredth of the day, 8640000, would come out as hour 24.
    const int h = t > 0 ? (t - 1) / 360000 : 0;
    const int m = t > 0 ? (t - 1) / 6000 % 60 : 0;
    return std::to_string(h) + ":" + (m < 10 ? "0" : "") + std::to_string(m);
}

// Common ground for the browse tests. The add helpers open a data file, store one record and close
// it again, so the browse later opens the files itself. The globals, error reporter, settings and
// clock belong to the whole process, which is why TearDown has to put them back before the next
// test.
class SetupBrowse : public ::testing::Test {
public:
    void SetUp() override {
        ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "TESTPW", 1);
        shell::load_globals();
        // The error reporter is set up before datafilesinit receives it, and it and the settings
        // are both ready before their addresses go into the frame context.
        shell::AppErrors.set_up();
        shell::AppSettings.set_up("halvorin.ini");
        data::datafilesinit(shell::AppErrors);
        // The context takes a function rather than values, so the pending request, response and
        // VCR request are looked up at the moment a frame asks for them.
        cl::set_frame_context({[] {
                                   return cl::RequestRefs{shell::PendingRequest(),
                                                          shell::PendingResponse(),
                                                          shell::PendingVcrRequest()};
                               },
                               &shell::AppErrors, &shell::AppSettings});
        shell::assign(shell::OperatorRealName, "Pat Admin");
        // Freezes date and time together: the day decides which setups are still listed, and the
        // time goes into the link of a posted setup.
        fmt::set_fixed_clock(today, fmt::time_from_hms(14, 30));
    }
    void TearDown() override {
        // The driver goes first, while the files, settings and frame context that its windows work
        // with still exist. From here on the reference member driver refers to a destroyed object
        // and must not be used.
        driver_owner.reset();
        shell::clear_procedures();
        fmt::use_system_clock();
        cl::set_frame_context({});
        data::datafileskill();
        data::close_all_files();
        shell::AppSettings.shut_down();
        shell::AppErrors.shut_down();
        shell::load_globals();
        ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
    }

    // Stores a setup from 8:00AM to 5:00PM with both weekend flags on. Leaving out link and posted
    // gives a setup as it stands before posting. A failed assertion in here ends this helper but
    // not the test that called it.
    void add_setup(std::string_view resource, fmt::DaySerial from, fmt::DaySerial to,
                   std::string_view link = "", std::string_view posted = "") {
        ASSERT_EQ(data::SetupsRelations->open(), Level::benign);
        // The record buffer is shared, so it is cleared first; fields not assigned below would
        // otherwise keep what the previous record left in them.
        data::setups_file().clear_record();
        data::Setups& s = data::setups_record();
        data::assign(s.resourcename, resource);
        s.fromdate = from;
        s.todate = to;
        s.dailystarttime = fmt::time_from_hms(8, 0);
        s.dailyendtime = fmt::time_from_hms(17, 0);
        data::assign(s.eliminatesunday, "Y");
        data::assign(s.eliminatesaturday, "Y");
        data::assign(s.recordnumber, link);
        data::assign(s.postedtodatefile, posted);
        EXPECT_EQ(data::SetupsAccess->add(), Level::benign);
        data::SetupsRelations->close();
    }
    // Link and hold number are separate arguments because they tell an open slot from a booked
    // one: an open slot carries its setup's link, a booked one has that link moved to the hold
    // field.
    void add_slot(std::string_view resource, fmt::DaySerial date, fmt::StandardTime time,
                  std::string_view link, std::string_view last_name = "",
                  std::string_view hold = "") {
        ASSERT_EQ(data::DatesRelations->open(), Level::benign);
        data::dates_file().clear_record();
        data::Dates& d = data::dates_record();
        data::assign(d.resourcename, resource);
        // A slot keeps its date as digits in a character field, unlike the plain numbers of a
        // setup's dates, so it is written with assign_digits and read back with digits_value.
        data::assign_digits(d.date, date);
        d.time = time;
        data::assign(d.setuprecnumber, link);
        data::assign(d.lastname, last_name);
        data::assign(d.holdnumber, hold);
        EXPECT_EQ(data::DatesAccess->add(), Level::benign);
        data::DatesRelations->close();
    }
    void add_resource(std::string_view name) {
        ASSERT_EQ(data::ResourcesRelations->open(), Level::benign);
        data::resources_file().clear_record();
        data::assign(data::resources_record().name, name);
        EXPECT_EQ(data::ResourcesAccess->add(), Level::benign);
        data::ResourcesRelations->close();
    }
    void add_holiday(std::string_view name, fmt::DaySerial date) {
        ASSERT_EQ(data::HolidayRelations->open(), Level::benign);
        data::holiday_file().clear_record();
        data::assign(data::holiday_record().name, name);
        data::holiday_record().date = date;
        EXPECT_EQ(data::HolidayAccess->add(), Level::benign);
        data::HolidayRelations->close();
    }

    // Returns a copy of every record in the file, in record order. R has to be the record type of
    // the file behind access, since the cast from the raw record is not checked. The copies stay
    // valid after the scan has moved on and the file is closed.
    template <class R>
    std::vector<R> stored(cl::FileAccess* access) {
        std::vector<R> out;
        EXPECT_EQ(access->open(), Level::benign);
        access->file().scan({}, [&](const void* r, std::int64_t) {
            out.push_back(*static_cast<const R*>(r));
            return true;
        });
        access->close();
        return out;
    }
    // Resource|date|time|link|hold of every slot, in record order.
    std::vector<std::string> slots_text() {
        std::vector<std::string> out;
        for (const data::Dates& d : stored<data::Dates>(data::DatesAccess)) {
            // The date is written as days from today, so tomorrow's holiday marker without a time
            // reads "New Year Holiday|1|0:00|" and then its link. An open slot ends in a bare bar;
            // a booked one shows two bars together before its hold number.
            out.push_back(std::string(data::clipped(d.resourcename)) + "|" +
                          std::to_string(data::digits_value(d.date) - today) + "|" +
                          hours_minutes(d.time) + "|" +
                          std::string(data::clipped(d.setuprecnumber)) + "|" +
                          std::string(data::clipped(d.holdnumber)));
        }
        return out;
    }

    void open_browse() {
        // Closing the files is part of the driven procedure, so it happens when the browse returns
        // and not while its window is still in use. The run below comes back with the browse open,
        // and the tests go on from there.
        driver.start([] {
            booking::Browsesetup();
            data::close_all_files();
        });
        driver.run();
        ASSERT_TRUE(driver.has_window(title));
    }
    ui::testing::WindowProbe browse() { return driver.window(title); }
    // Resource, from and to date of each listed row.
    Rows listed() {
        Rows out;
        for (const auto& r : browse().rows(list))
            out.push_back({trimmed(r[0]), trimmed(r[1]), trimmed(r[2])});
        return out;
    }

    // Declared ahead of the driver, so the folder is created before it and removed after
    // everything else in the fixture has gone.
    classlib_test::WorkFolder folder;
    // Held by pointer so that TearDown can destroy the driver at a chosen moment instead of
    // waiting for the fixture's own destruction.
    std::unique_ptr<Driver> driver_owner = std::make_unique<Driver>();
    Driver& driver = *driver_owner;
};

// The setups are added out of order, so the order of the file cannot pass for the sorted one.
// Within Dr. Smith the to date decides first: the setup ending 1/02 comes before the two ending
// 1/22, and those two are then ordered by their from dates, 1/02 and 1/03.
TEST_F(SetupBrowse, ListsSetupsToTodayOrLaterByResourceThenToDateThenFromDate) {
    add_setup("Dr. Smith", today - 10, today - 1); // ended yesterday: not listed
    add_setup("dr. smith", today + 1, today + 20);
    add_setup("Dr. Smith", today, today + 20);
    add_setup("Dr. Smith", today - 10, today); // ends today: listed
    add_setup("Dr. Adams", today + 5, today + 30);
    open_browse();
    const Rows expected = {
        {"Dr. Adams", "1/07/2024", "2/01/2024"},
        {"Dr. Smith", "12/23/2023", "1/02/2024"},
        {"Dr. Smith", "1/02/2024", "1/22/2024"},
        {"dr. smith", "1/03/2024", "1/22/2024"},
    };
    EXPECT_EQ(listed(), expected);
    auto rows = browse().rows(list);
    ASSERT_EQ(rows.size(), 4u);
    // The weekday flags and the posted flag, after the two daily times.
    const std::vector<std::string> flags(rows[0].begin() + 5, rows[0].end());
    // Columns 5 to 11 are Sunday to Saturday and column 12 is the posted flag. The helper sets a Y
    // at each end of the week, which leaves five blank weekdays between them and a blank posted
    // flag at the end.
    EXPECT_EQ(flags, (std::vector<std::string>{"Y", "", "", "", "", "", "Y", ""}));
    EXPECT_EQ(trimmed(rows[0][3]), "8:00AM");
    EXPECT_EQ(trimmed(rows[0][4]), "5:00PM");
    EXPECT_EQ(browse().headers(list).front(), "Resource Name");
    EXPECT_EQ(browse().headers(list).back(), "Posted?");
    EXPECT_EQ(browse().focused(), find_entry);
}

// At its own size (it cannot be made larger) every column shows without scrolling, and the
// two texts over the weekday flags start where their first column does.
TEST_F(SetupBrowse, EveryColumnShowsAndTheDayTextsStandOverTheWeekdays) {
    add_setup("Dr. Smith", today, today + 20);
    open_browse();
    auto w = browse();
    ui::testing::PixelBox list_box, days_box, eliminated_box;
    for (const auto& shown : ui::testing::shown_controls(w)) {
        if (shown.control == list)
            list_box = shown.inner;
        if (shown.control == days_text)
            days_box = shown.box;
        if (shown.control == eliminated_text)
            eliminated_box = shown.box;
    }
    // Makes sure the loop found a visible list before its right edge is used as the limit for the
    // columns.
    ASSERT_GT(list_box.width, 0);
    const auto headers = w.headers(list);
    for (int column = 0; column < static_cast<int>(headers.size()); ++column) {
        const auto at = ui::testing::column_area(w, list, column);
        EXPECT_LE(at.x + at.width, list_box.x + list_box.width) << headers[column];
    }
    // Column 5 is Sunday, the first one after the resource, the two dates and the two times.
    const auto sunday = ui::testing::column_area(w, list, 5);
    EXPECT_NEAR(days_box.x, sunday.x, 1);
    EXPECT_NEAR(eliminated_box.x, sunday.x, 1);
}

// A few letters in the wrong case are enough: "dr. j" passes over Dr. Adams and stops at Dr.
// Jones, which is row 2 because rows count from 1.
TEST_F(SetupBrowse, TheFindEntryMovesToTheFirstSetupOfTheResourceTyped) {
    add_setup("Dr. Adams", today, today + 3);
    add_setup("Dr. Jones", today, today + 3);
    add_setup("Dr. Smith", today, today + 3);
    open_browse();
    browse().type(find_entry, "dr. j");
    EXPECT_EQ(browse().selection(list), 2);
}

TEST_F(SetupBrowse, ClosingSavesTheGeometryUnderItsName) {
    open_browse();
    browse().press(close_button);
    EXPECT_FALSE(driver.has_window(title));
    // A missing entry becomes an empty string, so geometry that was not saved shows up as a failed
    // comparison.
    EXPECT_EQ(shell::AppSettings.get("Browsesetup", "Maximize").value_or(""), "No");
}

// Posts a setup through the form, books one of its slots, and leaves a slot of another
// setup beside it.
class PostedSetup : public SetupBrowse {
public:
    // Ends with the browse open on the posted setup, its 9:30 slot booked and its link kept in the
    // link member. The order matters: the resource and the holiday have to be on file before the
    // form is used.
    void post_and_book() {
        add_resource("Dr. Smith");
        add_holiday("New Year Holiday", today + 1);
        // Same day and time as one of the slots about to be posted, but with another link, so a
        // delete that went by time would take it as well.
        add_slot("Dr. Other", today, fmt::time_from_hms(8, 0), "OTHER-LINK");
        open_browse();
        browse().press(insert_button);
        auto f = driver.window(booking::setup_form::insert_title);
        using namespace booking::setup_form;
        f.type(resource_combo, "Dr. Smith");
        f.type(from_entry, "01/02/2024");
        f.type(to_entry, "01/03/2024");
        f.type(start_entry, "8:00AM");
        f.type(end_entry, "10:30AM");
        // From 8:00 in steps of 1:30 the starts are 8:00 and 9:30; the next one, 11:00, lies past
        // the 10:30 end. Lunch falls between the two and gets a marker at 9:00, which makes three
        // records for the first day.
        f.type(interval_entry, "01:30");
        f.type(lunch_start_entry, "9:00AM");
        f.type(lunch_end_entry, "9:30AM");
        f.press(post_box);
        // Ticking the post box brings up a question, and it has to be answered before OK can be
        // pressed on the form.
        ASSERT_TRUE(driver.box());
        driver.answer(ui::buttons::yes);
        f.press(ok_button);
        ASSERT_FALSE(driver.has_window(insert_title));
        auto setups = stored<data::Setups>(data::SetupsAccess);
        ASSERT_EQ(setups.size(), 1u);
        // The link is made during posting, so it is read back from the stored setup and then used
        // to build the expected slots.
        link = std::string(data::clipped(setups[0].recordnumber));
        // Today: 08:00, the lunch marker at 09:00, 09:30; tomorrow a holiday.
        const std::vector<std::string> posted = {
            "Dr. Other|0|8:00|OTHER-LINK|",          "Dr. Smith|0|8:00|" + link + "|",
            "LUNCH:Dr. Smith|0|9:00|" + link + "|",  "Dr. Smith|0|9:30|" + link + "|",
            "New Year Holiday|1|0:00|" + link + "|",
        };
        ASSERT_EQ(slots_text(), posted);
        // Booking moves the slot's link into its hold field.
        ASSERT_EQ(data::DatesAccess->open(), Level::benign);
        bool booked = false;
        data::dates_file().scan({}, [&](const void* r, std::int64_t at) {
            const auto* d = static_cast<const data::Dates*>(r);
            // The whole resource name is compared, which leaves out the marker "LUNCH:Dr. Smith";
            // the time then picks the 9:30 slot from the two real ones.
            if (!booked && data::clipped(d->resourcename) == "Dr. Smith" &&
                d->time == fmt::time_from_hms(9, 30)) {
                // Reading the record by position makes it the current one in the shared buffer,
                // which the put further down writes back. Returning false then ends the scan.
                booked = data::dates_file().get_at(at).ok();
                return false;
            }
            return true;
        });
        ASSERT_TRUE(booked);
        data::Dates& d = data::dates_record();
        data::assign(d.lastname, "Booked");
        data::assign(d.holdnumber, link);
        data::blank(d.setuprecnumber);
        data::assign(d.booked, "Y");
        ASSERT_EQ(data::DatesAccess->put(), Level::benign);
        data::DatesAccess->close();
    }
    // Goes as far as the confirmation for the first row and leaves the box open, so that each test
    // gives its own answer.
    void press_delete() {
        browse().pick(list, 1);
        browse().press(delete_button);
        ASSERT_TRUE(driver.box());
        const ui::testing::BoxInfo box = *driver.box();
        EXPECT_EQ(box.caption, "Confirm Delete");
        EXPECT_EQ(box.text, "Are you sure you want to delete the highlighted record?");
        EXPECT_EQ(box.icon, ui::Icon::question);
        EXPECT_EQ(box.buttons, ui::buttons::yes | ui::buttons::no);
        EXPECT_EQ(box.default_button, ui::buttons::yes);
        // The form itself never shows.
        EXPECT_FALSE(driver.has_window(booking::setup_form::title));
        EXPECT_FALSE(driver.has_window(booking::setup_form::change_title));
    }
    std::string link;
};

// The setup's link is found on the 8:00 slot, the lunch marker and the holiday marker, and those
// three go. The booked 9:30 slot has the link in its hold field instead, and Dr. Other's slot has
// a different link, so both stay.
TEST_F(PostedSetup, DeletingRemovesItsOpenAndMarkerSlotsAndKeepsTheBookedOnes) {
    post_and_book();
    press_delete();
    driver.answer(ui::buttons::yes);
    EXPECT_FALSE(driver.box());
    EXPECT_TRUE(stored<data::Setups>(data::SetupsAccess).empty());
    const std::vector<std::string> left = {
        "Dr. Other|0|8:00|OTHER-LINK|",
        "Dr. Smith|0|9:30||" + link,
    };
    EXPECT_EQ(slots_text(), left);
    EXPECT_TRUE(browse().rows(list).empty());
}

TEST_F(PostedSetup, AnsweringNoDeletesNothing) {
    post_and_book();
    const auto before = slots_text();
    press_delete();
    driver.answer(ui::buttons::no);
    EXPECT_EQ(stored<data::Setups>(data::SetupsAccess).size(), 1u);
    EXPECT_EQ(slots_text(), before);
    EXPECT_EQ(browse().rows(list).size(), 1u);
    driver.screenshot("setups-browse");
}

// Neither the setup nor the two slots carry a setup link. A delete that simply looked for slots
// with an equal link would match both of them, so a setup without a link must leave the slots
// alone.
TEST_F(SetupBrowse, DeletingAnUnpostedSetupDeletesNoSlot) {
    add_setup("Dr. Smith", today, today + 3);
    add_slot("Dr. Smith", today, fmt::time_from_hms(8, 0), "", "Booked", "SOMELINK");
    add_slot("Dr. Smith", today, fmt::time_from_hms(9, 0), "");
    open_browse();
    browse().pick(list, 1);
    browse().press(delete_button);
    ASSERT_TRUE(driver.box());
    driver.answer(ui::buttons::yes);
    EXPECT_TRUE(stored<data::Setups>(data::SetupsAccess).empty());
    EXPECT_EQ(slots_text().size(), 2u);
}

// Two setups posted one after the other through the browse, the first one listed and
// highlighted when the second is inserted.
class TwoPostings : public SetupBrowse, public ::testing::WithParamInterface<const char*> {
public:
    // Posts 8:00AM to 9:30AM in steps of an hour over two days. The starts are 8:00 and 9:00,
    // since 10:00 is past the end, so each call adds four slots. Callers pass a different time for
    // each setup so that the links differ.
    void post(std::string_view resource, fmt::StandardTime clock) {
        using namespace booking::setup_form;
        fmt::set_fixed_clock(today, clock); // the link is made from the clock
        browse().press(insert_button);
        auto f = driver.window(insert_title);
        f.type(resource_combo, resource);
        f.type(from_entry, "01/02/2024");
        f.type(to_entry, "01/03/2024");
        f.type(start_entry, "8:00AM");
        f.type(end_entry, "9:30AM");
        f.type(interval_entry, "01:00");
        f.press(post_box);
        ASSERT_TRUE(driver.box());
        driver.answer(ui::buttons::yes);
        f.press(ok_button);
        // No further box may follow OK, neither an error nor a question, and the form has to be
        // closed by then.
        EXPECT_FALSE(driver.box());
        EXPECT_FALSE(f.is_open());
    }
    // Resource -> link of every stored setup; each resource once.
    std::map<std::string, std::string> setups_by_resource() {
        std::map<std::string, std::string> out;
        for (const data::Setups& s : stored<data::Setups>(data::SetupsAccess)) {
            EXPECT_EQ(data::clipped(s.postedtodatefile), "Y");
            // emplace leaves an existing entry alone and returns false, which reveals a setup
            // stored twice; the finished map would hide it.
            const bool first =
                out.emplace(data::clipped(s.resourcename), data::clipped(s.recordnumber)).second;
            EXPECT_TRUE(first) << "stored twice: " << data::clipped(s.resourcename);
        }
        return out;
    }
    // Resource|link of every slot, in record order (lunch and holiday markers aside, the
    // resource is the setup's).
    std::vector<std::string> slot_links() {
        std::vector<std::string> out;
        for (const data::Dates& d : stored<data::Dates>(data::DatesAccess)) {
            out.push_back(std::string(data::clipped(d.resourcename)) + "|" +
                          std::string(data::clipped(d.setuprecnumber)));
        }
        return out;
    }
};

// The second setup is posted while the first is highlighted, which is where a mix-up of records
// would show: as a missing or repeated setup, a shared link or slots under the wrong resource. The
// delete is then tried on either of the two.
TEST_P(TwoPostings, AreStoredOnceEachWithItsOwnSlotsAndADeleteTakesOnlyItsOwn) {
    add_resource("Dr. Smith");
    add_resource("Dr. Jones");
    open_browse();
    post("Dr. Smith", fmt::time_from_hms(14, 30));
    ASSERT_EQ(browse().rows(list).size(), 1u);
    post("Dr. Jones", fmt::time_from_hms(14, 31));
    const auto setups = setups_by_resource();
    ASSERT_EQ(setups.size(), 2u);
    const std::string smith = setups.at("Dr. Smith"), jones = setups.at("Dr. Jones");
    ASSERT_FALSE(smith.empty());
    ASSERT_NE(smith, jones);
    // 08:00 and 09:00 on two days, for each setup.
    const std::vector<std::string> both = {
        "Dr. Smith|" + smith, "Dr. Smith|" + smith, "Dr. Smith|" + smith, "Dr. Smith|" + smith,
        "Dr. Jones|" + jones, "Dr. Jones|" + jones, "Dr. Jones|" + jones, "Dr. Jones|" + jones,
    };
    ASSERT_EQ(slot_links(), both);

    const std::string deleted = GetParam();
    const Rows listed_now = listed(); // by resource: Dr. Jones, then Dr. Smith
    ASSERT_EQ(listed_now.size(), 2u);
    // The row is taken from what the list shows, counted from 1, so the pick follows the resource
    // being deleted.
    browse().pick(list, listed_now[0][0] == deleted ? 1 : 2);
    browse().press(delete_button);
    ASSERT_TRUE(driver.box());
    driver.answer(ui::buttons::yes);
    const std::string kept = deleted == "Dr. Smith" ? "Dr. Jones" : "Dr. Smith";
    EXPECT_EQ(setups_by_resource(), (std::map<std::string, std::string>{{kept, setups.at(kept)}}));
    std::vector<std::string> left;
    for (const std::string& slot : both) {
        // A search that may start only at position 0 is a test for a prefix. The kept resource's
        // four slots remain, in their old order.
        if (slot.rfind(kept, 0) == 0) {
            left.push_back(slot);
        }
    }
    EXPECT_EQ(slot_links(), left);
}

INSTANTIATE_TEST_SUITE_P(DeletingEither, TwoPostings, ::testing::Values("Dr. Smith", "Dr. Jones"),
                         [](const auto& info) {
                             // Drops the leading "Dr. " because test names in GoogleTest may not
                             // contain dots or blanks.
                             return std::string(info.param).substr(4); // "Smith", "Jones"
                         });

TEST_F(SetupBrowse, TheRegistrationStartsTheBrowseByName) {
    // With the registry emptied first, the name can be found afterwards only if the registration
    // below put it there.
    shell::clear_procedures();
    booking::register_setup_procedures();
    EXPECT_TRUE(shell::procedure_registered("Browsesetup"));
    driver.start([] {
        shell::run_procedure("Browsesetup");
        data::close_all_files();
    });
    driver.run();
    EXPECT_TRUE(driver.has_window(title));
}

} // namespace

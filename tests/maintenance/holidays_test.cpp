// The holidays browse, its form and the holiday listing over real data files in a temporary
// working folder, driven through their windows as an operator would.

#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "maintenance/holiday_listing.h"
#include "maintenance/holidays.h"
#include "platform/classlib/preview_window.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/classlib/report_controller.h"
#include "platform/classlib/window_controller.h"
#include "platform/format/date.h"
#include "platform/report/render.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/testing/driver.h"
#include "shell/globals.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace halvorin;
namespace cl = platform::classlib;
namespace fmt = platform::format;
namespace rp = platform::report;
namespace ui = platform::ui;
using cl::Level;
using ui::testing::Driver;
using Names = std::vector<std::string>;
namespace hb = maintenance::holidays_browse;
namespace hf = maintenance::holidays_form;

// Cuts blanks at both ends and leaves those inside, so " 9/06/2027" becomes "9/06/2027". A text of
// blanks only is used up by the first loop; the empty() test in the second then keeps front() from
// being called on nothing.
std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    while (!s.empty() && s.front() == ' ')
        s.erase(s.begin());
    return s;
}

// Stands in for the program's start and end around the holiday windows: SetUp() connects errors,
// settings, data files and the listing observer, and TearDown() takes them apart. Tests store
// records with add_holiday(), work the windows through driver, and compare stored() (the file)
// with listed() (the screen). The members are public because the case table further down calls
// entry() from outside the class. The timers are declared ahead of the driver, so they exist
// before it and outlast it.
class Holidays : public ::testing::Test {
public:
    // Only tick() moves the listing on: a loaded machine must not finish it inside run().
    platform::ui::testing::ManualTimers timers;
    void SetUp() override {
        shell::load_globals();
        // The error object comes before datafilesinit(), which is given it, and both it and the
        // settings come before the frame context, which keeps their addresses.
        shell::AppErrors.set_up();
        shell::AppSettings.set_up("halvorin.ini");
        data::datafilesinit(shell::AppErrors);
        // The requests are passed as a function, so they are looked up at each call and not once
        // here. The two addresses are held until TearDown() sets an empty context.
        cl::set_frame_context({[] {
                                   return cl::RequestRefs{shell::PendingRequest(),
                                                          shell::PendingResponse(),
                                                          shell::PendingVcrRequest()};
                               },
                               &shell::AppErrors, &shell::AppSettings});
        // Keeps a copy of each document the listing hands over, so a test can examine the pages
        // after the preview has closed. The lambda holds this, so it has to be removed before the
        // fixture ends.
        maintenance::set_holiday_listing_observer(
            [this](const rp::Document& d) { documents.push_back(d); });
    }
    void TearDown() override {
        // The driver goes first, while the files, settings and errors its windows may use are
        // still there. The observer and frame context follow, because they point into this fixture
        // and the shell objects, and only then are the files and those objects shut down. The
        // driver reference must not be used after this line.
        driver_owner.reset();
        maintenance::set_holiday_listing_observer({});
        cl::set_frame_context({});
        data::datafileskill();
        data::close_all_files();
        shell::AppSettings.shut_down();
        shell::AppErrors.shut_down();
        shell::load_globals();
    }

    // Writes a record straight to the file, without the form. It returns void because ASSERT_EQ
    // needs that; a failed open leaves only this function, and the calling test goes on. A date of
    // 0 stores an undated holiday.
    static void add_holiday(std::string_view name, fmt::DaySerial date) {
        ASSERT_EQ(data::HolidayRelations->open(), Level::benign);
        // Clears the shared record buffer first, so nothing from the record handled before it ends
        // up in the new one.
        data::holiday_file().clear_record();
        data::assign(data::holiday_record().name, name);
        data::holiday_record().date = date;
        // EXPECT and not ASSERT, so that close() below runs even when the add fails.
        EXPECT_EQ(data::HolidayAccess->add(), Level::benign);
        data::HolidayRelations->close();
    }

    // Every holiday in record order, "name|date serial".
    static Names stored() {
        // Reads the file itself, so it also finds undated holidays, which the browse leaves out:
        // one stored without a date comes back as "Someday|0".
        Names out;
        EXPECT_EQ(data::HolidayAccess->open(), Level::benign);
        data::holiday_file().scan({}, [&](const void* r, std::int64_t) {
            const auto& h = *static_cast<const data::Holiday*>(r);
            out.push_back(std::string(data::clipped(h.name)) + "|" + std::to_string(h.date));
            return true;
        });
        data::HolidayAccess->close();
        return out;
    }

    // Builds the same text stored() gives, so the two compare directly. The name must be given as
    // the file holds it, already cut to the length of the entry.
    static std::string entry(std::string_view name, int m, int d, int y) {
        return std::string(name) + "|" + std::to_string(fmt::date_from_mdy(m, d, y));
    }

    // Starts the browse as a thread of its own and runs the driver until its window can be worked.
    // A test may call it again after closing the first browse, to get one on another thread.
    ui::testing::WindowProbe open_browse() {
        driver.start([] { maintenance::brwholiday(); }, 25000);
        driver.run();
        return driver.window(hb::title);
    }

    // The list's rows as "name|date" with the name's blanks cut.
    static Names listed(ui::testing::WindowProbe& b) {
        // The date stays as the list shows it, with a blank before a month of one digit: "New
        // Year| 1/01/2027" but "|12/25/2027" for a holiday without a name.
        Names out;
        for (const auto& row : b.rows(hb::list))
            out.push_back(trimmed(row.at(0)) + "|" + row.at(1));
        return out;
    }

    // Moves the listing on by hand until the progress window has gone, a box asks something or the
    // preview is up. The limit of 10000 ticks ends the loop if none of these happens, and the
    // caller's next check then fails instead of the run hanging.
    void tick_to_end() {
        for (int i = 0; i < 10000 && driver.has_window("Progress...") && !driver.box() &&
                        !driver.has_window(cl::preview_title);
             ++i) {
            driver.tick();
        }
    }

    classlib_test::WorkFolder folder;
    // Owned by pointer so that TearDown() can end the driver at a chosen moment. The reference
    // below is only a shorter name for it and must stay declared after it, since members are
    // initialised in order of declaration.
    std::unique_ptr<Driver> driver_owner = std::make_unique<Driver>();
    Driver& driver = *driver_owner;
    std::vector<rp::Document> documents;
};

// Defined first so that it runs first, before any form of this program has saved a holiday.
TEST_F(Holidays, DittoRecallsBlanksInAFreshRunThenTheLastSavedHolidayOnAnyThread) {
    auto b = open_browse();
    b.press(hb::insert_button);
    ASSERT_TRUE(driver.has_window(hf::insert_title));
    auto f = driver.window(hf::insert_title);
    EXPECT_EQ(f.focused(), hf::name_entry);
    // Something is typed first, so the empty text afterwards shows that the recall replaced it
    // with a blank and did not simply do nothing.
    f.key(ui::keys::letter('X'));
    f.key(ui::keys::ctrl + ui::keys::apostrophe);
    EXPECT_EQ(f.text(hf::name_entry), "");
    f.type(hf::date_entry, "01/02/2027");
    // type() leaves the entry when it is done, so the focus has to be put back before the recall
    // key can act on the date.
    f.focus(hf::date_entry);
    f.key(ui::keys::ctrl + ui::keys::apostrophe);
    EXPECT_EQ(trimmed(f.text(hf::date_entry)), "");
    EXPECT_EQ(f.tip(hf::date_entry), "Date of holiday");
    driver.screenshot("holidays-form");
    f.type(hf::name_entry, "Founders Day");
    f.type(hf::date_entry, "03/09/2027");
    f.press(hf::ok_button);
    EXPECT_FALSE(driver.has_window(hf::insert_title));
    b.press(hb::close_button);

    // Another browse on another thread: the next holiday recalls the saved one's fields.
    auto other = open_browse();
    other.press(hb::insert_button);
    auto g = driver.window(hf::insert_title);
    // The form still opens empty after a save; the saved values come only when the recall key is
    // pressed.
    EXPECT_EQ(g.text(hf::name_entry), "");
    g.key(ui::keys::ctrl + ui::keys::apostrophe);
    EXPECT_EQ(g.text(hf::name_entry), "Founders Day");
    g.focus(hf::date_entry);
    g.key(ui::keys::ctrl + ui::keys::apostrophe);
    EXPECT_EQ(g.text(hf::date_entry), " 3/09/2027");
    // Only the name is typed here. The date was filled by the recall alone, and the list below
    // shows that it was stored like a typed one.
    g.type(hf::name_entry, "Founders Day Seen");
    g.press(hf::ok_button);
    EXPECT_EQ(listed(other), (Names{"Founders Day| 3/09/2027", "Founders Day Seen| 3/09/2027"}));
    other.press(hb::close_button);
    EXPECT_FALSE(driver.has_window(hb::title));
}

// --- inserting: the form takes the name and date as typed --------------------------------

struct InsertCase {
    // Also the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores only.
    const char* label;
    // Holidays stored before the browse opens, in this order.
    std::vector<std::pair<std::string, fmt::DaySerial>> before;
    const char* name;
    const char* date;
    std::string stored; // the new record, "name|serial"
    Names listed;       // the browse afterwards, in date order
    int highlighted;    // the new record's row, the list loaded around it (0: not listed)
    friend void PrintTo(const InsertCase& c, std::ostream* os) { *os << c.label; }
};

// Joins the fixture with the table below; each case gets its own fixture, and so its own folder
// and data files.
class Insert : public Holidays, public ::testing::WithParamInterface<InsertCase> {};

TEST_P(Insert, StoresWhatWasTypedAndListsByTheDateKey) {
    const InsertCase& c = GetParam();
    // Stored before the browse opens, so they are in the file when its list is first filled.
    for (const auto& [name, date] : c.before)
        add_holiday(name, date);
    auto b = open_browse();
    b.press(hb::insert_button);
    ASSERT_TRUE(driver.has_window(hf::insert_title));
    auto f = driver.window(hf::insert_title);
    f.type(hf::name_entry, c.name);
    f.type(hf::date_entry, c.date);
    f.press(hf::ok_button);
    // The message is put together only when the check fails, which is when there is a box; on
    // success box() is not dereferenced.
    EXPECT_FALSE(driver.box()) << driver.box()->text;
    EXPECT_FALSE(driver.has_window(hf::insert_title));
    const Names records = stored();
    // ASSERT, because back() below needs at least one record; the sizes being equal guarantees it.
    ASSERT_EQ(records.size(), c.before.size() + 1);
    // stored() follows the order of adding, so the new record is last whatever its date.
    EXPECT_EQ(records.back(), c.stored);
    EXPECT_EQ(listed(b), c.listed);
    if (c.highlighted != 0) {
        EXPECT_EQ(b.selection(hb::list), c.highlighted);
    }
    b.press(hb::close_button);
}

// The list and the file differ in order, which is why a case states both. In "PastDate" the new
// record is the second in the file, but its 1990 date puts it in row 1 of the list, ahead of the
// one from 2027.
INSTANTIATE_TEST_SUITE_P(
    Table, Insert,
    ::testing::Values(InsertCase{"SameDateTwice",
                                 {{"New Year", fmt::date_from_mdy(1, 1, 2027)}},
                                 "Bank Holiday",
                                 "01/01/2027",
                                 Holidays::entry("Bank Holiday", 1, 1, 2027),
                                 {"New Year| 1/01/2027", "Bank Holiday| 1/01/2027"},
                                 2},
                      // The date zero is left out of the key the browse lists by.
                      InsertCase{"BlankDate",
                                 {{"New Year", fmt::date_from_mdy(1, 1, 2027)}},
                                 "Someday",
                                 "",
                                 "Someday|0",
                                 {"New Year| 1/01/2027"},
                                 0},
                      InsertCase{"PastDate",
                                 {{"New Year", fmt::date_from_mdy(1, 1, 2027)}},
                                 "Old Holiday",
                                 "07/04/1990",
                                 Holidays::entry("Old Holiday", 7, 4, 1990),
                                 {"Old Holiday| 7/04/1990", "New Year| 1/01/2027"},
                                 1},
                      // The entry holds 20 characters; the rest cannot be typed.
                      InsertCase{"NameLongerThanTwenty",
                                 {},
                                 "Midsummer Eve Celebration",
                                 "06/24/2027",
                                 Holidays::entry("Midsummer Eve Celebr", 6, 24, 2027),
                                 {"Midsummer Eve Celebr| 6/24/2027"},
                                 1},
                      InsertCase{"BlankName",
                                 {},
                                 "",
                                 "12/25/2027",
                                 Holidays::entry("", 12, 25, 2027),
                                 {"|12/25/2027"},
                                 1}),
    [](const auto& info) { return std::string(info.param.label); });

// --- change and delete ---------------------------------------------------------------------

TEST_F(Holidays, ChangeWritesTheHighlightedHolidayBack) {
    // Added against date order: first in the file, second in the list. Row 2 picked below is
    // therefore this record, and a mix-up of the two orders would open the other one.
    add_holiday("Labor Day", fmt::date_from_mdy(9, 6, 2027));
    add_holiday("New Year", fmt::date_from_mdy(1, 1, 2027));
    auto b = open_browse();
    b.pick(hb::list, 2);
    b.press(hb::change_button);
    ASSERT_TRUE(driver.has_window(hf::change_title));
    auto f = driver.window(hf::change_title);
    EXPECT_EQ(f.text(hf::name_entry), "Labor Day");
    EXPECT_EQ(f.text(hf::date_entry), " 9/06/2027");
    f.type(hf::date_entry, "09/05/2027");
    f.press(hf::ok_button);
    EXPECT_FALSE(driver.has_window(hf::change_title));
    // The changed holiday is still the first record, so the form wrote over it and did not delete
    // it and add a new one. Its new date is still after January 1, so the list keeps its order
    // too.
    EXPECT_EQ(stored(), (Names{entry("Labor Day", 9, 5, 2027), entry("New Year", 1, 1, 2027)}));
    EXPECT_EQ(listed(b), (Names{"New Year| 1/01/2027", "Labor Day| 9/05/2027"}));
    b.press(hb::close_button);
    // Both windows keep their place under their own names.
    for (const char* section : {"brwholiday", "UpdateHoliday"})
        EXPECT_TRUE(shell::AppSettings.get(section, "XPos").has_value()) << section;
}

TEST_F(Holidays, DeleteAsksWithoutTheFormAndLeavesGeneratedSlotsAlone) {
    // Serials count days, so day + 1 is December 26.
    const fmt::DaySerial day = fmt::date_from_mdy(12, 25, 2026);
    add_holiday("Christmas", day);
    add_holiday("Boxing Day", day + 1);
    // The marker slot the generator wrote for the holiday.
    platform::db::File& slot_file = data::dates_file();
    ASSERT_TRUE(slot_file.create());
    ASSERT_TRUE(slot_file.open());
    slot_file.clear_record();
    auto& marker = slot_file.record_as<data::Dates>();
    data::assign(marker.resourcename, "Dr. Alvarez");
    data::assign_digits(marker.date, day);
    data::assign(marker.holiday, "Y");
    data::assign(marker.lastname, "Christmas");
    ASSERT_TRUE(slot_file.add());
    // Closed again before the browse starts; the test opens it once more at the end to look at the
    // marker.
    ASSERT_TRUE(slot_file.close());

    auto b = open_browse();
    b.pick(hb::list, 1);
    b.press(hb::delete_button);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Confirm Delete");
    EXPECT_EQ(driver.box()->text, "Are you sure you want to delete the highlighted record?");
    // The one title is the browse: the question box does not count as a window here, and an opened
    // form would make it two.
    EXPECT_EQ(driver.titles().size(), 1u) << "no form opened for the delete";
    driver.answer(ui::buttons::no);
    EXPECT_EQ(stored().size(), 2u);

    // Not picked again: after No the highlight must still be on the same holiday, and the checks
    // below show that this is the one deleted.
    b.press(hb::delete_button);
    driver.answer(ui::buttons::yes);
    EXPECT_EQ(stored(), Names{entry("Boxing Day", 12, 26, 2026)});
    EXPECT_EQ(listed(b), Names{"Boxing Day|12/26/2026"});
    b.press(hb::close_button);

    // Read after the browse has closed, so whatever the delete did to other files has been done by
    // now.
    ASSERT_TRUE(slot_file.open());
    Names markers;
    slot_file.scan({}, [&](const void* r, std::int64_t) {
        const auto& s = *static_cast<const data::Dates*>(r);
        markers.push_back(std::string(data::clipped(s.lastname)) + "|" +
                          std::string(data::clipped(s.holiday)));
        return true;
    });
    ASSERT_TRUE(slot_file.close());
    // The slot still carries the name and the holiday mark, although the holiday itself is gone.
    EXPECT_EQ(markers, Names{"Christmas|Y"});
}

TEST_F(Holidays, AnUnreadableDateKeepsTheFormOpenOnTheDate) {
    auto b = open_browse();
    b.press(hb::insert_button);
    auto f = driver.window(hf::insert_title);
    f.type(hf::name_entry, "Typo");
    // Counted from here, so beeps from opening the windows do not matter.
    const int beeps = driver.beeps();
    f.type(hf::date_entry, "13/45/2027");
    EXPECT_EQ(driver.beeps(), beeps + 1) << "a refused entry sounds";
    ASSERT_TRUE(driver.box()) << "leaving the entry says why it was refused";
    EXPECT_EQ(driver.box()->caption, "Invalid Entry");
    EXPECT_NE(driver.box()->text.find("13/45/2027"), std::string::npos) << driver.box()->text;
    driver.answer(ui::buttons::ok);
    // OK checks the same text again. It is refused a second time, with the second beep, but
    // without another box, and the form stays open.
    f.press(hf::ok_button);
    EXPECT_FALSE(driver.box()) << "told once for the same text";
    EXPECT_EQ(driver.beeps(), beeps + 2) << "but it sounds again";
    ASSERT_TRUE(driver.has_window(hf::insert_title));
    EXPECT_EQ(f.focused(), hf::date_entry);
    EXPECT_EQ(f.text(hf::date_entry), "13/45/2027") << "what was typed stays to be put right";
    EXPECT_EQ(f.text(hf::name_entry), "Typo");
    // Neither refusal wrote anything, not even the valid name.
    EXPECT_TRUE(stored().empty());
    // Typing over the refused text is enough to recover: the form then takes the date, stores one
    // record and closes.
    f.type(hf::date_entry, "01/15/2027");
    f.press(hf::ok_button);
    EXPECT_FALSE(driver.has_window(hf::insert_title));
    EXPECT_EQ(stored(), Names{entry("Typo", 1, 15, 2027)});
    b.press(hb::close_button);
}

TEST_F(Holidays, CancelStoresNothing) {
    auto b = open_browse();
    b.press(hb::insert_button);
    auto f = driver.window(hf::insert_title);
    f.type(hf::name_entry, "Nothing");
    f.press(hf::cancel_button);
    // The test holds whether or not the form asks about the unsaved name; if it does, No is the
    // answer that must store nothing.
    if (driver.box())
        driver.answer(ui::buttons::no); // do not save
    EXPECT_FALSE(driver.has_window(hf::insert_title));
    EXPECT_TRUE(stored().empty());
    EXPECT_TRUE(b.rows(hb::list).empty());
    b.press(hb::close_button);
}

// --- the listing ---------------------------------------------------------------------------

// Texts of the detail band's items at band x, by page, in print order.
Names detail_column(const rp::Document& doc, int band_x) {
    // band_x counts from the left edge of the band, which lies at 1000 on the page: column 50 is
    // found at 1050 and column 3050 at 4050. The limits on y leave out the column headings at 1310
    // and the page number at 9030, and lines and boxes are skipped because only texts are wanted.
    Names out;
    for (const rp::Page& page : doc.pages) {
        std::vector<std::pair<int, std::string>> found;
        for (const rp::PageItem& item : page.items) {
            if (item.rect.x == 1000 + band_x && item.rect.y >= 1540 && item.rect.y < 9000 &&
                item.kind != rp::ItemKind::Line && item.kind != rp::ItemKind::Box)
                found.emplace_back(item.rect.y, item.text);
        }
        // Puts a page's items in order from top to bottom, whatever order the page holds them in.
        // Sorting page by page keeps the pages themselves in sequence.
        std::sort(found.begin(), found.end());
        for (auto& f : found)
            out.push_back(trimmed(f.second));
    }
    return out;
}

std::string text_at(const rp::Page& page, int x, int y) {
    for (const rp::PageItem& item : page.items)
        if (item.rect.x == x && item.rect.y == y)
            return item.text;
    return "<none>";
}

TEST_F(Holidays, TheListingPrintsEveryDatedHolidayInDateOrderWhateverTheListShows) {
    // Stored out of date order, with one undated and two on the same day, so neither the order of
    // the file nor a count of all records gives the expected result.
    add_holiday("Thanksgiving", fmt::date_from_mdy(11, 25, 2027));
    add_holiday("New Year", fmt::date_from_mdy(1, 1, 2027));
    add_holiday("Undated", 0);
    add_holiday("Bank Holiday", fmt::date_from_mdy(1, 1, 2027));
    add_holiday("Independence Day", fmt::date_from_mdy(7, 4, 2027));
    add_holiday("Old Holiday", fmt::date_from_mdy(7, 4, 1990));
    auto b = open_browse();
    // Moves the highlight into the middle of the list; the listing must still begin with the
    // earliest holiday and not with this row.
    b.pick(hb::list, 3);
    driver.screenshot("holidays-browse");
    b.press(hb::print_button);
    tick_to_end();
    ASSERT_TRUE(driver.has_window(cl::preview_title));
    driver.screenshot("holidays-preview");
    driver.window(cl::preview_title).press(cl::preview::close);
    EXPECT_FALSE(driver.has_window(cl::preview_title));
    EXPECT_TRUE(driver.has_window(hb::title)) << "the browse stays open";

    ASSERT_EQ(documents.size(), 1u);
    const rp::Document& doc = documents[0];
    EXPECT_EQ(doc.title, maintenance::holiday_listing_title);
    ASSERT_EQ(doc.pages.size(), 1u);
    // Five of the six: the undated one is missing. The two of January 1 keep the order in which
    // they were added. The dates checked next have a leading zero, where the browse shows a blank.
    EXPECT_EQ(detail_column(doc, 50), (Names{"Old Holiday", "New Year", "Bank Holiday",
                                             "Independence Day", "Thanksgiving"}));
    EXPECT_EQ(detail_column(doc, 3050),
              (Names{"07/04/1990", "01/01/2027", "01/01/2027", "07/04/2027", "11/25/2027"}));
    const rp::Page& page = doc.pages[0];
    EXPECT_EQ(text_at(page, 1000, 1020), maintenance::holiday_listing_title);
    EXPECT_EQ(text_at(page, 1050, 1310), "Name");
    EXPECT_EQ(text_at(page, 4050, 1310), "Date");
    EXPECT_EQ(text_at(page, 6250, 9030), "Page    1");

    // The PDF goes to the folder named by this variable, or to the current one if it is not set.
    // create_directories() accepts a folder that is already there.
    const char* out = std::getenv("HALVORIN_TEST_OUTPUT");
    const std::filesystem::path folder_out = out ? out : ".";
    std::filesystem::create_directories(folder_out);
    const auto pdf = folder_out / "holiday-listing.pdf";
    ASSERT_TRUE(rp::write_pdf(doc, QString::fromStdString(pdf.string())));
    // A lower limit only: it shows that pages were written, without tying the test to an exact
    // size.
    EXPECT_GT(std::filesystem::file_size(pdf), 1000u);

    b.press(hb::close_button);
    EXPECT_FALSE(driver.has_window(hb::title));
}

TEST_F(Holidays, TheListingFitsTwentySixHolidaysAPageAndNumbersItsPages) {
    const fmt::DaySerial first = fmt::date_from_mdy(1, 1, 2027);
    // Names and dates run against each other: i = 0 stores "Day 1" on January 27 and i = 26 stores
    // "Day 27" on January 1. In date order "Day 27" comes first, so a listing in file order would
    // fail. With 27 records, one is left for the second page.
    for (int i = 0; i < 27; ++i)
        add_holiday("Day " + std::to_string(i + 1), first + 26 - i);
    // Runs the listing on its own, without a browse to start it from.
    driver.start([] { maintenance::printholidays(); });
    driver.run();
    tick_to_end();
    ASSERT_TRUE(driver.has_window(cl::preview_title));
    driver.window(cl::preview_title).press(cl::preview::close);
    ASSERT_EQ(documents.size(), 1u);
    const rp::Document& doc = documents[0];
    ASSERT_EQ(doc.pages.size(), 2u);
    // detail_column() joins all pages, so the first is removed from a copy to see what the second
    // holds. The document itself is still needed whole below.
    rp::Document second = doc;
    second.pages.erase(second.pages.begin());
    EXPECT_EQ(detail_column(second, 50), Names{"Day 1"}) << "the latest date prints last";
    EXPECT_EQ(detail_column(doc, 50).front(), "Day 27");
    EXPECT_EQ(text_at(doc.pages[1], 6250, 9030), "Page    2");
    EXPECT_EQ(text_at(doc.pages[1], 1000, 1020), maintenance::holiday_listing_title);
}

TEST_F(Holidays, TheListingOfAnEmptyFileSaysNoRecordsAndCancelStopsIt) {
    auto b = open_browse();
    b.press(hb::print_button);
    // Here the loop ends on the box, not on a preview.
    tick_to_end();
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, cl::no_records_caption);
    EXPECT_EQ(driver.box()->text, cl::no_records_text);
    driver.answer(ui::buttons::ok);
    EXPECT_FALSE(driver.has_window(cl::preview_title));
    EXPECT_FALSE(driver.has_window("Progress..."));
    EXPECT_TRUE(documents.empty());

    // With one record there is something to print, so the second run does not end for lack of
    // records and it is Cancel that stops it.
    add_holiday("New Year", fmt::date_from_mdy(1, 1, 2027));
    b.press(hb::print_button);
    // No tick has been made yet, so the listing stands at its beginning and the progress window is
    // sure to be open for the press.
    ASSERT_TRUE(driver.has_window("Progress..."));
    driver.window("Progress...").press(cl::progress::cancel);
    EXPECT_FALSE(driver.has_window("Progress..."));
    EXPECT_FALSE(driver.has_window(cl::preview_title));
    EXPECT_TRUE(documents.empty());
    b.press(hb::close_button);
}

TEST_F(Holidays, HelpButtonsShowTheHelpFile) {
    {
        // The block closes the stream, so the help file is complete before a button asks for it.
        std::ofstream help("halvorin.hlp");
        help << "<html><body><h1><a name=\"Contents\">Contents</a></h1></body></html>";
    }
    // Given as a full path, built from the working folder the file was just written to.
    ui::set_help_file((std::filesystem::current_path() / "halvorin.hlp").string());
    auto b = open_browse();
    b.press(hb::help_button);
    EXPECT_TRUE(driver.help_showing());
    b.press(hb::insert_button);
    auto f = driver.window(hf::insert_title);
    f.press(hf::help_button);
    EXPECT_TRUE(driver.help_showing());
    f.press(hf::cancel_button);
    b.press(hb::close_button);
}

} // namespace

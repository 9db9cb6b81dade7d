// The file listings over real data files in a temporary working folder: run from the query
// browses' print buttons as an operator would, the progress window ticked by hand, the pages
// the preview is given read back.

#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "maintenance/people.h"
#include "maintenance/query_browse.h"
#include "platform/classlib/preview_window.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/classlib/report_controller.h"
#include "platform/classlib/window_controller_context.h"
#include "platform/format/date.h"
#include "platform/format/time.h"
#include "platform/report/render.h"
#include "platform/ui/testing/driver.h"
#include "report_fixture.h"
#include "reports/listings.h"
#include "shell/globals.h"
#include "shell/procedures.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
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
using classlib_test::WorkFolder;
using reports::ListingKind;
using ui::testing::Driver;
using Names = std::vector<std::string>;
using namespace reports_test;

// A row as a test states it; add_setups turns it into a stored record. The two defaults let a test
// give just the name and dates, or set posted to "Y" to tell one row from its neighbours in the
// printout.
struct SetupRow {
    std::string resource;
    fmt::DaySerial from = 0;
    fmt::DaySerial to = 0;
    // The two-letter codes may stand in any order, so "SaSu" and "SuSa" mean the same. Each code
    // starts with a capital, so a search for one cannot match across the join of two others.
    std::string eliminated; // days left out: "Su", "Mo" ... "Sa", joined
    std::string posted = "N";
};

// The order of the members matters, because the tests fill it by position: first name, last name,
// id number. The id may be empty, as it is in the paging test.
struct Person {
    std::string first;
    std::string last;
    std::string id;
};

// Where a listing's detail bands lie on the sheet.
struct Grid {
    // The body's corner is measured on the sheet, and band_height is the step from one record to
    // the next. The corners repeat the body origins checked in EachLayoutHasItsTitleBodyAndFooter,
    // so a layout whose body moves needs its grid here changed too, or cells finds nothing.
    int body_x, body_y, band_height;
};
constexpr Grid setups_grid{1000, 2080, 823};
constexpr Grid reasons_grid{1000, 1540, 760};
constexpr Grid people_grid{1000, 2440, 1177};
constexpr Grid resources_grid{1000, 1720, 458};

// The items at one place of the detail band, band after band over every page.
std::vector<rp::PageItem> cells(const rp::Document& doc, const Grid& g, int x, int y) {
    std::vector<rp::PageItem> out;
    for (const rp::Page& page : doc.pages) {
        // Items are gathered a page at a time with their distance down the body, then sorted by
        // it. The result follows the bands down the page whatever order the page holds its items
        // in, and pages stay in document order.
        std::vector<std::pair<int, rp::PageItem>> found;
        for (const rp::PageItem& item : page.items) {
            // Page items carry sheet positions, so the body's top and the place within the band
            // are taken off first. For setups_grid with y 292, the second record's item lies at
            // 2080 + 823 + 292 = 3195, which gives dy 823, a whole number of bands. Header items
            // above the first band give a negative dy and drop out.
            const int dy = item.rect.y - g.body_y - y;
            // The x must match exactly, while y may be any whole number of bands down. Lines and
            // boxes are left out because a rule or frame can start at the same corner as a field
            // and would be counted as an extra record.
            if (item.rect.x == g.body_x + x && dy >= 0 && dy % g.band_height == 0 &&
                item.kind != rp::ItemKind::Line && item.kind != rp::ItemKind::Box)
                found.emplace_back(dy, item);
        }
        std::sort(found.begin(), found.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& f : found)
            out.push_back(f.second);
    }
    return out;
}

// Trimming hides the padding a picture adds, so a test that cares about leading blanks must use
// cells instead. Wrapped text is not joined here: an item's lines have to be read from cells as
// well.
Names texts(const rp::Document& doc, const Grid& g, int x, int y) {
    Names out;
    for (const rp::PageItem& item : cells(doc, g, x, y))
        out.push_back(trimmed(item.text));
    return out;
}

// The base is given a pair of listing name and document, which is what the observer set in SetUp
// appends to documents. A test can therefore tell which listing ran as well as what it printed.
class Listings : public ReportTest<std::pair<std::string, rp::Document>> {
protected:
    // The password goes into the environment before the program starts, and the listings are
    // registered after it. The observer holds a pointer to this fixture, so it must not outlive
    // the test; TearDown replaces it with an empty one.
    void SetUp() override {
        ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "TESTPW", 1);
        reports_test::start_program();
        reports::register_listings();
        reports::set_listing_document_observer(
            [this](std::string_view name, const rp::Document& d) {
                documents.emplace_back(std::string(name), d);
            });
    }

    // The driver goes first, while the procedures and the program its windows belong to are still
    // there. The observer and the four listing entries are process-wide, so they are emptied here
    // to keep one test's registrations from reaching the next.
    void TearDown() override {
        driver_owner.reset();
        reports::set_listing_document_observer({});
        for (ListingKind kind : {ListingKind::setups, ListingKind::reasons, ListingKind::people,
                                 ListingKind::resources})
            maintenance::set_listing(reports::listing_name(kind), {});
        shell::clear_procedures();
        reports_test::stop_program();
        ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
    }

    // Stores the rows in the order given, which need not be key order. A failed ASSERT leaves this
    // helper but not the test that called it, so a file that will not open shows up there as
    // missing rows too. The same holds for the other add_ helpers.
    void add_setups(const std::vector<SetupRow>& list) {
        ASSERT_EQ(data::SetupsRelations->open(), Level::benign);
        for (const SetupRow& s : list) {
            // The record buffer is shared by all the rows, so it is cleared before each one;
            // otherwise a field not assigned below would keep the previous row's value.
            data::setups_file().clear_record();
            data::Setups& r = data::setups_record();
            data::assign(r.resourcename, s.resource);
            r.fromdate = s.from;
            r.todate = s.to;
            r.dailystarttime = fmt::time_from_hms(9, 0);
            r.dailyendtime = fmt::time_from_hms(17, 30);
            r.timeinterval = fmt::time_from_hms(0, 30);
            // Takes the one-character field by reference to its array, so a wider field would not
            // compile. With "SaSu", the calls for "Su" and "Sa" store "Y" and the other five store
            // "N".
            auto day = [&](char(&field)[1], const char* name) {
                data::assign(field, s.eliminated.find(name) != std::string::npos ? "Y" : "N");
            };
            day(r.eliminatesunday, "Su");
            day(r.eliminatemonday, "Mo");
            day(r.eliminatetuesday, "Tu");
            day(r.eliminatewednesday, "We");
            day(r.eliminatethursday, "Th");
            day(r.eliminatefriday, "Fr");
            day(r.eliminatesaturday, "Sa");
            data::assign(r.postedtodatefile, s.posted);
            EXPECT_EQ(data::SetupsAccess->add(), Level::benign) << s.resource;
        }
        // Closed again so that the browse or listing under test opens the file for itself rather
        // than leaning on this helper's open.
        data::SetupsRelations->close();
    }

    // Everyone gets the same salutation, address, phone and number, so a test can check those
    // fields on the first printed band without knowing who comes first. Names and ids are what
    // tell the people apart.
    void add_people(const std::vector<Person>& list) {
        ASSERT_EQ(data::PeopleRelations->open(), Level::benign);
        for (const Person& p : list) {
            data::people_file().clear_record();
            data::People& r = data::people_record();
            data::assign(r.idnumber, p.id);
            data::assign(r.firstname, p.first);
            data::assign(r.lastname, p.last);
            data::assign(r.salutation, "Mr.");
            data::assign(r.city, "Springfield");
            data::assign(r.state, "IL");
            data::assign(r.zipcode, "62701");
            data::assign(r.dayphone, "(217)555-0101");
            data::assign(r.ssnum, "123-45-6789");
            EXPECT_EQ(data::PeopleAccess->add(), Level::benign) << p.last;
        }
        data::PeopleRelations->close();
    }

    void add_reason(std::string_view reason, std::string_view description) {
        ASSERT_EQ(data::ReasonsRelations->open(), Level::benign);
        data::reasons_file().clear_record();
        data::assign(data::reasons_record().reason, reason);
        data::assign(data::reasons_record().description, description);
        EXPECT_EQ(data::ReasonsAccess->add(), Level::benign);
        data::ReasonsRelations->close();
    }

    // A zero start or end is not stored at all: the field stays as clear_record left it, and the
    // listing prints it blank. The "Lab" row relies on this.
    void add_resource(std::string_view name, std::string_view type, fmt::StandardTime start,
                      fmt::StandardTime end) {
        ASSERT_EQ(data::ResourcesRelations->open(), Level::benign);
        data::resources_file().clear_record();
        data::Resources& r = data::resources_record();
        data::assign(r.name, name);
        data::assign(r.typeofresource, type);
        data::assign(r.generalpurpose, "Examinations");
        if (start != 0)
            data::assign_digits(r.lunchhourstart, start);
        if (end != 0)
            data::assign_digits(r.lunchhourend, end);
        EXPECT_EQ(data::ResourcesAccess->add(), Level::benign);
        data::ResourcesRelations->close();
    }

    // Runs the listing now starting to its end and leaves the preview: the document shown.
    std::optional<rp::Document> finish_listing() {
        // finish_report gives back the name and document together; the name is dropped here, and a
        // test that wants it reads documents.back(). An empty result means that no preview came
        // up, and any message box is left for the test to answer.
        auto shown = finish_report();
        return shown ? std::optional<rp::Document>(shown->second) : std::nullopt;
    }

    // A listing on a thread of its own with a filter of the test's choice.
    std::optional<rp::Document> run(ListingKind kind, std::string filter) {
        // The lambda holds its own copy of the filter, so the started listing does not depend on
        // this function's argument.
        driver.start([kind, filter] { reports::run_listing(kind, filter); });
        driver.run();
        return finish_listing();
    }
};

// The expected dates are counted from this day: 20 days on is 01/21/2027, 30 is 01/31/2027, and 60
// is 03/02/2027, since January has 31 days and February 2027 has 28.
const fmt::DaySerial jan1 = fmt::date_from_mdy(1, 1, 2027);

TEST_F(Listings, SetselsPrintsNothingBeforeAQueryThenExactlyWhatItLists) {
    // Written out of key order; the listing reads by name, to date, from date.
    add_setups({
        {"Dr. Alvarez", jan1 + 30, jan1 + 60, "", "Y"},
        {"Dr. Brown", jan1, jan1 + 10, "", "N"},
        {"Dr. Alvarez", jan1, jan1 + 60, "", "N"},
        {"Dr. Alvarez", jan1, jan1 + 20, "", "N"},
        {"Alvarez Annex", jan1, jan1 + 5, "", "N"},
    });
    driver.start(reports::setsels, 25000);
    driver.run();
    using namespace reports::setsels_window;
    auto b = driver.window(title);
    EXPECT_EQ(b.focused(), list);
    ASSERT_EQ(b.rows(list).size(), 5u);

    // With no query made yet, the button must answer with a message instead of printing all five
    // rows: neither a progress window nor a document may appear.
    b.press(print_button);
    expect_box("", maintenance::no_query_text);
    EXPECT_FALSE(driver.has_window(progress_title));
    EXPECT_TRUE(documents.empty());

    // The query leaves three of the five rows. "Alvarez Annex" shares a word with the text asked
    // for but is not listed, and the three that remain differ in their dates and posted flag, so
    // their order can be checked.
    query(b, query_button, 5, 0, "Dr. Alvarez");
    // The browse's columns are read before printing and later compared with the printed ones, so
    // the test ties the listing to what the operator saw, not just to fixed values.
    const Names shown = column_of(b, list, 0);
    ASSERT_EQ(shown, (Names{"Dr. Alvarez", "Dr. Alvarez", "Dr. Alvarez"}));
    driver.screenshot("setsels-after-query");
    const Names shown_from = column_of(b, list, 1);
    const Names shown_to = column_of(b, list, 2);

    // Tabbing onto the button hands the filter over; the press prints with it.
    b.focus(print_button);
    EXPECT_FALSE(shell::QueryFilterText.empty());
    // Taking at most 1999 characters changes nothing, which holds exactly when the handed-over
    // text is no longer than that.
    EXPECT_EQ(shell::QueryFilterText, shell::QueryFilterText.substr(0, 1999));
    b.press(print_button);
    auto doc = finish_listing();
    ASSERT_TRUE(doc);
    EXPECT_EQ(documents.back().first, "prtsetups");
    EXPECT_EQ(doc->title, "Resource Setup Report");
    EXPECT_EQ(texts(*doc, setups_grid, 52, 146), shown);
    EXPECT_EQ(texts(*doc, setups_grid, 2042, 94), shown_from);
    EXPECT_EQ(texts(*doc, setups_grid, 2042, 292), shown_to);
    // The order is by to date, then from date. The row ending 01/21 comes first; the two ending
    // 03/02 follow, with the one from 01/01 ahead of the one from 01/31. That last row is the one
    // stored as posted, hence N, N, Y further down.
    EXPECT_EQ(texts(*doc, setups_grid, 2042, 94),
              (Names{"01/01/2027", "01/01/2027", "01/31/2027"}));
    EXPECT_EQ(texts(*doc, setups_grid, 2042, 292),
              (Names{"01/21/2027", "03/02/2027", "03/02/2027"}));
    EXPECT_EQ(texts(*doc, setups_grid, 1052, 385), (Names{"N", "N", "Y"}));
    EXPECT_EQ(texts(*doc, setups_grid, 2990, 94), (Names{"09:00AM", "09:00AM", "09:00AM"}));
    EXPECT_EQ(texts(*doc, setups_grid, 2990, 292), (Names{"05:30PM", "05:30PM", "05:30PM"}));
    EXPECT_EQ(texts(*doc, setups_grid, 3073, 521), (Names{"00:30", "00:30", "00:30"}));
    // The browse is still there for the next query.
    EXPECT_TRUE(b.is_open());
    b.press(close_button);
    EXPECT_FALSE(driver.has_window(title));
}

TEST_F(Listings, TheEliminatedDaysAreTickedAndTheOthersClear) {
    struct Case {
        const char* eliminated;
        std::vector<bool> ticked; // Su Mo Tu We Th Fr Sa
    };
    const Case cases[] = {
        {"SaSu", {true, false, false, false, false, false, true}},
        {"", {false, false, false, false, false, false, false}},
        {"MoWeFr", {false, true, false, true, false, true, false}},
    };
    std::vector<SetupRow> setups;
    int n = 0;
    for (const Case& c : cases)
        setups.push_back({"Room " + std::to_string(++n), jan1, jan1 + 7, c.eliminated});
    add_setups(setups);
    auto doc = run(ListingKind::setups, "SET:RESOURCENAME > ''");
    ASSERT_TRUE(doc);
    // The places of the seven check boxes across the band, Sunday first, in the same order as the
    // ticked vectors.
    const int xs[] = {4031, 4333, 4677, 4958, 5229, 5479, 5750};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].eliminated);
        for (std::size_t d = 0; d < 7; ++d) {
            auto boxes = cells(*doc, setups_grid, xs[d], 94);
            // This must stop the test if it fails, because boxes is indexed by case number just
            // below.
            ASSERT_EQ(boxes.size(), std::size(cases));
            EXPECT_EQ(boxes[i].kind, rp::ItemKind::CheckBox);
            EXPECT_EQ(boxes[i].checked, cases[i].ticked[d]) << "day " << d;
        }
    }
}

TEST_F(Listings, APeopleQueryForOBrienPrintsExactlyTheListedPeople) {
    // The near misses show how the query matches: "Obrien" lacks the apostrophe and "O'Briens" is
    // longer, so both stay out, while "o'brien" counts because case is ignored. That leaves ids 1,
    // 3 and 5. The apostrophe also has to survive being put into a quoted filter text.
    add_people({{"Pat", "O'Brien", "1"},
                {"Sam", "Obrien", "2"},
                {"Lee", "O'Brien", "3"},
                {"Ann", "Adams", "4"},
                {"Kim", "o'brien", "5"},
                {"Joe", "O'Briens", "6"}});
    driver.start(maintenance::BrowsePeople);
    driver.run();
    using namespace maintenance::people_browse;
    auto b = driver.window(title);
    query(b, query_button, 5, 2, "o'brien");
    const Names shown = column_of(b, list, 2);
    b.focus(print_button);
    b.press(print_button);
    auto doc = finish_listing();
    ASSERT_TRUE(doc);
    EXPECT_EQ(documents.back().first, "PrintPeopleProfile");
    EXPECT_EQ(doc->title, "Report the People File");
    Names printed = texts(*doc, people_grid, 4542, 42);
    Names ids = texts(*doc, people_grid, 4542, 792);
    // In the browse's order, which is the listing's key.
    EXPECT_EQ(printed, shown);
    // Sorted after the comparison with the browse, which needs the printed order. Sorting goes by
    // character code, so both "O'Brien" come before "o'brien". The ids are sorted too, which
    // leaves the order among equal last names open.
    std::sort(printed.begin(), printed.end());
    EXPECT_EQ(printed, (Names{"O'Brien", "O'Brien", "o'brien"}));
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (Names{"1", "3", "5"}));
    // The grid's other fields through their pictures.
    EXPECT_EQ(texts(*doc, people_grid, 42, 42)[0], "Mr.");
    EXPECT_EQ(texts(*doc, people_grid, 1573, 406)[0], "Springfield");
    EXPECT_EQ(texts(*doc, people_grid, 3073, 406)[0], "IL");
    EXPECT_EQ(texts(*doc, people_grid, 42, 594)[0], "(217)555-0101");
    EXPECT_EQ(texts(*doc, people_grid, 3073, 760)[0], "123-45-6789");
    b.press(close_button);
}

TEST_F(Listings, AReasonsDescriptionPrintsOnlyThePartThatFitsItsBox) {
    std::string longer;
    // Grows the text until it has at least 900 characters, too many for the box. The numbered
    // sentences differ from one another, so the printed start can be recognised.
    for (int i = 1; longer.size() < 900; ++i)
        longer += "Sentence " + std::to_string(i) + " of a long description. ";
    add_reason("Checkup", "Yearly visit.");
    add_reason("Annual review", longer);
    auto doc = run(ListingKind::reasons, "KEY:REASON > ''");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->title, "Report the Reasons File");
    EXPECT_EQ(texts(*doc, reasons_grid, 63, 73), (Names{"Annual review", "Checkup"}));
    // The records were stored the other way round, but the listing reads by reason, so boxes[0] is
    // "Annual review" with the long text and boxes[1] is "Checkup".
    auto boxes = cells(*doc, reasons_grid, 3021, 21);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "Yearly visit.");
    ASSERT_FALSE(boxes[0].lines.empty());
    std::string shown;
    // The lines are joined with a blank where the text was broken, so the first 40 characters can
    // be compared with the original. A shorter joined text shows that the end was left off rather
    // than run over the next band.
    for (const std::string& line : boxes[0].lines)
        shown += line + " ";
    EXPECT_LT(shown.size(), longer.size());
    EXPECT_EQ(longer.substr(0, 40), shown.substr(0, 40));
    // The box holds what fits: its lines stay inside its height.
    EXPECT_LE(boxes[0].lines.size(), 677u / 100u + 1u);
}

TEST_F(Listings, AResourcesLunchHourPrintsWithHyphensAndABlankLead) {
    add_resource("Exam Room", "Room", fmt::time_from_hms(12, 0), fmt::time_from_hms(13, 0));
    // The end lies before the start on purpose of the format check: 9:05 shows both the blank in
    // place of a leading hour zero and the zero kept in the minutes. The listing prints the two
    // times as they are stored.
    add_resource("Dr. Chen", "Doctor", fmt::time_from_hms(11, 30), fmt::time_from_hms(9, 5));
    add_resource("Lab", "Room", 0, 0);
    auto doc = run(ListingKind::resources, "RES:NAME > ''");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->title, "Report the Resources File");
    EXPECT_EQ(texts(*doc, resources_grid, 50, 50), (Names{"Dr. Chen", "Exam Room", "Lab"}));
    Names start, end;
    // The raw item text is read instead of going through texts, because trimming would remove the
    // leading blank that is being tested.
    for (const auto& item : cells(*doc, resources_grid, 4552, 31))
        start.push_back(item.text);
    for (const auto& item : cells(*doc, resources_grid, 4552, 250))
        end.push_back(item.text);
    // Indexes follow the names in order, not the order of adding: 0 is "Dr. Chen", 1 is "Exam
    // Room", 2 is "Lab". So 13:00 for the exam room is end[1], printed as " 1-00PM".
    EXPECT_EQ(start[1], "12-00PM");
    EXPECT_EQ(end[1], " 1-00PM");
    EXPECT_EQ(start[0], "11-30AM");
    EXPECT_EQ(end[0], " 9-05AM");
    EXPECT_EQ(trimmed(start[2]), "");
    EXPECT_EQ(trimmed(end[2]), "");
}

TEST_F(Listings, AFilterLongerThanTheHandOverIsCutThereButPrintedWhole) {
    add_people({{"Pat", "O'Brien", "1"}});
    driver.start(maintenance::BrowsePeople);
    driver.run();
    using namespace maintenance::people_browse;
    auto b = driver.window(title);
    const std::string quotes(255, '\'');
    b.press(query_button);
    auto q = driver.window(query_title);
    // Field n of the query window is control 3n + 3, so these are controls 3, 6, 9 and 15, and the
    // press below goes to control 18. Four fields of 255 apostrophes make a filter long enough to
    // fill the hand-over text.
    for (int field : {0, 1, 2, 4})
        q.type(3 * field + 3, quotes);
    q.press(3 * 5 + 3);
    b.focus(print_button);
    // Reaching the capacity exactly is what shows that the text was filled to its limit; a shorter
    // filter would make the rest of the test prove nothing about cutting.
    ASSERT_EQ(shell::QueryFilterText.size(), shell::query_filter_capacity);

    // The browse's own copy is whole: it evaluates and selects nobody.
    b.press(print_button);
    // The listing has to be ticked through the file before the message can appear, since it takes
    // a full read to know that nobody was selected.
    tick_to_end();
    expect_box(cl::no_records_caption, cl::no_records_text);
    EXPECT_FALSE(driver.has_window(progress_title));

    // The cut text alone is no filter: the listing says so and prints nothing.
    driver.start(reports::PrintPeopleProfile);
    driver.run();
    tick_to_end();
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, reports::listing_filter_caption);
    EXPECT_NE(driver.box()->text.find("Nothing was printed."), std::string::npos);
    driver.answer(ui::buttons::ok);
    EXPECT_FALSE(driver.has_window(progress_title));
    EXPECT_FALSE(driver.has_window(cl::preview_title));
    // Covers both attempts, as nothing clears documents between them.
    EXPECT_TRUE(documents.empty());
    b.press(close_button);
}

TEST_F(Listings, NothingSelectedBadFiltersAndCancelEndWithoutAPreview) {
    add_people({{"Pat", "O'Brien", "1"}, {"Ann", "Adams", "2"}});
    add_reason("Checkup", "");
    struct Case {
        const char* name;
        ListingKind kind;
        std::string filter;
        std::string_view caption;
    };
    // The first filter is well formed and merely matches nobody; the second names a field that
    // does not exist, and the third never closes its quote. The caption separates an empty result
    // from a filter that cannot be used.
    const Case cases[] = {
        {"selects nobody", ListingKind::people, "PEO:LASTNAME = 'Nobody'", cl::no_records_caption},
        {"unknown field", ListingKind::reasons, "KEY:NOSUCHFIELD = 1",
         reports::listing_filter_caption},
        {"broken text", ListingKind::people, "PEO:LASTNAME = 'O", reports::listing_filter_caption},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(run(c.kind, c.filter));
        ASSERT_TRUE(driver.box());
        EXPECT_EQ(driver.box()->caption, c.caption);
        // The box must be answered before the next round, or it would still be up when the next
        // listing starts.
        driver.answer(ui::buttons::ok);
        EXPECT_FALSE(driver.has_window(progress_title));
        EXPECT_FALSE(driver.has_window(cl::preview_title));
    }

    // Cancel before the first slice: no preview, nothing printed, the file closed again.
    driver.start([] { reports::run_listing(ListingKind::people, "PEO:LASTNAME > ''"); });
    driver.run();
    ASSERT_TRUE(driver.has_window(progress_title));
    // The empty text shows that no tick has run yet, so the cancel really comes before any record
    // is read.
    EXPECT_EQ(driver.window(progress_title).text(cl::progress::upper), "");
    driver.window(progress_title).press(cl::progress::cancel);
    EXPECT_FALSE(driver.has_window(progress_title));
    EXPECT_FALSE(driver.has_window(cl::preview_title));
    EXPECT_TRUE(documents.empty());

    // The same filter then prints both, by last name.
    auto doc = run(ListingKind::people, "PEO:LASTNAME > ''");
    ASSERT_TRUE(doc);
    EXPECT_EQ(texts(*doc, people_grid, 4542, 42), (Names{"Adams", "O'Brien"}));
}

TEST_F(Listings, RegisteredUnderTheirNamesAndPagedWithNumberedFooters) {
    EXPECT_TRUE(shell::procedure_registered("setsels"));
    Names many;
    // Twelve last names, "Person A" to "Person L", already in key order, so the printed column can
    // be compared with the list as it stands. Their ids are all blank, and the file is expected to
    // accept that.
    for (int i = 0; i < 12; ++i)
        many.push_back("Person " + std::string(1, char('A' + i)));
    std::vector<Person> people;
    for (const auto& m : many)
        people.push_back({"Pat", m, ""});
    add_people(people);
    // A browse's print button reaches the listing by its name.
    driver.start(
        [] { EXPECT_TRUE(maintenance::run_listing("PrintPeopleProfile", "PEO:LASTNAME > ''")); });
    driver.run();
    auto doc = finish_listing();
    ASSERT_TRUE(doc);
    // 6563 / 1177: five people a page.
    ASSERT_EQ(doc->pages.size(), 3u);
    EXPECT_EQ(texts(*doc, people_grid, 4542, 42), many);
    for (const rp::Page& page : doc->pages) {
        const auto it = std::find_if(page.items.begin(), page.items.end(), [](const auto& i) {
            // The footer band starts at 1000, 9000 on the sheet and the page number sits 5250
            // across and 30 down within it. Pages hold sheet positions, so the two are added.
            return i.rect.x == 1000 + 5250 && i.rect.y == 9000 + 30;
        });
        ASSERT_NE(it, page.items.end());
        EXPECT_EQ(it->text, "Page    " + std::to_string(page.number));
        EXPECT_EQ(it->font.points, 8);
    }
}

TEST_F(Listings, EachLayoutHasItsTitleBodyAndFooter) {
    struct Case {
        ListingKind kind;
        const char* title;
        rp::Rect body;
        int header_height;
        bool program_name; // a fixed text at the footer's left
        const char* first_heading;
        int heading_x, heading_y;
    };
    // Item positions here are relative to their band, unlike those in a printed page: the title's
    // 0, 20 lands at 1000, 1020 on the sheet.
    const Case cases[] = {
        {ListingKind::setups,
         "Resource Setup Report",
         {1000, 2080, 6000, 6917},
         1083,
         true,
         "This is the schedule set up for",
         73,
         333},
        {ListingKind::reasons,
         "Report the Reasons File",
         {1000, 1540, 6000, 7458},
         542,
         true,
         "Reason",
         73,
         323},
        {ListingKind::people,
         "Report the People File",
         {1000, 2440, 6000, 6563},
         1438,
         false,
         "Salutation",
         50,
         490},
        {ListingKind::resources,
         "Report the Resources File",
         {1000, 1720, 6000, 7281},
         719,
         false,
         "Name",
         50,
         310},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const rp::Layout l = reports::listing_layout(c.kind);
        EXPECT_EQ(l.job_title, c.title);
        EXPECT_EQ(l.default_font, (rp::Font{"Arial", 10, false}));
        EXPECT_EQ(l.body, c.body);
        ASSERT_TRUE(l.header && l.footer);
        EXPECT_EQ(l.header->rect, (rp::Rect{1000, 1000, 6000, c.header_height}));
        EXPECT_EQ(l.footer->rect, (rp::Rect{1000, 9000, 6000, 219}));
        ASSERT_FALSE(l.header->items.empty());
        const rp::Item& title = l.header->items.front();
        EXPECT_EQ(title.text, c.title);
        EXPECT_EQ(title.rect, (rp::Rect{0, 20, 6000, 220}));
        // The bold setting is optional in a layout, so this also fails when it is left unset and
        // not just when it is false.
        EXPECT_EQ(title.font.bold, std::optional<bool>(true));
        EXPECT_TRUE(std::any_of(l.header->items.begin(), l.header->items.end(), [&](auto& i) {
            return i.text == c.first_heading && i.rect.x == c.heading_x && i.rect.y == c.heading_y;
        }));
        // The page number is not of kind Text, so the people and resources footers count as having
        // no fixed text even though they are numbered.
        const bool named = std::any_of(l.footer->items.begin(), l.footer->items.end(),
                                       [](auto& i) { return i.kind == rp::ItemKind::Text; });
        EXPECT_EQ(named, c.program_name);
        ASSERT_EQ(l.details.size(), 1u);
        // The band's rule: 5900 long.
        EXPECT_TRUE(std::any_of(
            l.details[0].items.begin(), l.details[0].items.end(), [](const rp::Item& i) {
                return i.kind == rp::ItemKind::Line && i.rect.width == 5900 && i.rect.height == 0;
            }));
    }
}

// Each listing as a PDF in the test output folder, to be looked at as printed.
TEST_F(Listings, EachListingWritesAPdf) {
    add_setups({{"Dr. Alvarez", jan1, jan1 + 60, "SaSu", "Y"},
                {"Dr. Brown", jan1 + 7, jan1 + 90, "We", "N"}});
    add_people({{"Pat", "O'Brien", "1001"}, {"Ann", "Adams", "1002"}});
    // The last 300 characters have no blank to break at, so the printed page also shows how the
    // box deals with a word longer than a line.
    add_reason("Annual review", std::string() +
                                    "A full yearly examination with blood work, vision and "
                                    "hearing tests, and a talk about diet and exercise. "
                                    "Allow a full hour; the patient should come fasting. " +
                                    std::string(300, 'x'));
    add_reason("Checkup", "Short visit.");
    add_resource("Exam Room", "Room", fmt::time_from_hms(12, 0), fmt::time_from_hms(13, 0));
    add_resource("Dr. Chen", "Doctor", fmt::time_from_hms(11, 30), fmt::time_from_hms(12, 30));
    const char* out = std::getenv("HALVORIN_TEST_OUTPUT");
    // Without the environment variable the files go to the test's own working folder. Creating the
    // folder is harmless if it already exists.
    const std::filesystem::path dir = out ? out : folder.path().string();
    std::filesystem::create_directories(dir);
    const std::pair<ListingKind, const char*> runs[] = {
        {ListingKind::setups, "SET:RESOURCENAME > ''"},
        {ListingKind::reasons, "KEY:REASON > ''"},
        {ListingKind::people, "PEO:LASTNAME > ''"},
        {ListingKind::resources, "RES:NAME > ''"},
    };
    for (const auto& [kind, filter] : runs) {
        // Each listing runs through to its end before the next one starts, so the four share one
        // driver in turn and every file name comes from the listing's registered name.
        auto doc = run(kind, filter);
        ASSERT_TRUE(doc) << reports::listing_name(kind);
        const auto path = dir / ("listing-" + std::string(reports::listing_name(kind)) + ".pdf");
        EXPECT_TRUE(rp::write_pdf(*doc, QString::fromStdString(path.string())).ok);
        EXPECT_TRUE(std::filesystem::exists(path));
    }
}

} // namespace

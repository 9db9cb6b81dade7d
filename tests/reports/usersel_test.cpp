// The user-selected appointment report over a real slots file in a temporary working folder:
// the browse queried and printed as an operator would, the progress window ticked by hand,
// the pages the preview is given read back.

#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "maintenance/query_browse.h"
#include "platform/classlib/preview_window.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/classlib/report_controller.h"
#include "platform/classlib/window_controller_context.h"
#include "platform/format/clock.h"
#include "platform/format/date.h"
#include "platform/format/picture.h"
#include "platform/format/time.h"
#include "platform/report/render.h"
#include "platform/ui/keys.h"
#include "platform/ui/testing/driver.h"
#include "report_fixture.h"
#include "reports/listings.h"
#include "reports/usersel.h"
#include "shell/globals.h"
#include "shell/procedures.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cctype>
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
using ui::testing::Driver;
using Names = std::vector<std::string>;
using namespace reports_test;
using namespace reports::usersel_window;

// The number of entry fields in the query window. Field n, counted from 0, is control 3 * n + 3,
// and the completing button follows the same rule with the field count: `last_field` is control 15
// and the button is 24.
constexpr int query_fields = 7;
// The values are positions in the query window, counted from 0, so their order matters.
enum QueryField { resource_field, date_field, time_field, day_field, last_field };

const fmt::DaySerial jan4 = fmt::date_from_mdy(1, 4, 2027); // a Monday

// The tests fill this by position, so the member order is part of its use: the trailing "Y" of a
// holiday row lands in `holiday` only as the eighth value. An empty `last` stands for an open slot
// or a marker.
struct Slot {
    std::string resource;
    fmt::DaySerial date = 0;
    int hour = 9, minute = 0;
    std::string last;
    std::string first;
    std::string reason;
    std::string holiday = "";
};

// Where the detail bands lie on the sheet.
constexpr int body_x = 1000, body_y = 2620, band = 1365;

// The texts at one place of the detail band, band after band over every page.
Names cells(const rp::Document& doc, int x, int y) {
    Names out;
    for (const rp::Page& page : doc.pages) {
        // Collected page by page because the offsets start again on each sheet. Appending the
        // pages in turn gives the printed order over the whole document.
        std::vector<std::pair<int, std::string>> found;
        for (const rp::PageItem& item : page.items) {
            // The distance from the wanted place in the first band; the same place in later bands
            // lies a multiple of 1365 further down. For y = 52 the first band gives item y 2672
            // and offset 0, the second 4037 and offset 1365.
            const int dy = item.rect.y - body_y - y;
            // The `dy >= 0` test is needed because a negative multiple of the band height also
            // leaves remainder 0 and would let in items above the first band. Lines and boxes are
            // skipped, as they may share a corner with a text.
            if (item.rect.x == body_x + x && dy >= 0 && dy % band == 0 &&
                item.kind != rp::ItemKind::Line && item.kind != rp::ItemKind::Box)
                found.emplace_back(dy, trimmed(item.text));
        }
        // Sorting by offset makes the result independent of the order in which a page holds its
        // items. Blank texts are kept as "", so entry n of one call belongs to the same slot as
        // entry n of another.
        std::sort(found.begin(), found.end());
        for (auto& f : found)
            out.push_back(f.second);
    }
    return out;
}

class UserSelected : public ReportTest<> {
protected:
    void SetUp() override {
        ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "TESTPW", 1);
        reports_test::start_program();
        reports::register_usersel();
        // Each document shown is copied into `documents`, whose growth is how finish_report()
        // knows that the report showed something. The lambda holds `this`, so it must be taken out
        // again before the test object goes.
        reports::set_usersel_document_observer(
            [this](const rp::Document& d) { documents.push_back(d); });
    }

    void TearDown() override {
        // The driver goes first, so its windows are gone while the files and globals are still set
        // up. `driver` refers to the same object and must not be used after this line.
        driver_owner.reset();
        reports::set_usersel_document_observer({});
        // Takes back the listing entry under the report's name, so that no later test can start it
        // by that name.
        maintenance::set_listing(reports::prtselday_name, {});
        shell::clear_procedures();
        reports_test::stop_program();
        fmt::use_system_clock();
        ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
    }

    // Goes through the program's own relation and access objects, each of which reports a level,
    // and closes the file again before the browse or the report opens it.
    void add_slots(const std::vector<Slot>& list) {
        ASSERT_EQ(data::DatesRelations->open(), Level::benign);
        for (const Slot& s : list) {
            data::dates_file().clear_record();
            data::Dates& r = data::dates_record();
            data::assign(r.resourcename, s.resource);
            data::assign_digits(r.date, s.date);
            r.time = fmt::time_from_hms(s.hour, s.minute);
            static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
            // The weekday number counts from Sunday as 0, so `jan4` picks index 1, "Mon".
            data::assign(r.day, days[fmt::weekday_of(s.date)]);
            data::assign(r.lastname, s.last);
            data::assign(r.firstname, s.first);
            data::assign(r.reason, s.reason);
            data::assign(r.holiday, s.holiday);
            // Contact details are filled in for booked slots only. The test for open slots relies
            // on this when it expects blanks beside their names.
            if (!s.last.empty()) {
                data::assign(r.acctnum, "A-" + s.first);
                data::assign(r.idnum, "77");
                data::assign(r.dayphone, "(217)555-0101");
                data::assign(r.evephone, "(217)555-0199");
                // 30 days before January 4, 2027 is December 5, 2026, the "12/05/2026" expected in
                // the printed band.
                r.lastdate = jan4 - 30;
                data::assign(r.resourceused, "Dr. Chen");
            }
            EXPECT_EQ(data::DatesAccess->add(), Level::benign) << s.resource;
        }
        data::DatesRelations->close();
    }

    // Starts the report directly with a filter, without the browse and its hand-over. When a box
    // stops the report, the result is empty and the box is left for the caller to answer.
    std::optional<rp::Document> run(std::string filter) {
        driver.start([filter] { reports::run_prtselday(filter); });
        driver.run();
        return finish_report();
    }

    ui::testing::WindowProbe open_browse() {
        driver.start(reports::usersel, 25000);
        driver.run();
        return driver.window(title);
    }

    // Hides the fixture's longer version and supplies this browse's query button and field count,
    // so a test names only the field and the text.
    void query(ui::testing::WindowProbe& browse, int field, std::string_view text) {
        ReportTest::query(browse, query_button, query_fields, field, text);
    }

    Names column_of(ui::testing::WindowProbe& w, std::size_t column) {
        return ReportTest::column_of(w, list, column);
    }
};

// Booked slots of several resources and days, written out of any key order, with open slots
// and the markers among them.
const std::vector<Slot> book = {
    {"Dr. Brown", jan4 + 1, 10, 0, "O'Brien", "Pat", "Checkup"},
    {"Dr. Alvarez", jan4 + 1, 9, 30, "O'Brien", "Lee", "Annual review"},
    {"Dr. Brown", jan4, 14, 0, "o'brien", "Kim", "Checkup"},
    {"Dr. Alvarez", jan4, 11, 0, "Obrien", "Sam", "Checkup"},
    {"Dr. Alvarez", jan4, 9, 0, "O'Briens", "Joe", "Checkup"},
    {"Dr. Alvarez", jan4 + 1, 8, 0, "O'Brien", "Ann", "Follow-up"},
    {"Dr. Brown", jan4, 9, 0, "", "", ""},
    {"LUNCH:Dr. Brown", jan4, 12, 0, "", "", ""},
    {"Dr. Alvarez", jan4 + 2, 9, 0, "Adams", "Ann", "Checkup"},
};

TEST_F(UserSelected, NoQueryNoPrintThenAnOBrienQueryPrintsExactlyTheListedSlots) {
    add_slots(book);
    auto b = open_browse();
    EXPECT_EQ(b.focused(), query_button);
    // Every slot, by date, time, day and resource.
    EXPECT_EQ(column_of(b, 4), (Names{"O'Briens", "", "Obrien", "", "o'brien", "O'Brien", "O'Brien",
                                      "O'Brien", "Adams"}));

    // Before any query: the hand-over is blank and nothing prints.
    b.focus(print_button);
    // Reaching the print button is what writes the hand-over, so this shows that a browse without
    // a query hands over an empty text.
    EXPECT_EQ(shell::QueryFilterText, "");
    b.press(print_button);
    expect_box("", maintenance::no_query_text);
    EXPECT_FALSE(driver.has_window(progress_title));
    EXPECT_TRUE(documents.empty());

    query(b, last_field, "o'brien");
    const Names shown_first = column_of(b, 5);
    // The match ignores case but needs the full name: "Obrien" and "O'Briens" from `book` are not
    // listed.
    ASSERT_EQ(column_of(b, 4), (Names{"o'brien", "O'Brien", "O'Brien", "O'Brien"}));
    driver.screenshot("usersel-after-query");

    // Tabbing onto the button hands the filter over; the later press prints with it.
    b.focus(query_button);
    // Completing the query has not written the hand-over yet; it changes only when the focus
    // reaches the print button, here by a real Tab key.
    EXPECT_EQ(shell::QueryFilterText, "");
    b.key(ui::keys::tab);
    ASSERT_EQ(b.focused(), print_button);
    std::string handed = shell::QueryFilterText;
    // Upper case on both sides keeps the checks independent of how the filter spells its names.
    // The cast to `unsigned char` is needed because `toupper` is undefined for negative values.
    std::transform(handed.begin(), handed.end(), handed.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    EXPECT_NE(handed.find("DAT:LASTNAME"), std::string::npos) << shell::QueryFilterText;
    // The apostrophe is doubled inside the filter's quoted text; a single one would end the
    // literal early.
    EXPECT_NE(handed.find("O''BRIEN"), std::string::npos) << shell::QueryFilterText;
    b.press(print_button);
    auto doc = finish_report();
    ASSERT_TRUE(doc);
    // By resource, date and time, although the browse lists by date.
    EXPECT_EQ(cells(*doc, 42, 52), (Names{"Dr. Alvarez", "Dr. Alvarez", "Dr. Brown", "Dr. Brown"}));
    EXPECT_EQ(cells(*doc, 1573, 396), (Names{"Ann", "Lee", "Kim", "Pat"}));
    // Compared after sorting, because the two orders differ: the browse lists Kim, Ann, Lee, Pat
    // by date, while the report prints Ann, Lee, Kim, Pat by resource. Only the set of slots has
    // to agree.
    Names printed_first = cells(*doc, 1573, 396), listed_first = shown_first;
    std::sort(printed_first.begin(), printed_first.end());
    std::sort(listed_first.begin(), listed_first.end());
    EXPECT_EQ(printed_first, listed_first);
    EXPECT_EQ(cells(*doc, 1573, 42), (Names{"O'Brien", "O'Brien", "o'brien", "O'Brien"}));
    EXPECT_EQ(cells(*doc, 42, 406),
              (Names{"01/05/2027", "01/05/2027", "01/04/2027", "01/05/2027"}));
    EXPECT_EQ(cells(*doc, 42, 760), (Names{"08:00AM", "09:30AM", "02:00PM", "10:00AM"}));
    EXPECT_EQ(cells(*doc, 42, 1115), (Names{"Tue", "Tue", "Mon", "Tue"}));
    EXPECT_EQ(cells(*doc, 1573, 760), (Names{"Follow-up", "Annual review", "Checkup", "Checkup"}));
    EXPECT_EQ(cells(*doc, 3115, 42)[0], "(217)555-0101");
    EXPECT_EQ(cells(*doc, 3104, 385)[0], "(217)555-0199");
    EXPECT_EQ(cells(*doc, 3094, 740)[0], "A-Ann");
    EXPECT_EQ(cells(*doc, 4646, 31)[0], "12/05/2026");
    EXPECT_EQ(cells(*doc, 4594, 302)[0], "Dr. Chen");
    // The report's own settings entry, nothing else: the browse stays for the next query.
    EXPECT_TRUE(b.is_open());
    // The browse still shows the four queried rows, so printing has not reset its query.
    EXPECT_EQ(column_of(b, 4).size(), 4u);
    b.press(close_button);
    EXPECT_FALSE(driver.has_window(title));
}

TEST_F(UserSelected, OpenSlotsAndMarkersPrintWhenTheQuerySelectsThemWithBlankNames) {
    // Four slots on January 4 and one on the next day, which the date query must leave out. The
    // holiday marker is the row with the eighth value set.
    add_slots({
        {"Dr. Brown", jan4, 9, 0, "", "", ""},
        {"LUNCH:Dr. Brown", jan4, 12, 0, "", "", ""},
        {"New Year Observed", jan4, 0, 0, "", "", "", "Y"},
        {"Dr. Brown", jan4, 10, 0, "Adams", "Ann", "Checkup"},
        {"Dr. Brown", jan4 + 1, 9, 0, "", "", ""},
    });
    auto b = open_browse();
    query(b, date_field, "01/04/2027");
    ASSERT_EQ(b.rows(list).size(), 4u);
    b.focus(print_button);
    b.press(print_button);
    auto doc = finish_report();
    ASSERT_TRUE(doc);
    EXPECT_EQ(cells(*doc, 42, 52),
              (Names{"Dr. Brown", "Dr. Brown", "LUNCH:Dr. Brown", "New Year Observed"}));
    // Each open slot or marker contributes a blank at its own position, so "Adams" stays second,
    // in line with the second "Dr. Brown" above.
    EXPECT_EQ(cells(*doc, 1573, 42), (Names{"", "Adams", "", ""}));
    EXPECT_EQ(cells(*doc, 1573, 396), (Names{"", "Ann", "", ""}));
    EXPECT_EQ(cells(*doc, 3115, 42), (Names{"", "(217)555-0101", "", ""}));
    EXPECT_EQ(cells(*doc, 4646, 31), (Names{"", "12/05/2026", "", ""}));
    b.press(close_button);
}

TEST_F(UserSelected, TheDateStampIsTheDayOfPrintingInTheShortDateFormat) {
    const fmt::DaySerial printing_day = fmt::date_from_mdy(3, 17, 2026);
    // The clock is set to a day far from the slot's own date, so a stamp taken from the slot
    // instead of the clock would be noticed.
    fmt::set_fixed_clock(printing_day, fmt::time_from_hms(8, 0));
    add_slots({{"Dr. Brown", jan4, 10, 0, "Adams", "Ann", "Checkup"}});
    auto doc = run("DAT:LASTNAME > ''");
    ASSERT_TRUE(doc);
    // Formatted through the picture at run time rather than written out here. The check that
    // follows keeps a blank result from matching a blank stamp.
    const std::string expected = fmt::Picture::parse("@D17").value().format(printing_day);
    ASSERT_FALSE(expected.empty());
    for (const rp::Page& page : doc->pages) {
        // The stamp is found by its place on the sheet, since its text is what is being tested.
        // The placeholder text must also be gone from each page.
        const auto it = std::find_if(page.items.begin(), page.items.end(), [](const auto& i) {
            return i.rect.x == 1000 + 4771 && i.rect.y == 1000 + 31;
        });
        ASSERT_NE(it, page.items.end());
        EXPECT_EQ(it->text, expected);
        EXPECT_NE(it->text, "01/04/2027");
        const bool stamp_left = std::any_of(page.items.begin(), page.items.end(), [](auto& i) {
            return i.text == reports::date_stamp_text;
        });
        EXPECT_FALSE(stamp_left);
    }
    EXPECT_EQ(doc->title, "");
}

TEST_F(UserSelected, AFilterLongerThanTheHandOverIsCutThereButPrintedWhole) {
    add_slots({{"Dr. Brown", jan4, 10, 0, "O'Brien", "Pat", "Checkup"}});
    auto b = open_browse();
    // Five fields of 255 apostrophes, each doubled in the filter, would make 2550 characters
    // before any field names. The fields left out are the date and the time.
    const std::string quotes(255, '\'');
    // The query() helper fills a single field, so the window is driven by hand here with the same
    // control numbers.
    b.press(query_button);
    auto q = driver.window(query_title);
    for (int field : {0, 3, 4, 5, 6})
        q.type(3 * field + 3, quotes);
    q.press(3 * query_fields + 3);
    b.focus(print_button);
    ASSERT_EQ(shell::QueryFilterText.size(), shell::query_filter_capacity);

    // The report's own copy is whole: it evaluates and selects nothing.
    b.press(print_button);
    tick_to_end();
    // The box for no records, not the one for a bad filter, proves that the uncut text was
    // evaluated: no slot has such values, but the expression is complete.
    expect_box(cl::no_records_caption, cl::no_records_text);
    EXPECT_FALSE(driver.has_window(progress_title));

    // The cut text alone is no filter: the report says so and prints nothing.
    driver.start(reports::prtselday);
    driver.run();
    tick_to_end();
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, reports::listing_filter_caption);
    EXPECT_NE(driver.box()->text.find("Nothing was printed."), std::string::npos);
    driver.answer(ui::buttons::ok);
    EXPECT_FALSE(driver.has_window(progress_title));
    EXPECT_FALSE(driver.has_window(cl::preview_title));
    EXPECT_TRUE(documents.empty());
    // The report leaves the hand-over as it found it.
    EXPECT_EQ(shell::QueryFilterText.size(), shell::query_filter_capacity);
    b.press(close_button);
}

TEST_F(UserSelected, AnotherBrowsesHandOverDoesNotChangeWhatThisOnePrints) {
    add_slots(book);
    auto b = open_browse();
    query(b, resource_field, "dr. brown");
    b.focus(print_button);
    // Another query browse hands its own filter over in between.
    shell::set_query_filter_text("DAT:LASTNAME = 'Adams'");
    b.press(print_button);
    auto doc = finish_report();
    ASSERT_TRUE(doc);
    // Three slots, not the one for Adams, so the browse prints with its own filter even though the
    // hand-over was replaced after the focus reached the button. "LUNCH:Dr. Brown" stays out
    // because the full resource name has to match.
    EXPECT_EQ(cells(*doc, 42, 52), (Names{"Dr. Brown", "Dr. Brown", "Dr. Brown"}));
    EXPECT_EQ(cells(*doc, 1573, 42), (Names{"", "o'brien", "O'Brien"}));
    b.press(close_button);
}

TEST_F(UserSelected, NothingSelectedBadFiltersAndCancelEndWithoutAPreview) {
    add_slots(book);
    struct Case {
        const char* name;
        std::string filter;
        std::string_view caption;
    };
    // The last two differ in how they fail, with an unknown name and with a quoted text that never
    // ends, but both must end in the same filter box.
    const Case cases[] = {
        {"selects nothing", "DAT:LASTNAME = 'Nobody'", cl::no_records_caption},
        {"unknown field", "DAT:NOSUCHFIELD = 1", reports::listing_filter_caption},
        {"broken text", "DAT:LASTNAME = 'O", reports::listing_filter_caption},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(run(c.filter));
        ASSERT_TRUE(driver.box());
        EXPECT_EQ(driver.box()->caption, c.caption);
        driver.answer(ui::buttons::ok);
        EXPECT_FALSE(driver.has_window(progress_title));
        EXPECT_FALSE(driver.has_window(cl::preview_title));
    }
    EXPECT_TRUE(documents.empty());

    // Not started through run(), which would tick the report to its end. Here the progress window
    // has to be caught before the first tick.
    driver.start([] { reports::run_prtselday("DAT:RESOURCENAME > ''"); });
    driver.run();
    ASSERT_TRUE(driver.has_window(progress_title));
    EXPECT_EQ(driver.window(progress_title).text(cl::progress::upper), "");
    driver.window(progress_title).press(cl::progress::cancel);
    EXPECT_FALSE(driver.has_window(progress_title));
    EXPECT_FALSE(driver.has_window(cl::preview_title));
    EXPECT_TRUE(documents.empty());
}

TEST_F(UserSelected, RegisteredByNameAndPagedWithNumberedFooters) {
    EXPECT_TRUE(shell::procedure_registered("usersel"));
    std::vector<Slot> many;
    for (int i = 0; i < 10; ++i)
        many.push_back({"Room " + std::string(1, char('A' + i)), jan4, 9, 0, "Lee", "Pat", "X"});
    add_slots(many);
    // Goes through the listing registered under the name instead of calling the report function,
    // so the name itself is tested. The filter selects all ten slots, as each has a last name.
    driver.start([] { EXPECT_TRUE(maintenance::run_listing("prtselday", "DAT:LASTNAME > ''")); });
    driver.run();
    auto doc = finish_report();
    ASSERT_TRUE(doc);
    // 6375 / 1365: four slots a page.
    ASSERT_EQ(doc->pages.size(), 3u);
    // Ten slots at four a page make pages of 4, 4 and 2; counting over the whole document shows
    // that none is lost or repeated at a page break.
    EXPECT_EQ(cells(*doc, 42, 52).size(), 10u);
    for (const rp::Page& page : doc->pages) {
        const auto it = std::find_if(page.items.begin(), page.items.end(), [](const auto& i) {
            return i.rect.x == 1000 + 5250 && i.rect.y == 9000 + 30;
        });
        ASSERT_NE(it, page.items.end());
        // The number comes from the page itself, so each footer has to match its own sheet and not
        // just hold some number.
        EXPECT_EQ(it->text, "Page    " + std::to_string(page.number));
        EXPECT_EQ(it->font.points, 8);
        const bool named = std::any_of(page.items.begin(), page.items.end(), [](auto& i) {
            return i.rect.x == 1000 + 52 && i.rect.y == 9000 + 10 && i.font.points == 8 &&
                   !i.text.empty();
        });
        EXPECT_TRUE(named);
    }
}

TEST_F(UserSelected, TheBrowseListsEveryColumnThroughItsPicture) {
    add_slots({{"Dr. Brown", jan4, 14, 5, "Adams", "Ann", "Checkup"}});
    auto b = open_browse();
    const auto rows = b.rows(list);
    ASSERT_EQ(rows.size(), 1u);
    // Stops the test when columns are missing, because index 8 is read below.
    ASSERT_GE(rows[0].size(), 9u);
    EXPECT_EQ(trimmed(rows[0][0]), "Dr. Brown");
    EXPECT_EQ(trimmed(rows[0][1]), "01/04/2027");
    // 14:05 is shown on a twelve-hour clock with a leading zero, unlike the export, which pads the
    // hour with a blank.
    EXPECT_EQ(trimmed(rows[0][2]), "02:05PM");
    EXPECT_EQ(trimmed(rows[0][3]), "Mon");
    EXPECT_EQ(trimmed(rows[0][6]), "A-Ann");
    EXPECT_EQ(trimmed(rows[0][7]), "Checkup");
    EXPECT_EQ(trimmed(rows[0][8]), "77");
    b.press(close_button);
}

// The report as a PDF in the test output folder, to be looked at as printed.
TEST_F(UserSelected, TheReportWritesAPdf) {
    add_slots(book);
    const char* out = std::getenv("HALVORIN_TEST_OUTPUT");
    // Without the environment variable the PDF goes into the test's own working folder. The folder
    // is created if needed, and one that already exists is no error.
    const std::filesystem::path dir = out ? out : folder.path().string();
    std::filesystem::create_directories(dir);
    auto doc = run("DAT:RESOURCENAME > ''");
    ASSERT_TRUE(doc);
    const auto path = dir / "prtselday.pdf";
    EXPECT_TRUE(rp::write_pdf(*doc, QString::fromStdString(path.string())).ok);
    EXPECT_TRUE(std::filesystem::exists(path));
}

} // namespace

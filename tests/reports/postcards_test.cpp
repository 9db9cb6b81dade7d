// The reminder post cards over a real slots file in a temporary working folder: the browse
// driven as an operator would, the progress window ticked by hand, the cards the preview is
// given read back, and a PDF of them.

#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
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
#include "reports/postcards.h"
#include "shell/globals.h"
#include "shell/procedures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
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
using namespace reports::prepostcards_window;

constexpr int query_fields = 8;
// Items are placed from the corner of the paper. card_texts takes body_x and body_y off to get
// places within the body, and card_height is the step from one card to the next: seven cards take
// 7 * 1313 = 9191.
constexpr int body_x = 375;
constexpr int body_y = 875;
constexpr int card_height = 1313;

// Report texts and list columns may be padded with blanks. A text of blanks alone becomes empty.
std::string right_trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

const fmt::DaySerial day = fmt::date_from_mdy(12, 18, 2026); // a Friday

// Defaults make a complete card, so a test sets just what it is about. The last name has no
// default: fill takes an empty one to mean that the slot is not booked.
struct Slot {
    std::string last;
    std::string first = "Grace";
    fmt::DaySerial date = day;
    int hour = 9;
    int minute = 0;
    std::string resource = "Dr. Alvarez";
    std::string salutation = "Ms.";
    std::string address1 = "12 Harbour Street";
    std::string address2;
    std::string city = "Springfield";
    std::string state = "IL";
    std::string zip = "62701";
    std::string reason = "Check-up";
    std::string company;
    std::string id;
};

// Each slot at a time of its own: the date, time, day and resource key is unique.
Slot booked(std::string last) {
    // Counts on through all tests of the run. The minute moves first, then the hour: slot 0 is at
    // 7:00, slot 61 at 8:01. Times repeat after 12 * 60 = 720 slots. Tests that set a time
    // themselves must keep it unique for the date and resource.
    static int made = 0;
    Slot s;
    s.last = std::move(last);
    s.hour = 7 + made / 60 % 12;
    s.minute = made % 60;
    ++made;
    return s;
}

std::string day_name(fmt::DaySerial d) {
    return std::string(fmt::weekday_abbreviation(fmt::weekday_of(d))).substr(0, 3);
}

// Sets the fields the tests use and leaves the others as they are, so the caller must hand in a
// blank record. The day is worked out from the date, so a test that moves the date need not change
// it as well.
void fill(data::Dates& r, const Slot& s) {
    data::assign(r.resourcename, s.resource);
    data::assign_digits(r.date, s.date);
    data::assign(r.day, day_name(s.date));
    r.time = fmt::time_from_hms(s.hour, s.minute);
    data::assign(r.lastname, s.last);
    data::assign(r.firstname, s.first);
    data::assign(r.salutation, s.salutation);
    data::assign(r.address1, s.address1);
    data::assign(r.address2, s.address2);
    data::assign(r.city, s.city);
    data::assign(r.state, s.state);
    data::assign(r.zipcode, s.zip);
    data::assign(r.reason, s.reason);
    data::assign(r.companyname, s.company);
    data::assign(r.idnum, s.id);
    // The last name alone decides whether the slot counts as booked.
    data::assign(r.booked, s.last.empty() ? "" : "Y");
}

void add_slots(const std::vector<Slot>& list) {
    platform::db::File& file = data::dates_file();
    ASSERT_TRUE(file.open());
    for (const Slot& s : list) {
        // One buffer serves every slot, and fill does not touch all of its fields.
        file.clear_record();
        fill(file.record_as<data::Dates>(), s);
        ASSERT_TRUE(file.add()) << s.last;
    }
    ASSERT_TRUE(file.close());
}

// The texts at one place of the card, card after card in print order.
Names card_texts(const rp::Document& doc, int x, int y) {
    Names out;
    for (const rp::Page& page : doc.pages) {
        std::vector<std::pair<int, std::string>> found;
        for (const rp::PageItem& item : page.items) {
            const int dy = item.rect.y - body_y - y;
            // The check for a negative distance is needed: -1313 % 1313 is 0 too, so an item one
            // card height above the first place would match.
            if (item.rect.x == body_x + x && dy >= 0 && dy % card_height == 0)
                found.emplace_back(dy, right_trimmed(item.text));
        }
        // Sorts by the distance down the page, so the result does not depend on the order in which
        // the report placed its items.
        std::sort(found.begin(), found.end());
        for (auto& f : found)
            out.push_back(f.second);
    }
    return out;
}

// Where the card's texts stand.
namespace at {
// Each pair is x, then y, from the corner of the card. at::day is the place of the weekday, while
// plain day is the date the slots default to.
constexpr std::pair<int, int> name{104, 188}, number{3063, 198}, address1{104, 469},
    address2{104, 708}, address3{104, 990}, greeting{4281, 63}, message_number{7365, 83},
    day{4271, 521}, date{4656, 521}, time{6031, 521}, resource{4792, 792}, reason{4271, 1021};
}

Names texts(const rp::Document& doc, std::pair<int, int> where) {
    return card_texts(doc, where.first, where.second);
}

// The expected card numbers as texts: numbers(3) gives "1", "2", "3".
Names numbers(int n) {
    Names out;
    for (int i = 1; i <= n; ++i)
        out.push_back(std::to_string(i));
    return out;
}

Names trimmed_left(Names names) {
    for (std::string& n : names)
        n.erase(0, n.find_first_not_of(' '));
    return names;
}

QString output_folder(const WorkFolder& folder) {
    // Kept after the run for a look at the cards, when the test runner names a folder.
    if (const char* out = std::getenv("HALVORIN_TEST_OUTPUT")) {
        QString path = QString::fromLocal8Bit(out) + "/postcards";
        // mkpath also succeeds when the folder is there already. If it can't be made, the output
        // goes to the temporary folder.
        if (QDir().mkpath(path))
            return path;
    }
    return QString::fromStdString(folder.path().string());
}

// Works the report in two ways: run passes a filter straight to it, while open_browse, query and
// print go through the window. The observer set in SetUp collects the documents made.
class PostCards : public ReportTest<> {
protected:
    void SetUp() override {
        ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "TESTPW", 1);
        reports_test::start_program();
        ASSERT_TRUE(data::dates_file().create());
        reports::register_postcards();
        // The observer holds a pointer to this fixture, so it must be taken away again before the
        // fixture is destroyed.
        reports::set_postcards_document_observer(
            [this](const rp::Document& d) { documents.push_back(d); });
    }

    void TearDown() override {
        // The driver goes first, while the program it drives is still up. After it the observer,
        // the listing and the procedures are cleared, so nothing of this test reaches the next
        // one.
        driver_owner.reset();
        reports::set_postcards_document_observer({});
        maintenance::set_listing("postcards", {});
        shell::clear_procedures();
        reports_test::stop_program();
        ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
    }

    // Skips the browse. The filter is copied into the started procedure, and the result is empty
    // when the run ends without a document.
    std::optional<rp::Document> run(std::string filter) {
        driver.start([filter] { reports::run_postcards(filter); });
        driver.run();
        return finish_report();
    }

    ui::testing::WindowProbe open_browse() {
        driver.start(reports::prepostcards, 25000);
        driver.run();
        return driver.window(title);
    }

    // Fills one field of the query window and completes it.
    void query(ui::testing::WindowProbe& browse, int field, std::string_view text) {
        // The name of the base class is needed, since the shorter query declared here hides the
        // one it calls.
        ReportTest::query(browse, query_button, query_fields, field, text);
    }

    // The handed-over print of the browse.
    std::optional<rp::Document> print(ui::testing::WindowProbe& browse) {
        // Focus comes before the press because the filter is handed over by then: tests below read
        // QueryFilterText after the focus alone.
        browse.focus(print_button);
        browse.press(print_button);
        return finish_report();
    }

    // Reads one column of all rows shown, counted from 0. A row without that column throws and
    // fails the test.
    Names column_of(ui::testing::WindowProbe& w, std::size_t column) {
        Names out;
        for (const auto& row : w.rows(list))
            out.push_back(right_trimmed(row.at(column)));
        return out;
    }
};

TEST_F(PostCards, WithoutAQueryEveryBookedSlotPrintsInLastNameOrderNumberedFromOneEachRun) {
    // Two slots without a last name stand among the booked ones. They must appear neither in the
    // browse nor on a card.
    Slot open_slot = booked("");
    open_slot.hour = 11;
    Slot open_later = open_slot;
    open_later.minute = 30;
    Slot past = booked("Baker");
    past.date = fmt::date_from_mdy(3, 2, 2020);
    past.first = "Ann";
    Slot later = booked("Adams");
    later.date = day + 1;
    Slot earlier = booked("Adams");
    earlier.hour = 14;
    earlier.minute = 30;
    Slot other = booked("Adams");
    other.first = "Bea";
    other.date = day - 5;
    Slot chen = booked("Chen");
    chen.hour = 10;
    // These three can share nine o'clock because their dates differ. The slots left on the common
    // date get hours of their own.
    for (Slot* s : {&past, &later, &other}) {
        s->hour = 9;
        s->minute = 0;
    }
    chen.minute = 0;
    // Added out of order, so the order of the list and of the cards can't come from the order of
    // the records.
    add_slots({past, open_slot, later, chen, earlier, open_later, other});

    auto b = open_browse();
    EXPECT_EQ(b.focused(), list);
    // Column 4 is the last name. Five of the seven slots are listed.
    EXPECT_EQ(column_of(b, 4), (Names{"Adams", "Adams", "Adams", "Baker", "Chen"}));

    // No query: the browse's own filter is handed over, never the "No query" message.
    b.focus(print_button);
    EXPECT_EQ(shell::QueryFilterText, reports::postcards_browse_filter);
    auto doc = print(b);
    EXPECT_FALSE(driver.box());
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->title, "Post Cards");
    ASSERT_EQ(doc->pages.size(), 1u);
    // Last name, first name, date.
    EXPECT_EQ(texts(*doc, at::name), (Names{"Ms. Bea Adams", "Ms. Grace Adams", "Ms. Grace Adams",
                                            "Ms. Ann Baker", "Ms. Grace Chen"}));
    // The two cards for Grace Adams tie on both names, so the date decides: the 18th comes before
    // the 19th although its time of day is later. Bea comes ahead of them by first name.
    EXPECT_EQ(texts(*doc, at::date),
              (Names{"12/13/2026", "12/18/2026", "12/19/2026", "03/02/2020", "12/18/2026"}));
    EXPECT_EQ(texts(*doc, at::time),
              (Names{"09:00AM", "02:30PM", "09:00AM", "09:00AM", "10:00AM"}));
    EXPECT_EQ(texts(*doc, at::day), (Names{"Sun", "Fri", "Sat", "Mon", "Fri"}));
    EXPECT_EQ(texts(*doc, at::resource), Names(5, "Dr. Alvarez"));
    // Both halves carry the card's number.
    EXPECT_EQ(trimmed_left(texts(*doc, at::number)), numbers(5));
    EXPECT_EQ(trimmed_left(texts(*doc, at::message_number)), numbers(5));
    // The number is set to the right in six places.
    EXPECT_EQ(texts(*doc, at::number)[0], "     1");

    // The next run counts again from 1.
    auto again = print(b);
    ASSERT_TRUE(again);
    EXPECT_EQ(trimmed_left(texts(*again, at::number)), numbers(5));
    EXPECT_TRUE(b.is_open());
    b.press(close_button);
    EXPECT_FALSE(driver.has_window(title));
}

TEST_F(PostCards, TheCardLinesFollowAddressSalutationReasonAndFirstName) {
    struct Case {
        const char* what;
        Slot slot;
        std::string name, address2, address3, reason, greeting;
    };
    // Books a slot at a time of its own and lets the case change just the fields it is about.
    auto with = [](std::string last, auto change) {
        Slot s = booked(std::move(last));
        change(s);
        return s;
    };
    const std::string long_city(25, 'C');
    // The last names run from A to G in the order of the cases. As the cards print by last name,
    // card i belongs to case i, and a new case must keep to this.
    const std::vector<Case> cases = {
        {"second address line", with("A", [](Slot& s) { s.address2 = "Suite 400"; }), "Ms. Grace A",
         "Suite 400", "Springfield IL 62701", "For: Check-up", "Grace,"},
        {"no second address line", with("B", [](Slot&) {}), "Ms. Grace B", "Springfield IL 62701",
         "", "For: Check-up", "Grace,"},
        {"blank salutation", with("C", [](Slot& s) { s.salutation = ""; }), " Grace C",
         "Springfield IL 62701", "", "For: Check-up", "Grace,"},
        {"blank reason and first name",
         with("D",
              [](Slot& s) {
                  // The blanks between the parts stay when a part is missing: the name line has
                  // two blanks before "D", and the greeting is the comma alone.
                  s.reason = "";
                  s.first = "";
              }),
         "Ms.  D", "Springfield IL 62701", "", "", ","},
        // State and zip code keep their widths: "IL" then ten places of zip code.
        {"short state and zip",
         with("E",
              [](Slot& s) {
                  // The state fills two places, so "N" is followed by its own blank and the one
                  // before the zip code: "N  123".
                  s.state = "N";
                  s.zip = "123";
              }),
         "Ms. Grace E", "Springfield N  123", "", "For: Check-up", "Grace,"},
        {"long city on the third line",
         with("F",
              [&](Slot& s) {
                  // City, state and zip code take 25 + 1 + 2 + 1 + 10 = 39 characters. The third
                  // line holds 35 and ends at "62701-"; in the next case the second line, with 45
                  // places, shows them whole.
                  s.address2 = "Building 7";
                  s.city = long_city;
                  s.zip = "62701-1234";
              }),
         "Ms. Grace F", "Building 7", (long_city + " IL 62701-1234").substr(0, 35), "For: Check-up",
         "Grace,"},
        {"long city on the second line",
         with("G",
              [&](Slot& s) {
                  s.city = long_city;
                  s.zip = "62701-1234";
              }),
         "Ms. Grace G", long_city + " IL 62701-1234", "", "For: Check-up", "Grace,"},
    };
    std::vector<Slot> cases_slots;
    for (const Case& c : cases)
        cases_slots.push_back(c.slot);
    add_slots(cases_slots);

    auto doc = run(std::string(reports::postcards_browse_filter));
    ASSERT_TRUE(doc);
    const Names names = texts(*doc, at::name), first = texts(*doc, at::address1),
                second = texts(*doc, at::address2), third = texts(*doc, at::address3),
                reasons = texts(*doc, at::reason), greetings = texts(*doc, at::greeting);
    // Fatal, because the loop indexes the texts and the cases together.
    ASSERT_EQ(names.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(names[i], cases[i].name);
        EXPECT_EQ(first[i], "12 Harbour Street");
        EXPECT_EQ(second[i], cases[i].address2);
        EXPECT_EQ(third[i], cases[i].address3);
        EXPECT_EQ(reasons[i], cases[i].reason);
        EXPECT_EQ(greetings[i], cases[i].greeting);
    }

    // The card variables themselves, blank-padded to their widths.
    data::Dates slot;
    // fill expects a blank record, and here there is no file buffer to clear.
    std::memset(&slot, ' ', sizeof slot);
    fill(slot, cases[5].slot);
    reports::CardLines card;
    reports::build_card(slot, card);
    // The second call on the same card shows that the number goes up by one each time and that the
    // lines are built anew at their widths, not added to. The slot is the one whose third address
    // line has to be cut.
    reports::build_card(slot, card);
    EXPECT_EQ(card.card_number, 2);
    EXPECT_EQ(card.name_line.size(), 40u);
    EXPECT_EQ(card.second_address.size(), 45u);
    EXPECT_EQ(card.third_address.size(), 35u);
    EXPECT_EQ(card.reason_line.size(), 40u);
    EXPECT_EQ(card.greeting.size(), 20u);
}

TEST_F(PostCards, AQueryByFieldsTheCardsDoNotPrintSelectsTheListedSlots) {
    struct Case {
        const char* what;
        int field;
        const char* text;
        Names printed;
    };
    // The texts differ in case from the stored ones on purpose: "acme" must find "Acme" and
    // "ACME", and "X-17" must find "x-17". The date is typed with a two-digit year.
    const Case cases[] = {
        {"company name", 5, "acme", {"Ms. Grace Lopez", "Ms. Grace Young"}},
        {"identity number", 7, "X-17", {"Ms. Grace Kim"}},
        {"date", 1, "12/19/26", {"Ms. Grace Young"}},
    };
    Slot kim = booked("Kim");
    kim.id = "x-17";
    kim.company = "Other Co";
    Slot lopez = booked("Lopez");
    lopez.company = "Acme";
    lopez.id = "X-18";
    Slot young = booked("Young");
    young.company = "ACME";
    young.date = day + 1;
    // Matches the company and the identity number queried, so it is kept out by the booked
    // condition alone.
    Slot unbooked = booked("");
    unbooked.company = "Acme";
    unbooked.id = "X-17";
    add_slots({young, kim, unbooked, lopez});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto b = open_browse();
        query(b, c.field, c.text);
        // The rows of the browse and the cards must agree, so the list is checked before anything
        // is printed.
        ASSERT_EQ(b.rows(list).size(), c.printed.size());
        b.focus(print_button);
        // The browse's own condition and the query's.
        EXPECT_EQ(shell::QueryFilterText.rfind(reports::postcards_browse_filter, 0), 0u)
            << shell::QueryFilterText;
        EXPECT_NE(shell::QueryFilterText.find(" AND "), std::string::npos);
        auto doc = print(b);
        ASSERT_TRUE(doc);
        EXPECT_EQ(texts(*doc, at::name), c.printed);
        EXPECT_EQ(trimmed_left(texts(*doc, at::number)), numbers(int(c.printed.size())));
        // The next case opens a browse of its own and must start without this query.
        b.press(close_button);
        EXPECT_FALSE(driver.has_window(title));
    }
}

TEST_F(PostCards, NothingSelectedABadFilterOrCancelEndWithoutCards) {
    add_slots({booked("Adams"), booked("Baker")});
    struct Case {
        const char* what;
        std::string filter;
        std::string_view caption;
    };
    // A filter that selects nothing and one that can't be read end under different captions. The
    // last text opens with a good condition and breaks off inside a quoted value, so a good start
    // does not save it.
    const Case cases[] = {
        {"selects nobody", "dat:lastname = 'Nobody'", cl::no_records_caption},
        {"unknown field", "DAT:NOSUCHFIELD = 1", reports::listing_filter_caption},
        {"broken text", "(dat:lastname > '') AND DAT:LASTNAME = 'O",
         reports::listing_filter_caption},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No document comes back, and the message box is still open for the checks that follow.
        EXPECT_FALSE(run(c.filter));
        ASSERT_TRUE(driver.box());
        EXPECT_EQ(driver.box()->caption, c.caption);
        driver.answer(ui::buttons::ok);
        EXPECT_FALSE(driver.has_window(progress_title));
        EXPECT_FALSE(driver.has_window(cl::preview_title));
    }

    // Cancel before the first slice: no preview.
    driver.start([] { reports::run_postcards("dat:lastname > ''"); });
    driver.run();
    // The progress window is up, but no slice of the report has run yet, since the test does the
    // ticking.
    ASSERT_TRUE(driver.has_window(progress_title));
    driver.window(progress_title).press(cl::progress::cancel);
    EXPECT_FALSE(driver.has_window(progress_title));
    EXPECT_FALSE(driver.has_window(cl::preview_title));
    EXPECT_TRUE(documents.empty());

    // The procedure without an argument reads QueryFilterText; a blank one still prints
    // booked cases_slots only.
    add_slots({booked("")});
    // Adams and Baker are booked and the slot just added is not. With a blank filter the report
    // itself has to leave that one out.
    shell::set_query_filter_text("");
    driver.start(reports::postcards);
    driver.run();
    auto doc = finish_report();
    ASSERT_TRUE(doc);
    EXPECT_EQ(texts(*doc, at::name), (Names{"Ms. Grace Adams", "Ms. Grace Baker"}));
    // The text is read anew when the procedure starts, so this run prints Baker alone.
    shell::set_query_filter_text("dat:lastname = 'Baker'");
    driver.start(reports::postcards);
    driver.run();
    doc = finish_report();
    ASSERT_TRUE(doc);
    EXPECT_EQ(texts(*doc, at::name), (Names{"Ms. Grace Baker"}));
}

TEST_F(PostCards, TwentyCardsFillPagesOfSevenAndPrintToPdf) {
    std::vector<Slot> cases_slots;
    // In alphabetical order, so card i + 1 is for names[i] and the first page runs from Abbott to
    // Garcia.
    const char* names[] = {"Abbott", "Bishop", "Carver", "Dalton", "Ellis",  "Fowler", "Garcia",
                           "Hughes", "Ingram", "Jensen", "Keller", "Larsen", "Moreno", "Nolan",
                           "Owens",  "Porter", "Quinn",  "Reyes",  "Santos", "Turner"};
    int i = 0;
    for (const char* name : names) {
        Slot s = booked(name);
        s.first = i % 2 ? "Grace" : "Jonas";
        s.salutation = i % 2 ? "Ms." : "Mr.";
        // Four slots an hour, a quarter of an hour apart: slot 5 is at 10:15 and the last, slot
        // 19, at 13:45. No two share a time.
        s.hour = 9 + i / 4;
        s.minute = (i % 4) * 15;
        // Every third card has a second address line and every fifth has no reason, so pages mix
        // cards with and without these lines.
        s.address2 = i % 3 == 0 ? "Apt. " + std::to_string(i + 1) : "";
        s.reason = i % 5 == 4 ? "" : "Cleaning";
        s.resource = i % 2 ? "Dr. Alvarez" : "Hygienist";
        cases_slots.push_back(s);
        ++i;
    }
    add_slots(cases_slots);
    auto b = open_browse();
    driver.screenshot("prepostcards");
    auto doc = print(b);
    ASSERT_TRUE(doc);
    // Twenty cards at seven a page make 7 + 7 + 6.
    ASSERT_EQ(doc->pages.size(), 3u);
    // Wraps a single page in a document of its own, so the name lines on it can be counted with
    // texts.
    auto cards_on = [&](std::size_t page) {
        rp::Document one{doc->title, doc->paper, {doc->pages[page]}};
        return texts(one, at::name).size();
    };
    EXPECT_EQ(cards_on(0), 7u);
    EXPECT_EQ(cards_on(1), 7u);
    EXPECT_EQ(cards_on(2), 6u);
    EXPECT_EQ(trimmed_left(texts(*doc, at::message_number)), numbers(20));
    // The body is 9344 high. Seven cards take 9191 of it, and an eighth would end at 10504, so no
    // item may reach below the body.
    for (const rp::Page& page : doc->pages)
        for (const rp::PageItem& item : page.items)
            EXPECT_LE(item.rect.y + item.rect.height, body_y + 9344) << item.text;

    const QString out = output_folder(folder);
    const QString pdf = out + "/cards.pdf";
    auto status = rp::write_pdf(*doc, pdf);
    ASSERT_TRUE(status) << status.message;
    QProcess text;
    // Turns the first page alone into text on standard output, so the counts below are for seven
    // cards.
    text.start("pdftotext", {"-layout", "-f", "1", "-l", "1", pdf, "-"});
    // waitForFinished also returns false when the program can't be started. The test is then
    // marked as skipped and ends here, after the checks on the document and the writing of the
    // PDF.
    if (!text.waitForFinished() || text.exitCode() != 0)
        GTEST_SKIP() << "poppler-utils are not installed";
    const QString page1 = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_EQ(page1.count("You have an appointment on:"), 7);
    EXPECT_TRUE(page1.contains("Mr. Jonas Abbott")) << page1.toStdString();
    EXPECT_TRUE(page1.contains("Apt. 1")) << page1.toStdString();
    QProcess pictures;
    // Makes one picture a page for a person to look at. The test checks that the tool finished,
    // not what the pictures show.
    pictures.start("pdftoppm", {"-png", "-r", "60", pdf, out + "/cards"});
    EXPECT_TRUE(pictures.waitForFinished());
    b.press(close_button);
}

TEST_F(PostCards, TheBrowseStartsByNameAndItsHelpButtonOpensItsOwnTopic) {
    // The stream is a temporary and closes at the end of this statement, so the help file is
    // complete before it is named to the program. It has two topics, so opening the wrong one can
    // be told apart.
    std::ofstream("halvorin.hlp") << "<html><body><a name=\"prepostcards\"></a><h2>Post cards</h2>"
                                     "<a name=\"Makeselection\"></a><h2>Making a selection</h2>"
                                     "<p>Run a query first.</p></body></html>";
    ui::set_help_file("halvorin.hlp");
    add_slots({booked("Adams")});
    EXPECT_TRUE(shell::procedure_registered("prepostcards"));
    // Started by its registered name, which needs the registration done in SetUp.
    driver.start([] { shell::run_procedure("prepostcards"); }, 25000);
    driver.run();
    ASSERT_TRUE(driver.has_window(title));
    auto b = driver.window(title);
    EXPECT_EQ(b.headers(list), (Names{"Resource Name", "Date", "Time", "Day", "LASTNAME",
                                      "FIRSTNAME", "Company Name"}));
    EXPECT_EQ(b.text(query_button), "First Select Records");
    EXPECT_EQ(b.text(print_button), "Then Print Labels");
    b.press(help_button);
    EXPECT_TRUE(driver.help_showing());
    EXPECT_EQ(driver.help_topic(), help_button_topic);
    b.press(close_button);
    EXPECT_FALSE(driver.has_window(title));

    // The browse and the report's progress window keep their places in sections of their
    // own.
    auto again = open_browse();
    // Printing opens the progress window, without which the report would have no place to store in
    // its section.
    EXPECT_TRUE(print(again));
    again.press(close_button);
    // The settings are shut down before the file is read, so that the sections are looked for in
    // what is on disk.
    shell::AppSettings.shut_down();
    std::ifstream ini("halvorin.ini");
    // The extra parentheses around the first argument keep this from being read as the declaration
    // of a function.
    const std::string settings((std::istreambuf_iterator<char>(ini)),
                               std::istreambuf_iterator<char>());
    EXPECT_NE(settings.find("[prepostcards]"), std::string::npos) << settings;
    EXPECT_NE(settings.find("[postcards]"), std::string::npos) << settings;
    // Sets the settings up again, since TearDown still has to stop a running program.
    shell::AppSettings.set_up("halvorin.ini");
}

} // namespace

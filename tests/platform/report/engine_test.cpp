/*
 * Runs small report layouts through the engine and checks the pages that come out. A test builds a
 * layout of detail bands, optional groups and page areas, hands it to an Engine, calls begin,
 * add_record once per detail and finish, then reads the finished pages. The pagination tests
 * choose band heights against a body 1000 high, so that the expected page breaks follow from
 * simple sums. Later tests look at single items, at the formatter that turns values into text, and
 * at the order of calls the engine insists on.
 */
#include "platform/report/engine.h"
#include "platform/report/fonts.h"
#include "report_fixture.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace report = platform::report;
using report::Band;
using report::Engine;
using report::Group;
using report::ItemKind;
using report::Layout;
using report::Value;
using report_test::count_text;
using report_test::find_text;
using report_test::Record;
using report_test::source;
using report_test::texts;

namespace {

// Item positions in a layout are relative to their area or band, and the engine adds the origin.
// These rectangles do not overlap vertically, so the helpers below can tell from an item's y alone
// which area it came from.
constexpr report::Rect body{1000, 2000, 6000, 1000};
constexpr report::Rect header_rect{1000, 1000, 6000, 500};
constexpr report::Rect footer_rect{1000, 9000, 6000, 219};

// A listing of NAME per record, grouped by RES: the header shows the resource of the record
// that starts the page, the footer the page number and the last name on the page.
Layout grouped_listing(int detail_height, std::optional<Band> group_footer, bool page_break) {
    Layout layout;
    layout.job_title = "Grouped";
    layout.body = body;
    layout.header = report::PageArea{header_rect,
                                     {report::text({0, 21, 6000, 229}, "Daily Schedule:").bold(),
                                      report::field("RES", "@s30", {3604, 10})}};
    layout.footer =
        report::PageArea{footer_rect,
                         {report::page_number("@pPage <<<#p", {5250, 31, 698, 135}).sized(8),
                          report::field("NAME", "@s20", {0, 31})}};
    // The name sits 10 below the top of its band, hence the "+ 10" in the position checks further
    // down. The last value of a Band is its keep count, and 0 ties it to nothing.
    layout.details.push_back(Band{detail_height, {report::field("NAME", "@s20", {10, 10})}, 0});
    Group group;
    group.field = "RES";
    group.footer = std::move(group_footer);
    group.page_break_after = page_break;
    layout.groups.push_back(std::move(group));
    return layout;
}

// Runs `layout` over groups of the given sizes: resources "A", "B", "C" ... with records
// named "A1", "A2" ...
report::Document run_groups(Layout layout, const std::vector<int>& sizes) {
    Engine engine(std::move(layout));
    engine.begin();
    for (std::size_t g = 0; g < sizes.size(); ++g) {
        std::string res(1, char('A' + g));
        for (int i = 1; i <= sizes[g]; ++i) {
            Record record{{"RES", res}, {"NAME", res + std::to_string(i)}};
            // The record lives for this pass only, while the footer that shows its name can be due
            // in a later call, once the next record or finish ends the page.
            engine.add_record(source(record));
        }
    }
    // The last group's footer and the last page's footer are due only here, since nothing earlier
    // tells the engine that no record follows.
    engine.finish();
    return engine.take_document();
}

std::string header_resource(const report::Page& page) {
    // The header's field follows its static title.
    for (const auto& item : page.items)
        if (item.kind == ItemKind::Field && item.rect.y == header_rect.y + 10)
            return item.text;
    // A page without a header field gives "?", which matches no resource and so shows up as a
    // plain mismatch.
    return "?";
}

// The kind test leaves out static text such as group footers, and the y range, 2000 up to but not
// including 3000, leaves out the page header at 1010 and the page footer at 9031.
std::vector<std::string> names_on(const report::Page& page) {
    std::vector<std::string> names;
    for (const auto& item : page.items)
        if (item.kind == ItemKind::Field && item.rect.y >= body.y &&
            item.rect.y < body.y + body.height)
            names.push_back(item.text);
    return names;
}

} // namespace

// Group A takes 3 * 200 + 100 = 700 and its break ends page 1. B1 to B5 fill page 2 exactly, and
// B6 and B7 go to page 3 with the group footer.
TEST(ReportPagination, ThreeGroupsPageHeadersNumbersAndFooters) {
    // Five 200-high details fill a page; each group ends with a blank 100-high footer and a
    // page break. B has seven records, so it runs on to a second page under its header.
    auto doc = run_groups(grouped_listing(200, Band{100, {}, 0}, true), {3, 7, 2});
    ASSERT_EQ(doc.pages.size(), 4u);
    EXPECT_EQ(doc.title, "Grouped");

    const std::vector<std::string> headers{"A", "B", "B", "C"};
    const std::vector<std::vector<std::string>> names{
        {"A1", "A2", "A3"}, {"B1", "B2", "B3", "B4", "B5"}, {"B6", "B7"}, {"C1", "C2"}};
    for (std::size_t p = 0; p < doc.pages.size(); ++p) {
        const auto& page = doc.pages[p];
        SCOPED_TRACE("page " + std::to_string(p + 1));
        EXPECT_EQ(page.number, int(p + 1));
        EXPECT_EQ(header_resource(page), headers[p]);
        EXPECT_EQ(count_text(page, "Daily Schedule:"), 1);
        // The picture has four places, of which three may be blank, so a one-digit page number
        // follows "Page" after four blanks.
        const auto* number = find_text(page, "Page    " + std::to_string(p + 1));
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->kind, ItemKind::PageNumber);
        EXPECT_EQ(number->font.points, 8);
        EXPECT_EQ(number->rect, (report::Rect{6250, 9031, 698, 135}));
        // The footer shows the last record of its page.
        const report::PageItem* footer_name = nullptr;
        // The page number lies at the same height as the name, so the kind is needed to tell them
        // apart.
        for (const auto& item : page.items)
            if (item.kind == ItemKind::Field && item.rect.y == footer_rect.y + 31)
                footer_name = &item;
        ASSERT_NE(footer_name, nullptr);
        EXPECT_EQ(footer_name->text, names[p].back());
        auto body_names = names_on(page);
        EXPECT_EQ(body_names, names[p]);
    }
    // The title is bold, the rest in the layout's default font.
    const auto* title = find_text(doc.pages[0], "Daily Schedule:");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->font.bold);
    EXPECT_EQ(title->font.family, "Arial");
    EXPECT_EQ(title->font.points, 10);
}

// The delicate cases are full pages. Five details use up 5 * 200 = 1000, leaving no room for the
// blank 100-high group footer; it must be dropped, because moving it would produce a page without
// records. With four details the footer ends at 900 and still fits.
TEST(ReportPagination, PageCountsWithoutBlankPages) {
    struct Case {
        const char* what;
        std::vector<int> sizes;
        std::vector<std::string> headers;
    };
    const Case cases[] = {
        {"one record", {1}, {"A"}},
        {"a group that exactly fills a page", {5}, {"A"}},
        {"every group exactly fills its page", {5, 5, 5}, {"A", "B", "C"}},
        {"a group of two full pages", {10}, {"A", "A"}},
        {"one record past a full page", {6, 5}, {"A", "A", "B"}},
        {"the footer still fits", {4, 1}, {"A", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = run_groups(grouped_listing(200, Band{100, {}, 0}, true), c.sizes);
        ASSERT_EQ(doc.pages.size(), c.headers.size());
        for (std::size_t p = 0; p < doc.pages.size(); ++p) {
            EXPECT_EQ(header_resource(doc.pages[p]), c.headers[p]);
            // The page count alone could be right while one page is empty and another overfull, so
            // each page must also hold a name.
            EXPECT_FALSE(names_on(doc.pages[p]).empty()) << "blank page " << p + 1;
        }
    }
}

TEST(ReportPagination, NoRecordsGiveNoPages) {
    // With no groups, begin is followed directly by finish. Header and footer alone must not open
    // a page.
    auto doc = run_groups(grouped_listing(200, Band{100, {}, 0}, true), {});
    EXPECT_TRUE(doc.pages.empty());
}

// Unlike a blank footer, one that holds text may not be dropped.
TEST(ReportPagination, PrintingFooterThatDoesNotFitMovesToTheNextPage) {
    // A group exactly fills page 1; its footer has text, so it goes to page 2 under the
    // header of that group's last record, and the next group starts page 3.
    Band footer{150, {report::text({0, 0}, "End of group")}, 0};
    auto doc = run_groups(grouped_listing(200, footer, true), {5, 1});
    ASSERT_EQ(doc.pages.size(), 3u);
    EXPECT_EQ(header_resource(doc.pages[1]), "A");
    const auto* end = find_text(doc.pages[1], "End of group");
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->rect.y, body.y);
    EXPECT_EQ(header_resource(doc.pages[2]), "B");
    EXPECT_EQ(count_text(doc.pages[2], "End of group"), 1);
}

// Three bands of 300 reach 900, and the remaining 100 cannot take a fourth. Bands are moved whole,
// so A4 lands at the top of page 2.
TEST(ReportPagination, RecordThatDoesNotFitStartsTheNextPageAtTheTop) {
    auto doc = run_groups(grouped_listing(300, std::nullopt, false), {4});
    ASSERT_EQ(doc.pages.size(), 2u);
    EXPECT_EQ(names_on(doc.pages[0]), (std::vector<std::string>{"A1", "A2", "A3"}));
    const auto* a4 = find_text(doc.pages[1], "A4");
    ASSERT_NE(a4, nullptr);
    EXPECT_EQ(a4->rect.x, body.x + 10);
    EXPECT_EQ(a4->rect.y, body.y + 10);
    const auto* a3 = find_text(doc.pages[0], "A3");
    ASSERT_NE(a3, nullptr);
    EXPECT_EQ(a3->rect.y, body.y + 600 + 10);
}

// The run adds up to 400 + 100 + 400 + 100 = 1000, so the last footer still fits the body exactly.
// The page header keeps showing A, the resource of the record that opened the page, although B
// follows on it.
TEST(ReportPagination, GroupsWithoutPageBreakShareAPage) {
    auto doc = run_groups(grouped_listing(200, Band{100, {}, 0}, false), {2, 2});
    ASSERT_EQ(doc.pages.size(), 1u);
    // A1, A2, footer, B1, B2: B1 starts below the blank footer.
    const auto* b1 = find_text(doc.pages[0], "B1");
    ASSERT_NE(b1, nullptr);
    EXPECT_EQ(b1->rect.y, body.y + 500 + 10);
    EXPECT_EQ(header_resource(doc.pages[0]), "A");
}

// The first three spellings count as one group, so the only break comes before "Room B". A strict
// comparison would give four groups and, with a page break after each, four pages.
TEST(ReportPagination, GroupBreaksIgnoreCaseAndTrailingBlanks) {
    Engine engine(grouped_listing(200, Band{100, {}, 0}, true));
    engine.begin();
    for (const char* res : {"Room A", "ROOM A   ", "room a", "Room B"}) {
        Record r{{"RES", std::string(res)}, {"NAME", std::string("x")}};
        engine.add_record(source(r));
    }
    engine.finish();
    EXPECT_EQ(engine.pages().size(), 2u);
}

namespace {

Layout keep_layout(int detail_height, int keep_height, int keep) {
    Layout layout = grouped_listing(detail_height, std::nullopt, false);
    // This becomes detail band 1, and add_record prints it only when given that index. Its text is
    // static, so names_on does not count it.
    layout.details.push_back(Band{keep_height, {report::text({0, 0}, "Kept")}, keep});
    return layout;
}

} // namespace

// Three details reach 900 and the kept band needs 150, so it has to go to page 2. Its keep count
// of 1 takes A3 along, which puts A3 at the top and "Kept" 300 below it.
TEST(ReportPagination, KeepWithPreviousTakesThePreviousBandAlong) {
    Engine engine(keep_layout(300, 150, 1));
    engine.begin();
    for (int i = 1; i <= 3; ++i) {
        Record r{{"RES", std::string("A")}, {"NAME", "A" + std::to_string(i)}};
        engine.add_record(source(r));
    }
    // The values repeat those of A3 because this band belongs to the same record. The same RES
    // also keeps it inside the current group.
    Record last{{"RES", std::string("A")}, {"NAME", std::string("A3")}};
    engine.add_record(source(last), 1);
    engine.finish();
    const auto& pages = engine.pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(names_on(pages[0]), (std::vector<std::string>{"A1", "A2"}));
    EXPECT_EQ(names_on(pages[1]), (std::vector<std::string>{"A3"}));
    const auto* kept = find_text(pages[1], "Kept");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->rect.y, body.y + 300);
    // Page 1's footer now ends with A2, the last band left on it.
    EXPECT_EQ(count_text(pages[0], "A2"), 2);
}

// When the keep rule cannot be met it is given up altogether: the three details stay on page 1 and
// the kept band goes to page 2 by itself. In the second case the block would be 300 + 900 = 1200
// high, more than the body's 1000.
TEST(ReportPagination, KeepWithPreviousThatCannotBeMetBreaksAlone) {
    struct Case {
        const char* what;
        int detail_height, kept_height, keep;
        std::size_t pages;
        std::vector<std::string> first_page;
    };
    const Case cases[] = {
        // Moving all three previous bands would leave page 1 empty.
        {"more bands than the page holds", 300, 200, 5, 2, {"A1", "A2", "A3"}},
        // The moved band and the kept one together are taller than a page.
        {"the block would not fit a page", 300, 900, 1, 2, {"A1", "A2", "A3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine(keep_layout(c.detail_height, c.kept_height, c.keep));
        engine.begin();
        for (int i = 1; i <= 3; ++i) {
            Record r{{"RES", std::string("A")}, {"NAME", "A" + std::to_string(i)}};
            engine.add_record(source(r));
        }
        Record r{{"RES", std::string("A")}, {"NAME", std::string("A3")}};
        engine.add_record(source(r), 1);
        engine.finish();
        ASSERT_EQ(engine.pages().size(), c.pages);
        EXPECT_EQ(names_on(engine.pages()[0]), c.first_page);
    }
}

TEST(ReportPagination, ChainedKeepWithPreviousFillsWholePages) {
    // Cards that each keep with the card before: no page can honour them all, so pages are
    // filled and nothing moves back and forth.
    Layout layout;
    layout.job_title = "Post Cards";
    layout.body = {375, 875, 8427, 9344};
    report::Item number = report::field("N", "", {104, 188});
    // Seven cards take 7 * 1313 = 9191 of the 9344 available and an eighth does not fit, so 20
    // cards split into 7, 7 and 6.
    layout.details.push_back(Band{1313, {number}, 1});
    Engine engine(layout);
    engine.begin();
    for (int i = 1; i <= 20; ++i) {
        Record r{{"N", std::int64_t(i)}};
        engine.add_record(source(r));
    }
    engine.finish();
    ASSERT_EQ(engine.pages().size(), 3u);
    // The layout has no header, footer or group, so the number of texts on a page equals its
    // number of cards.
    EXPECT_EQ(texts(engine.pages()[0]).size(), 7u);
    EXPECT_EQ(texts(engine.pages()[1]).size(), 7u);
    EXPECT_EQ(texts(engine.pages()[2]).size(), 6u);
    EXPECT_EQ(texts(engine.pages()[1]).front(), "8");
}

// A band of 1500 cannot fit a body of 1000 on any page. It must still be printed, one to a page,
// instead of being pushed on forever. The blank group footer finds no room either and adds no
// page.
TEST(ReportPagination, BandTallerThanThePagePrintsOncePerPage) {
    auto doc = run_groups(grouped_listing(1500, Band{100, {}, 0}, true), {3});
    ASSERT_EQ(doc.pages.size(), 3u);
    for (std::size_t p = 0; p < 3; ++p)
        EXPECT_EQ(names_on(doc.pages[p]).size(), 1u);
}

TEST(ReportPagination, NestedGroupsKeepTheirFootersTogether) {
    Layout layout;
    layout.body = body;
    layout.header = report::PageArea{header_rect, {report::field("RES", "", {0, 10})}};
    layout.details.push_back(Band{100, {report::field("NAME", "", {0, 0})}, 0});
    Group outer;
    outer.field = "RES";
    outer.header = Band{100, {report::field("RES", "", {0, 0}).bold()}, 0};
    outer.footer = Band{100, {report::text({0, 0}, "end of resource")}, 0};
    outer.page_break_after = true;
    // DAY changes within a resource, so its group closes first. When RES changes as well, both
    // footers are due, and the inner group's page break has to wait until the outer footer is
    // printed.
    Group inner;
    inner.field = "DAY";
    inner.footer = Band{100, {report::text({0, 0}, "end of day")}, 0};
    inner.page_break_after = true;
    // Groups are listed from the outermost to the innermost.
    layout.groups = {outer, inner};

    Engine engine(layout);
    engine.begin();
    const std::vector<std::vector<std::string>> rows{
        {"A", "Mon", "a1"}, {"A", "Mon", "a2"}, {"A", "Tue", "a3"}, {"B", "Mon", "b1"}};
    for (const auto& row : rows) {
        Record r{{"RES", row[0]}, {"DAY", row[1]}, {"NAME", row[2]}};
        engine.add_record(source(r));
    }
    engine.finish();
    const auto& pages = engine.pages();
    ASSERT_EQ(pages.size(), 3u);
    // The group header opens the group, the inner footer ends its page, and the outer
    // footer stays with the inner one instead of starting a page of its own.
    EXPECT_EQ(texts(pages[0]), (std::vector<std::string>{"A", "A", "a1", "a2", "end of day"}));
    // The single "A" is the page header. The group header is not repeated when the group runs on
    // to another page.
    EXPECT_EQ(texts(pages[1]),
              (std::vector<std::string>{"A", "a3", "end of day", "end of resource"}));
    EXPECT_EQ(texts(pages[2]),
              (std::vector<std::string>{"B", "B", "b1", "end of day", "end of resource"}));
}

TEST(ReportItems, EveryKindLandsWhereTheLayoutPutsIt) {
    report_test::gui();
    // The variable below captures this by reference, so it is evaluated while each band is
    // printed. The layout is built while card is 0, yet the records must show 1 and 2.
    int card = 0;
    std::vector<std::string> pictures_seen;
    // Replaces the usual formatter with one that marks each value and notes its picture, so the
    // checks can see which items went through it and with what raw value.
    report::Formatter formatter = [&](const Value& v, std::string_view picture) {
        pictures_seen.emplace_back(picture);
        return "<" + report::value_text(v) + ">";
    };
    Layout layout;
    layout.job_title = "Items";
    layout.default_font = report::Font{"Arial", 10, false};
    layout.body = {1000, 2083, 6000, 6917};
    std::string memo = "one two three four five six seven eight nine ten eleven twelve "
                       "thirteen fourteen fifteen sixteen seventeen eighteen nineteen twenty";
    // The box reaches down to 281 + 823 = 1104, far below the band's own 448. Only the band's
    // height moves the next record down, so items may overhang it. The line's height of -802 runs
    // upward and must reach the page unchanged.
    layout.details.push_back(Band{
        448,
        {report::text({219, 323}, "Time"), report::field("DAT:TIME", "@t03", {83, 31, 698, 167}),
         report::variable([&](const report::FieldSource&) { return Value{std::int64_t(card)}; },
                          "@n-6", {3063, 198})
             .sized(8),
         report::box({10, 281, 6000, 823}), report::line(2885, 1073, 0, -802),
         report::check_box("DAT:KEPTAPPT", "Kept Appt", {4469, 21, 1146, 208}),
         report::text_box("KEY:DESCRIPTION", {3021, 21, 1500, 340}),
         report::text({0, 20, 6000, 220}, "Centred").bold().aligned(report::Align::Center)},
        0});
    Engine engine(layout, formatter);
    engine.begin();
    for (const char* kept : {"Y", "N"}) {
        ++card;
        Record r{{"DAT:TIME", std::int64_t(3240001)},
                 {"DAT:KEPTAPPT", std::string(kept)},
                 {"KEY:DESCRIPTION", memo}};
        engine.add_record(source(r));
    }
    engine.finish();
    ASSERT_EQ(engine.pages().size(), 1u);
    const auto& items = engine.pages()[0].items;
    // Eight items for each of two records, in layout order. Index 8 + n is therefore the second
    // record's copy of item n.
    ASSERT_EQ(items.size(), 16u);

    // First record's band at the top of the body, the second 448 lower.
    EXPECT_EQ(items[0].kind, ItemKind::Text);
    // Origin plus offset: 1000 + 219 = 1219 across and 2083 + 323 = 2406 down. A text without a
    // size keeps 0 for both.
    EXPECT_EQ(items[0].rect, (report::Rect{1219, 2406, 0, 0}));
    EXPECT_EQ(items[0].text, "Time");
    EXPECT_EQ(items[1].kind, ItemKind::Field);
    EXPECT_EQ(items[1].text, "<3240001>");
    EXPECT_EQ(items[1].rect, (report::Rect{1083, 2114, 698, 167}));
    EXPECT_EQ(items[2].kind, ItemKind::Variable);
    EXPECT_EQ(items[2].text, "<1>");
    EXPECT_EQ(items[2].font.points, 8);
    EXPECT_EQ(items[8 + 2].text, "<2>");
    EXPECT_EQ(items[3].kind, ItemKind::Box);
    EXPECT_EQ(items[3].rect, (report::Rect{1010, 2364, 6000, 823}));
    EXPECT_EQ(items[4].kind, ItemKind::Line);
    EXPECT_EQ(items[4].rect, (report::Rect{3885, 3156, 0, -802}));
    EXPECT_EQ(items[5].kind, ItemKind::CheckBox);
    EXPECT_EQ(items[5].text, "Kept Appt");
    EXPECT_TRUE(items[5].checked);
    EXPECT_FALSE(items[8 + 5].checked);
    EXPECT_EQ(items[8 + 5].rect.y, 2083 + 448 + 21);
    EXPECT_EQ(items[7].align, report::Align::Center);
    EXPECT_TRUE(items[7].font.bold);

    // The text box keeps the whole lines that fit its width and height, and no more.
    const auto& memo_box = items[6];
    EXPECT_EQ(memo_box.kind, ItemKind::TextBox);
    const report::Font font = memo_box.font;
    // Integer division discards a line that would fit only in part.
    const int lines_fit = 340 / report::line_spacing(font);
    ASSERT_GE(lines_fit, 1);
    EXPECT_EQ(int(memo_box.lines.size()), lines_fit);
    std::string shown;
    for (const auto& l : memo_box.lines) {
        EXPECT_LE(report::text_width(font, l), 1500) << l;
        shown += (shown.empty() ? "" : " ") + l;
    }
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // lines, joined with single blanks, are an unbroken beginning of the memo. The next check
    // makes sure that something was really cut off.
    EXPECT_EQ(memo.rfind(shown, 0), 0u) << shown;
    EXPECT_LT(shown.size(), memo.size());

    // The formatter saw every field and variable with its picture, once per record
    // (text boxes without a picture show their text as it is).
    EXPECT_EQ(pictures_seen, (std::vector<std::string>{"@t03", "@n-6", "@t03", "@n-6"}));
}

// The text is replaced after the engine has its layout but before begin, so the run already prints
// the new text. The result is the number of items changed, 0 when nothing matches.
TEST(ReportItems, StaticTextReplacedAtRunTime) {
    Layout layout = grouped_listing(200, std::nullopt, false);
    layout.header->items.push_back(report::text({4771, 31}, "<-- Date Stamp -->"));
    Engine engine(layout);
    EXPECT_EQ(engine.replace_text("<-- Date Stamp -->", "12/18/26"), 1);
    EXPECT_EQ(engine.replace_text("not there", "x"), 0);
    engine.begin();
    Record r{{"RES", std::string("A")}, {"NAME", std::string("n")}};
    engine.add_record(source(r));
    engine.finish();
    ASSERT_EQ(engine.pages().size(), 1u);
    EXPECT_NE(find_text(engine.pages()[0], "12/18/26"), nullptr);
    EXPECT_EQ(find_text(engine.pages()[0], "<-- Date Stamp -->"), nullptr);
}

TEST(ReportItems, FieldsGoThroughTheFormatLayersPictures) {
    // Texts, whole numbers and decimals all reach the picture; an unknown picture shows the
    // value as it is.
    struct Case {
        Value value;
        const char* picture;
        const char* expected;
    };
    const Case cases[] = {
        {std::int64_t(1), "@pPage <<<#p", "Page    1"},
        {std::int64_t(1234), "@pPage <<<#p", "Page 1234"},
        {std::string("5551234567"), "@P(###)###-####P", "(555)123-4567"},
        {std::string("123456789"), "@p###-##-####p", "123-45-6789"},
        {std::string("Conference Room"), "@s10", "Conference"},
        {std::int64_t(7), "@n-6", "     7"},
        {std::string("72673"), "@d2", "12/18/1999"},
        {std::int64_t(72673), "@D02", "12/18/1999"},
        {std::int64_t(3240001), "@t03", "09:00AM"},
        {std::string("3240001"), "@T3-", " 9-00AM"},
        {2.5, "@n4.1", " 2.5"},
        {Value{}, "@d2", ""},
        {std::string("as it is"), "not a picture", "as it is"},
    };
    Layout layout;
    layout.body = body;
    // The items are placed 10 apart and the last starts at 120, below the band's height of 100.
    // That has no effect on paging, as only the band's height counts.
    Band band{100, {}, 0};
    for (std::size_t i = 0; i < std::size(cases); ++i)
        band.items.push_back(
            report::field("F" + std::to_string(i), cases[i].picture, {0, int(i) * 10}));
    layout.details.push_back(band);
    Engine engine(layout);
    engine.begin();
    engine.add_record([&](std::string_view name) {
        // Field names are "F" and an index into cases, so "F12" yields the value of case 12. No
        // header or group asks for another name, which this conversion could not read.
        return cases[std::stoul(std::string(name.substr(1)))].value;
    });
    engine.finish();
    ASSERT_EQ(engine.pages().size(), 1u);
    const auto& items = engine.pages()[0].items;
    ASSERT_EQ(items.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(items[i].text, cases[i].expected) << cases[i].picture;
}

// Records are accepted only between begin and finish. Finishing twice is allowed and must not add
// a page.
TEST(ReportEngine, MisuseIsRefusedAndRunsRestart) {
    Engine engine(grouped_listing(200, std::nullopt, false));
    Record r{{"RES", std::string("A")}, {"NAME", std::string("n")}};
    EXPECT_THROW(engine.add_record(source(r)), std::logic_error);
    engine.begin();
    // The layout has a single detail band, so index 3 is refused. The refusal leaves the run
    // usable: the next record is taken as usual.
    EXPECT_THROW(engine.add_record(source(r), 3), std::out_of_range);
    engine.add_record(source(r));
    engine.finish();
    engine.finish();
    EXPECT_EQ(engine.pages().size(), 1u);
    EXPECT_THROW(engine.add_record(source(r)), std::logic_error);

    // A second run starts again at page 1.
    engine.begin();
    EXPECT_TRUE(engine.pages().empty());
    engine.add_record(source(r));
    engine.add_record(source(r));
    engine.finish();
    ASSERT_EQ(engine.pages().size(), 1u);
    // Counts the second run alone; the record of the first run must not be added to it.
    EXPECT_EQ(engine.records(), 2u);
    EXPECT_NE(find_text(engine.pages()[0], "Page    1"), nullptr);
}

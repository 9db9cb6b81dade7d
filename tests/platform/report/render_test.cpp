/*
 * Builds documents by feeding records to the report engine, writes them to a PDF, an image or a
 * printer, and checks the result by reading it back. A layout function describes the pages,
 * records go in between begin and finish, and the finished document is passed to the writer under
 * test. Positions and sizes are in thousandths of an inch, so a pixel is the value times the dpi
 * divided by 1000. PDF contents are read through the poppler command line tools, and a test skips
 * its remaining checks when these cannot run.
 */
#include "platform/report/engine.h"
#include "platform/report/render.h"
#include "report_fixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

namespace report = platform::report;
using report::Band;
using report::Engine;
using report::Layout;
using report_test::Record;
using report_test::source;

namespace {

// The full daily schedule, laid out as the program prints it.
Layout daily_schedule() {
    using report::box;
    using report::field;
    using report::line;
    using report::text;
    // The areas stack without gaps: the header runs from 1000 for 1083 to 2083, where the body
    // starts, and the body runs 6917 further to 9000, where the footer starts.
    Layout layout;
    layout.job_title = "Daily Schedules";
    layout.body = {1000, 2083, 6000, 6917};
    // The first rectangle places the area on the page and the items are relative to its corner, so
    // the box at 10, 281 lands at 1010, 1281.
    layout.header = report::PageArea{
        {1000, 1000, 6000, 1083},
        {field("DAT:DATE", "@d2", {63, 21}), field("DAT:DAY", "@s3", {917, 10}),
         text({0, 21, 6000, 229}, "Daily Schedule:").bold().aligned(report::Align::Center),
         field("DAT:RESOURCENAME", "@s30", {3604, 10}), line(0, 0, 0, 813),
         box({10, 281, 6000, 823}), text({219, 323}, "Time"), text({219, 604}, "Reason"),
         text({1802, 302}, "Last Name"), text({1813, 521}, "First Name"),
         text({2958, 333}, "Acct Number"), text({2948, 542}, "Social Security Number"),
         text({4646, 344}, "Daytime Phone"), text({4635, 760}, "Evening Phone"),
         line(1552, 281, 0, 813), line(2885, 1073, 0, -802), line(4406, 281, 0, 792)}};
    layout.footer =
        report::PageArea{{1000, 9000, 6000, 219},
                         {report::page_number("@pPage <<<#p", {5250, 31, 698, 135}).sized(8)}};
    // Each record takes a band of 448, and 6917 / 448 = 15.4. The page counts the tests expect
    // rest on this height.
    layout.details.push_back(
        Band{448,
             {field("DAT:TIME", "@t03", {83, 31, 698, 167}),
              field("DAT:REASON", "@s30", {83, 219, 1427, 208}),
              field("DAT:LASTNAME", "@s20", {1740, 63, 1104, 167}),
              field("DAT:FIRSTNAME", "@s16", {1740, 250, 1104, 167}),
              field("DAT:ACCTNUM", "@s14", {3073, 31, 1104, 167}),
              field("DAT:SSNUM", "@p###-##-####p", {3146, 208, 1031, 208}),
              field("DAT:DAYPHONE", "@P(###)###-####P", {4615, 31}),
              field("DAT:EVEPHONE", "@P(###)###-####P", {4615, 219}), line(281, 10, 5927, 0),
              line(31, 438, 5917, 0), line(1552, 10, 0, 417), line(2896, 10, 0, 417),
              line(4406, 10, 0, 417), box({1188, 0, 10, 10})},
             0});
    // When DAT:RESOURCENAME changes, the group closes with an empty band of 333 and a new page, so
    // each resource starts on a fresh page.
    report::Group group;
    group.field = "DAT:RESOURCENAME";
    group.footer = Band{333, {}, 0};
    group.page_break_after = true;
    layout.groups.push_back(group);
    return layout;
}

report::Document daily_document() {
    Engine engine(daily_schedule());
    engine.begin();
    const char* resources[] = {"Dr. Alvarez", "Examination Room 2", "Hygienist"};
    const char* names[][2] = {{"Okafor", "Grace"},   {"Lindqvist", "Per"}, {"Brennan", "Siobhan"},
                              {"Nakamura", "Ken"},   {"Dubois", "Claire"}, {"Haddad", "Omar"},
                              {"Kowalski", "Marta"}, {"Fischer", "Jonas"}};
    const int counts[] = {3, 18, 2}; // the second resource runs on to a second page
    // n counts across the resources while i restarts for each, so names and account numbers go on
    // where the times begin again. The fourth record, n = 3, is the second resource's first:
    // Nakamura, A-10403, 8:00.
    int n = 0;
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; i < counts[r]; ++i, ++n) {
            // Times are hundredths of a second since midnight plus one, 6000 to the minute. For i
            // = 2 that is 520 minutes, 8:40, stored as 3120001.
            const std::int64_t minutes = 8 * 60 + i * 20;
            // A slot's date is the day serial in digits; its time a standard time.
            Record record{{"DAT:DATE", std::string("82535")},
                          {"DAT:DAY", std::string("Fri")},
                          {"DAT:RESOURCENAME", std::string(resources[r])},
                          {"DAT:TIME", minutes * 6000 + 1},
                          {"DAT:REASON", std::string(i % 2 ? "Check-up" : "Cleaning and x-rays")},
                          {"DAT:LASTNAME", std::string(names[n % 8][0])},
                          {"DAT:FIRSTNAME", std::string(names[n % 8][1])},
                          {"DAT:ACCTNUM", "A-" + std::to_string(10400 + n)},
                          {"DAT:SSNUM", std::string("123456789")},
                          {"DAT:DAYPHONE", std::string("5551234567")},
                          {"DAT:EVEPHONE", std::string("5559876543")}};
            // The source holds a reference to the record, which lives only for this pass of the
            // loop, so the engine has to read the fields during this call.
            engine.add_record(source(record));
        }
    }
    // No further record comes to close the last group, so finish must run before the document is
    // taken.
    engine.finish();
    return engine.take_document();
}

// Uses the report folder under the one named in the environment if it exists or can be made,
// otherwise the temporary folder. That one is deleted with its QTemporaryDir, so the caller must
// keep temp alive while it uses the path.
QString output_folder(const QTemporaryDir& temp) {
    // Kept after the run for a look at the pages, when the test runner names a folder.
    if (const char* out = std::getenv("HALVORIN_TEST_OUTPUT")) {
        QString path = QString::fromLocal8Bit(out) + "/report";
        if (QDir().mkpath(path))
            return path;
    }
    return temp.path();
}

// qGray runs from 0 for black to 255 for white, and the limit of 160 lets the grey edge of a
// smoothed line count as ink. The point must lie inside the image, as QImage::pixel gives no valid
// result outside it.
bool dark(const QImage& image, int x, int y) {
    return qGray(image.pixel(x, y)) < 160;
}

// Looks at a square of 2 * radius + 1 pixels a side, 9 pixels by default and 121 for radius 5. A
// small radius absorbs rounding where ink is expected; a larger one makes a check for blank paper
// stricter.
bool dark_near(const QImage& image, int x, int y, int radius = 1) {
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (dark(image, x + dx, y + dy))
                return true;
    return false;
}

// What the program printed; empty when it could not run or failed.
QString run(const QString& program, const QStringList& arguments, bool* ok = nullptr) {
    QProcess process;
    process.start(program, arguments);
    // waitForFinished is false both when the program never started and when 60 seconds run out, so
    // a missing tool and a hanging one look the same. The exit status catches a crash, the exit
    // code a reported error.
    bool done = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
                process.exitCode() == 0;
    // A program that succeeds without printing also gives an empty string; callers that must tell
    // the two apart pass ok.
    if (ok)
        *ok = done;
    return done ? QString::fromUtf8(process.readAllStandardOutput()) : QString();
}

} // namespace

TEST(ReportRender, DailyScheduleToPdfAndPng) {
    report_test::gui();
    auto doc = daily_document();
    // 3 | 15 | 3 | 2: fifteen 448-high slots fill a page.
    ASSERT_EQ(doc.pages.size(), 4u);

    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    QString folder = output_folder(temp);
    QString pdf = folder + "/daily.pdf";
    auto status = report::write_pdf(doc, pdf);
    ASSERT_TRUE(status) << status.message;
    ASSERT_TRUE(QFile::exists(pdf));

    // The checks above need only Qt. A skip leaves the test at once, so a check that can do
    // without the poppler tools belongs above this point.
    QString info = run("pdfinfo", {pdf});
    if (info.isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+4\\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains("Daily Schedules")) << info.toStdString();
    EXPECT_TRUE(info.contains("612 x 792 pts")) << info.toStdString();
    QString fonts = run("pdffonts", {pdf});
    EXPECT_TRUE(fonts.contains("LiberationSans-Bold")) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains("LiberationSans")) << fonts.toStdString();
    // Page 3 holds the last three slots of the second resource, so finding its name there shows
    // that the header is repeated on a page that continues a group.
    QString page_text = run("pdftotext", {"-f", "3", "-l", "3", "-layout", pdf, "-"});
    EXPECT_TRUE(page_text.contains("Examination Room 2")) << page_text.toStdString();
    EXPECT_TRUE(page_text.contains(QRegularExpression("Page\\s+3"))) << page_text.toStdString();
    EXPECT_TRUE(page_text.contains("(555)123-4567")) << page_text.toStdString();

    // PNG pages to look at.
    bool converted = false;
    // pdftoppm prints nothing when it succeeds, so success has to come from the flag. It adds the
    // page number and extension to the prefix, as in daily-1.png.
    run("pdftoppm", {"-png", "-r", "60", pdf, folder + "/daily"}, &converted);
    ASSERT_TRUE(converted);
    EXPECT_TRUE(QFile::exists(folder + "/daily-1.png"));
    QImage first(folder + "/daily-1.png");
    ASSERT_FALSE(first.isNull());
    // Header box's left edge at x = 1.010 in, from y = 1.281 in to 2.104 in (60 dpi).
    EXPECT_TRUE(dark_near(first, 61, 100));
    // At 0.06 pixels per thousandth the areas begin at column 60, so columns 37 to 43 lie in the
    // margin and must be blank.
    EXPECT_FALSE(dark_near(first, 40, 100, 3));
}

TEST(ReportRender, ImageAtZoomPlacesShapes) {
    report_test::gui();
    report::Page page;
    page.number = 1;
    auto add = [&](report::ItemKind kind, report::Rect r, bool checked = false) {
        report::PageItem item;
        item.kind = kind;
        item.rect = r;
        item.checked = checked;
        page.items.push_back(item);
    };
    add(report::ItemKind::Box, {1000, 1000, 2000, 1000});
    // Covers rows 600 up to 400 at column 800. If the sign of the height were lost it would run
    // from 600 to 800, and the probe at row 650 would hit it.
    add(report::ItemKind::Line, {4000, 3000, 0, -1000}); // drawn upwards
    add(report::ItemKind::CheckBox, {1000, 4000, 0, 208}, true);
    add(report::ItemKind::CheckBox, {3000, 4000, 0, 208}, false);
    report::PageItem words;
    words.kind = report::ItemKind::Text;
    // The rectangle has no size, yet ink is expected below, so a width of zero must not cut the
    // text away.
    words.rect = {1000, 5000, 0, 0};
    words.font = report::Font{"Arial", 12, true};
    words.text = "Kept Appt";
    page.items.push_back(words);

    // 200 dpi: a fifth of a pixel per thousandth.
    QImage image = report::render_image(page, report::letter_paper, 200, 100);
    ASSERT_EQ(image.width(), 1700);
    ASSERT_EQ(image.height(), 2200);
    EXPECT_TRUE(dark_near(image, 400, 200));     // box top
    EXPECT_TRUE(dark_near(image, 200, 300));     // box left
    EXPECT_FALSE(dark_near(image, 400, 300, 5)); // inside
    EXPECT_TRUE(dark_near(image, 800, 500));     // line, between its ends
    EXPECT_FALSE(dark_near(image, 800, 650, 5)); // below where it starts
    EXPECT_FALSE(dark_near(image, 800, 350, 5)); // above where it ends
    // Check boxes: 125 square, centred in 208; the ticked one is crossed.
    const int middle_y = int((4000 + 104) * 0.2);
    // Half of 125 is 62.5, or 12 pixels at this scale, so the probes hit the middles of the two
    // boxes, at row 820.
    EXPECT_TRUE(dark_near(image, 200 + 12, middle_y));
    EXPECT_FALSE(dark_near(image, 600 + 12, middle_y, 3));
    // Text: some ink in its first line, none above it.
    int ink = 0;
    for (int y = 1000; y < 1040; ++y)
        for (int x = 200; x < 400; ++x)
            ink += dark(image, x, y) ? 1 : 0;
    EXPECT_GT(ink, 100);
    // The item's top edge is at 5000 * 0.2 = 1000. Ink in row 995 would mean the text was placed
    // by its baseline and not by its top.
    for (int x = 200; x < 400; ++x)
        EXPECT_FALSE(dark(image, x, 995));
}

TEST(ReportRender, TextIsCutAtItsWidth) {
    report_test::gui();
    report::Page page;
    report::PageItem item;
    item.kind = report::ItemKind::Field;
    item.rect = {1000, 1000, 500, 167};
    item.text = "WWWWWWWWWWWWWWWWWWWW";
    page.items.push_back(item);
    QImage image = report::render_image(page, report::letter_paper, 100, 100);
    // Without this flag the test would also pass if nothing were drawn at all.
    bool inside = false;
    for (int y = 100; y < 117; ++y) {
        inside = inside || dark(image, 120, y);
        // The field ends at column 150; two columns are left for rounding and smoothing.
        for (int x = 152; x < 400; ++x)
            ASSERT_FALSE(dark(image, x, y)) << x << "," << y;
    }
    EXPECT_TRUE(inside);
}

TEST(ReportRender, PrinterGetsTheChosenPages) {
    report_test::gui();
    auto doc = daily_document();
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(temp.path() + "/printed.pdf");
    // The range counts from one and includes both ends, so 2 to 3 gives two pages.
    auto status = report::print(doc, printer, 2, 3);
    ASSERT_TRUE(status) << status.message;
    QString info = run("pdfinfo", {temp.path() + "/printed.pdf"});
    if (info.isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2\\n"))) << info.toStdString();
    QString text = run("pdftotext", {temp.path() + "/printed.pdf", "-"});
    // The printed pages keep their numbers from the document and are not counted again from 1.
    EXPECT_TRUE(text.contains(QRegularExpression("Page\\s+2"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("Page\\s+3")));
    EXPECT_FALSE(text.contains(QRegularExpression("Page\\s+1")));

    // A range wholly past the four pages is refused, as is a document without pages.
    EXPECT_FALSE(report::print(doc, printer, 5, 6));
    EXPECT_FALSE(report::print(report::Document{}, printer));
}

TEST(ReportRender, FailedWritesLeaveNoFile) {
    report_test::gui();
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    QString empty_path = temp.path() + "/empty.pdf";
    auto empty = report::write_pdf(report::Document{}, empty_path);
    EXPECT_FALSE(empty);
    EXPECT_FALSE(empty.message.empty());
    EXPECT_FALSE(QFile::exists(empty_path));

    auto doc = daily_document();
    // The document is good here, so the path must be the cause. The folder is not created on the
    // way, and the message has to name it.
    QString missing = temp.path() + "/no such folder/daily.pdf";
    auto status = report::write_pdf(doc, missing);
    EXPECT_FALSE(status);
    EXPECT_NE(status.message.find("no such folder"), std::string::npos) << status.message;

    // A failed write keeps what was there before.
    QString kept = temp.path() + "/kept.pdf";
    ASSERT_TRUE(report::write_pdf(doc, kept));
    auto size = QFile(kept).size();
    // The refusal has to come before the existing file is truncated, or its size would change.
    EXPECT_FALSE(report::write_pdf(report::Document{}, kept));
    EXPECT_EQ(QFile(kept).size(), size);
}

namespace {

// Bands of 1313 in a body of 9344 give 9344 / 1313 = 7.1, so seven cards fit and the eighth starts
// a new page.
Layout post_cards() {
    using report::field;
    using report::text;
    using report::variable;
    Layout layout;
    layout.job_title = "Post Cards";
    layout.body = {375, 875, 8427, 9344};
    // A computed value in place of a named field: the function gets the record's source and looks
    // up CARD itself. Both halves of the card print it.
    auto number = [](const report::FieldSource& r) { return r("CARD"); };
    auto big = [](report::Item item) { return item.sized(12); };
    layout.details.push_back(Band{
        1313,
        {big(field("NAMELINE", "@s40", {104, 188, 2635, 208})),
         variable(number, "@n-6", {3063, 198}).sized(8),
         big(field("DAT:ADDRESS1", "@s35", {104, 469, 2615, 208})),
         big(field("ADDRESS2", "@s45", {104, 708})),
         big(field("ADDRESS3", "@s35", {104, 990, 2656, 208})),
         big(field("GREETING", "@s20", {4281, 63})).bold(),
         variable(number, "@n-6", {7365, 83}).sized(8),
         big(text({4271, 292, 2615, 208}, "You have an appointment on:")).bold(),
         big(field("DAT:DAY", "@s3", {4271, 521})).bold(),
         big(field("DAT:DATE", "@D02", {4656, 521})).bold(), big(text({5823, 521}, "At:")).bold(),
         big(field("DAT:TIME", "@t03", {6031, 521})).bold(), big(text({4271, 792}, "With:")).bold(),
         big(field("DAT:RESOURCENAME", "@s30", {4792, 792, 2417, 240})).bold(),
         big(field("REASONLINE", "@s40", {4271, 1021, 2885, 240})).bold()},
        1});
    return layout;
}

Layout reasons_listing() {
    using report::text;
    Layout layout;
    layout.job_title = "Report the Reasons File";
    layout.body = {1000, 1540, 6000, 7458};
    layout.header = report::PageArea{
        {1000, 1000, 6000, 542},
        {text({0, 20, 6000, 220}, "Report the Reasons File").bold().aligned(report::Align::Center),
         report::box({0, 260, 6000, 280}), report::line(3000, 260, 0, 280),
         text({73, 323}, "Reason"), text({3094, 333}, "Partial Description")}};
    layout.footer =
        report::PageArea{{1000, 9000, 6000, 219},
                         {report::page_number("@pPage <<<#p", {5250, 30, 700, 135}).sized(8),
                          text({52, 10, 2781, 208}, "Halvorin Appointment Book").sized(8)}};
    // The description has a fixed space of 2948 by 677 within the band of 760. Text beyond it is
    // dropped, not carried on to another band.
    layout.details.push_back(Band{760,
                                  {report::field("KEY:REASON", "@s30", {63, 73, 2900, 170}),
                                   report::text_box("KEY:DESCRIPTION", {3021, 21, 2948, 677}),
                                   report::line(3000, 0, 0, 688), report::line(115, 688, 5900, 0)},
                                  0});
    return layout;
}

Layout short_form() {
    using report::field;
    using report::text;
    Layout layout;
    layout.job_title = "Daily Schedules";
    layout.body = {1000, 2083, 6000, 6917};
    layout.header = report::PageArea{
        {1000, 1000, 6000, 1115},
        {text({10, 406, 6000, 229}, "Daily Schedule:").bold().aligned(report::Align::Center),
         field("DAT:DATE", "@d2", {73, 417}), field("DAT:DAY", "@s3", {896, 396}),
         field("DAT:RESOURCENAME", "@s30", {3594, 406}), report::box({31, 729, 6000, 354}),
         text({323, 865}, "Time"), text({1052, 833}, "Last Name"),
         text({2333, 833}, "First Name")}};
    layout.footer =
        report::PageArea{{1000, 9000, 6000, 219},
                         {report::page_number("@pPage <<<#p", {5250, 31, 698, 135}).sized(8)}};
    // 6917 / 260 = 26.6, so 26 slots would fit on a page and the five records used with this
    // layout need just one.
    layout.details.push_back(
        Band{260,
             {field("DAT:TIME", "@t03", {52, 31, 698, 167}),
              field("DAT:LASTNAME", "@s20", {1052, 31, 1104, 167}),
              field("DAT:FIRSTNAME", "@s16", {2333, 31, 1104, 167}),
              report::check_box("DAT:KEPTAPPT", "Kept Appt", {4469, 21, 1146, 208}),
              report::box({1188, 0, 10, 10})},
             0});
    report::Group group;
    group.field = "DAT:RESOURCENAME";
    group.footer = Band{156, {}, 0};
    group.page_break_after = true;
    layout.groups.push_back(group);
    return layout;
}

} // namespace

TEST(ReportRender, CardsListingsAndCheckBoxesToPdf) {
    report_test::gui();
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString folder = output_folder(temp);

    // Post cards: seven to a page, numbered through the run.
    Engine cards(post_cards());
    cards.begin();
    for (int i = 1; i <= 20; ++i) {
        Record r{{"CARD", std::int64_t(i)},
                 {"NAMELINE", std::string("Ms. Grace Okafor")},
                 {"DAT:ADDRESS1", std::string("12 Harbour Street")},
                 {"ADDRESS2", std::string("Springfield IL 62701")},
                 {"ADDRESS3", std::string()},
                 {"GREETING", std::string("Grace,")},
                 {"DAT:DAY", std::string("Fri")},
                 {"DAT:DATE", std::string("82535")},
                 {"DAT:TIME", std::int64_t((9 * 60 + i * 15) * 6000 + 1)},
                 {"DAT:RESOURCENAME", std::string("Dr. Alvarez")},
                 {"REASONLINE", std::string(i % 3 ? "For: Check-up" : "")}};
        cards.add_record(source(r));
    }
    cards.finish();
    auto card_doc = cards.take_document();
    ASSERT_EQ(card_doc.pages.size(), 3u);
    ASSERT_TRUE(report::write_pdf(card_doc, folder + "/cards.pdf"));

    // Reasons: the description shows only what fits its box.
    Engine reasons(reasons_listing());
    reasons.begin();
    std::string memo;
    // The memo grows to about 1500 characters, far more than a box of under 3 by 0.7 inches can
    // show, with LASTWORD at its very end.
    for (int i = 0; i < 80; ++i)
        memo += "Description word" + std::to_string(i) + " ";
    memo += "LASTWORD";
    for (const char* reason : {"Cleaning", "Check-up", "Extraction"}) {
        Record r{{"KEY:REASON", std::string(reason)}, {"KEY:DESCRIPTION", memo}};
        reasons.add_record(source(r));
    }
    reasons.finish();
    ASSERT_TRUE(report::write_pdf(reasons.document(), folder + "/reasons.pdf"));

    // Short form: the box is ticked for "Y" only.
    Engine schedule(short_form());
    schedule.begin();
    // Besides Y and N this tries a space and a small y, neither of which may tick the box.
    const char* kept[] = {"Y", "N", "Y", " ", "y"};
    for (int i = 0; i < 5; ++i) {
        Record r{{"DAT:DATE", std::string("82535")},
                 {"DAT:DAY", std::string("Fri")},
                 {"DAT:RESOURCENAME", std::string("Hygienist")},
                 {"DAT:TIME", std::int64_t((13 * 60 + i * 30) * 6000 + 1)},
                 {"DAT:LASTNAME", std::string("Fischer")},
                 {"DAT:FIRSTNAME", std::string("Jonas")},
                 {"DAT:KEPTAPPT", std::string(kept[i])}};
        schedule.add_record(source(r));
    }
    schedule.finish();
    auto short_doc = schedule.take_document();
    ASSERT_EQ(short_doc.pages.size(), 1u);
    ASSERT_TRUE(report::write_pdf(short_doc, folder + "/short.pdf"));

    // Ticked boxes carry a cross through their middle; the others are empty inside.
    const double dpi = 150;
    QImage image = report::render_image(short_doc.pages[0], short_doc.paper, 100, dpi);
    image.save(folder + "/short-150.png");
    std::vector<bool> crossed;
    for (const auto& item : short_doc.pages[0].items) {
        if (item.kind != report::ItemKind::CheckBox)
            continue;
        // The square of 125 sits at the left of the item and halfway down its height of 208, hence
        // 62.5 and 104. The first box, at 5469, 2104 on the page, gives pixel 829, 331.
        const int cx = int((item.rect.x + 62.5) * dpi / 1000);
        const int cy = int((item.rect.y + 104) * dpi / 1000);
        crossed.push_back(dark_near(image, cx, cy));
        EXPECT_EQ(crossed.back(), item.checked);
    }
    // Comparing the whole list also proves that five boxes were found, which the checks in the
    // loop cannot. The extra parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ(crossed, (std::vector<bool>{true, false, true, false, false}));

    bool ok = false;
    QString card_text = run("pdftotext", {"-f", "2", "-l", "2", folder + "/cards.pdf", "-"}, &ok);
    if (!ok)
        GTEST_SKIP() << "poppler-utils are not installed";
    EXPECT_EQ(card_text.count("You have an appointment on:"), 7);
    EXPECT_TRUE(card_text.contains("12/18/2026"));
    QString reason_text = run("pdftotext", {folder + "/reasons.pdf", "-"});
    // Only the second word is looked for, because a line break in the box may fall between the
    // two.
    EXPECT_TRUE(reason_text.contains("word0")) << reason_text.toStdString();
    EXPECT_FALSE(reason_text.contains("LASTWORD"));
    EXPECT_TRUE(reason_text.contains("Halvorin Appointment Book"));
    // These images are only for looking at, so the result of the conversion is not checked.
    run("pdftoppm", {"-png", "-r", "60", folder + "/cards.pdf", folder + "/cards"});
    run("pdftoppm", {"-png", "-r", "60", folder + "/reasons.pdf", folder + "/reasons"});
}

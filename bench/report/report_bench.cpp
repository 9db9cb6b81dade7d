// A 10,000-record listing: the engine's time to all pages and to a PDF file, against the same
// texts formatted and drawn straight with QPainter (no layout, no pages as data), measured in
// the same run, and the ratio.

#include "platform/format/picture.h"
#include "platform/report/engine.h"
#include "platform/report/fonts.h"
#include "platform/report/render.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace report = platform::report;

namespace {

constexpr int record_count = 10000;

// The lunch times are kept as digits in text, like the other fields, and go through the time
// picture in that form on both sides.
struct Resource {
    std::string name, type, purpose, lunch_start, lunch_end;
};

// Built on the first call and then shared by reference, so the engine and the baseline list the
// same records.
const std::vector<Resource>& resources() {
    static const std::vector<Resource> list = [] {
        const char* types[] = {"Physician", "Room", "Equipment", "Hygienist"};
        const char* purposes[] = {"General practice", "Examinations", "X-rays", "Cleaning"};
        std::vector<Resource> out;
        for (int i = 0; i < record_count; ++i) {
            // Minutes since midnight times 6000 hundredths of a second, plus 1 because times count
            // from 1. Record 0 starts at 11:00, which is 660 * 6000 + 1 = 3960001, and ends an
            // hour later at 4320001; the start moves by half an hour up to 12:30 and then repeats.
            int start = (11 * 60 + (i % 4) * 30) * 6000 + 1;
            out.push_back({"Resource " + std::to_string(100000 + i), types[i % 4],
                           purposes[(i / 4) % 4], std::to_string(start),
                           std::to_string(start + 60 * 6000)});
        }
        return out;
    }();
    return list;
}

// Rectangles are x, y, width and height in thousandths of an inch, the scale raw_pdf sets up on
// its painter. The header ends at 1719, just above the body.
const report::Rect body{1000, 1720, 6000, 7281};
const report::Rect header_rect{1000, 1000, 6000, 719};
const report::Rect footer_rect{1000, 9000, 6000, 219};
// With a body height of 7281 this gives 15 whole records a page, so 10,000 records fill 667 pages,
// the last holding 10.
constexpr int detail_height = 458;

// Positions inside an area or band count from its own top left corner. raw_pdf repeats these
// numbers by hand, so a change here must be made there as well or the two sides stop drawing the
// same page.
report::Layout listing() {
    using report::field;
    using report::line;
    using report::text;
    report::Layout layout;
    layout.job_title = "Report the Resources File";
    layout.body = body;
    layout.header = report::PageArea{
        header_rect,
        {text({0, 20, 6000, 220}, "Report the Resources File")
             .bold()
             .aligned(report::Align::Center),
         report::box({0, 260, 6000, 460}), line(1500, 260, 0, 460), line(3000, 260, 0, 460),
         line(4500, 260, 0, 460), text({50, 310}, "Name"), text({1573, 292}, "Type"),
         text({3050, 310}, "General Purpose"), text({4550, 310}, "Lunch Hour")}};
    layout.footer = report::PageArea{
        footer_rect, {report::page_number("@pPage <<<#p", {5250, 30, 700, 135}).sized(8)}};
    // The field names are the keys that the lookup in engine_pages compares against, so both lists
    // must change together. The last two numbers of a line are its extent, not its end point: 50
    // and 5900 reach x = 5950.
    layout.details.push_back(report::Band{
        detail_height,
        {field("RES:NAME", "@s20", {50, 50, 1400, 170}),
         field("RES:TYPEOFRESOURCE", "@s20", {1550, 50, 1400, 170}),
         field("RES:GENERALPURPOSE", "@s20", {3050, 50, 1400, 170}),
         field("RES:LUNCHHOURSTART", "@T3-", {4552, 31, 1400, 170}),
         field("RES:LUNCHHOUREND", "@T3-", {4552, 250, 1400, 170}), line(1500, 0, 0, 450),
         line(3000, 0, 0, 450), line(4500, 0, 0, 450), line(50, 450, 5900, 0)},
        0});
    return layout;
}

// The layout and engine are made anew on each call, so their cost is part of every timed
// iteration. The records go in between begin() and finish(), and the document is taken out last.
report::Document engine_pages() {
    report::Engine engine(listing());
    engine.begin();
    for (const Resource& r : resources()) {
        engine.add_record([&r](std::string_view name) -> report::Value {
            if (name == "RES:NAME")
                return r.name;
            if (name == "RES:TYPEOFRESOURCE")
                return r.type;
            if (name == "RES:GENERALPURPOSE")
                return r.purpose;
            if (name == "RES:LUNCHHOURSTART")
                return r.lunch_start;
            if (name == "RES:LUNCHHOUREND")
                return r.lunch_end;
            // A name outside the five yields an empty value.
            return {};
        });
    }
    engine.finish();
    return engine.take_document();
}

// The baseline's texts: the same pictures, formatted straight into a list per page.
struct RawPage {
    // Entry 0 is the page number text and each record adds five more, in the order name, type,
    // purpose, start, end. A full page therefore holds 76 entries, and raw_pdf steps through them
    // by that arrangement.
    std::vector<std::string> texts;
};

std::vector<RawPage> raw_texts() {
    using platform::format::Picture;
    // Static, so the pictures are parsed once and later calls pay only for formatting.
    static const Picture text20 = Picture::parse("@s20").value();
    static const Picture time = Picture::parse("@T3-").value();
    static const Picture page_number = Picture::parse("@pPage <<<#p").value();
    const int per_page = body.height / detail_height;
    std::vector<RawPage> pages;
    // Starting as if a page were full makes the first record open page 1 through the same branch
    // as later breaks.
    int on_page = per_page;
    for (const Resource& r : resources()) {
        if (on_page == per_page) {
            pages.emplace_back();
            // The page is already in the list, so its size is the new page's number, starting from
            // 1.
            pages.back().texts.push_back(page_number.format(double(pages.size())));
            on_page = 0;
        }
        // Taken after the possible emplace_back, which can move the pages in memory and would
        // leave an earlier reference dangling.
        auto& t = pages.back().texts;
        t.push_back(text20.format_text(r.name));
        t.push_back(text20.format_text(r.type));
        t.push_back(text20.format_text(r.purpose));
        t.push_back(time.format_text(r.lunch_start));
        t.push_back(time.format_text(r.lunch_end));
        ++on_page;
    }
    return pages;
}

QString qs(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

void raw_pdf(const QString& path) {
    std::vector<RawPage> pages = raw_texts();
    QPdfWriter writer(path);
    // 1200 dots an inch with the 1.2 scale below gives 1000 units an inch, matching the layout's
    // coordinates. The zero margins put the origin at the paper's corner, so x = 1000 is one inch
    // in.
    writer.setResolution(1200);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Opened only after the page size and margins are set, since they have to hold for the first
    // page. Being declared after the writer, the painter is also destroyed first and ends its
    // painting while the writer still exists.
    QPainter p(&writer);
    const QFont normal = report::qt_font(report::Font{});
    const QFont bold = report::qt_font(report::Font{"Arial", 10, true});
    const QFont small = report::qt_font(report::Font{"Arial", 8, false});
    QPen pen(Qt::black);
    pen.setWidthF(10);
    for (std::size_t n = 0; n < pages.size(); ++n) {
        // The writer already has its first page when painting begins, so a new one is asked for
        // only between pages.
        if (n > 0)
            writer.newPage();
        // Paired with the restore at the end of the page. Without it the scale would multiply from
        // page to page: 1.2, then 1.44.
        p.save();
        p.scale(1.2, 1.2);
        p.setPen(pen);
        const int hx = header_rect.x, hy = header_rect.y;
        p.setFont(bold);
        p.drawText(QRectF(hx, hy + 20, 6000, 220), Qt::AlignHCenter | Qt::AlignTop,
                   "Report the Resources File");
        p.setFont(normal);
        p.drawRect(QRectF(hx, hy + 260, 6000, 460));
        for (int x : {1500, 3000, 4500})
            p.drawLine(QPointF(hx + x, hy + 260), QPointF(hx + x, hy + 720));
        // Drawing at a point places the text's baseline there, not its top, so 126 is added to the
        // layout's top position: 310 becomes 436.
        p.drawText(QPointF(hx + 50, hy + 310 + 126), "Name");
        p.drawText(QPointF(hx + 1573, hy + 292 + 126), "Type");
        p.drawText(QPointF(hx + 3050, hy + 310 + 126), "General Purpose");
        p.drawText(QPointF(hx + 4550, hy + 310 + 126), "Lunch Hour");
        const auto& t = pages[n].texts;
        // Starts at 1 to pass over the page number. The bound admits only whole groups of five: on
        // a full page the last group starts at 71 and ends at 75, the final entry.
        for (std::size_t i = 1, row = 0; i + 4 < t.size(); i += 5, ++row) {
            const double y = body.y + double(row) * detail_height;
            const int xs[] = {50, 1550, 3050, 4552, 4552};
            const int ys[] = {50, 50, 50, 31, 250};
            for (int k = 0; k < 5; ++k) {
                QRectF box(body.x + xs[k], y + ys[k], 1400, 170);
                // The save and restore confine the clip to this cell; otherwise it would also cut
                // off the rules and the later texts.
                p.save();
                p.setClipRect(box);
                p.drawText(box, Qt::AlignLeft | Qt::AlignTop, qs(t[i + std::size_t(k)]));
                p.restore();
            }
            for (int x : {1500, 3000, 4500})
                p.drawLine(QPointF(body.x + x, y), QPointF(body.x + x, y + 450));
            p.drawLine(QPointF(body.x + 50, y + 450), QPointF(body.x + 5950, y + 450));
        }
        p.setFont(small);
        p.drawText(QRectF(footer_rect.x + 5250, footer_rect.y + 30, 700, 135),
                   Qt::AlignLeft | Qt::AlignTop, qs(t[0]));
        p.restore();
    }
}

// Created on first use and shared by both PDF benchmarks. The directory and its files are removed
// when the static object is destroyed at exit.
QTemporaryDir& temp() {
    static QTemporaryDir dir;
    return dir;
}

void listing_pages(benchmark::State& state) {
    for (auto _ : state) {
        auto doc = engine_pages();
        benchmark::DoNotOptimize(doc.pages.data());
        // Both sides report their page count, so a difference in pagination shows up beside the
        // times.
        state.counters["pages"] = double(doc.pages.size());
    }
}

void listing_pages_baseline(benchmark::State& state) {
    for (auto _ : state) {
        auto pages = raw_texts();
        benchmark::DoNotOptimize(pages.data());
        state.counters["pages"] = double(pages.size());
    }
}

void listing_pdf(benchmark::State& state) {
    const QString path = temp().path() + "/engine.pdf";
    for (auto _ : state) {
        // Laying out the pages is timed along with writing them, just as raw_pdf formats its texts
        // inside the timed call.
        auto doc = engine_pages();
        auto status = report::write_pdf(doc, path);
        if (!status)
            state.SkipWithError(status.message.c_str());
    }
}

void listing_pdf_baseline(benchmark::State& state) {
    const QString path = temp().path() + "/raw.pdf";
    for (auto _ : state)
        raw_pdf(path);
}

BENCHMARK(listing_pages)->Unit(benchmark::kMillisecond);
BENCHMARK(listing_pages_baseline)->Unit(benchmark::kMillisecond);
// A fixed count of three keeps these slow runs short. It also adds a suffix to the reported run
// name, which is why Collector uses the bare function name as its key.
BENCHMARK(listing_pdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(listing_pdf_baseline)->Unit(benchmark::kMillisecond)->Iterations(3);

class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override {
        // The function name carries no iteration suffix, so main can look up "listing_pdf" as
        // written.
        for (const Run& run : runs)
            times[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    // Lets the program run without a display, while a platform chosen by the caller is kept. It
    // must be set before the application object, which reads it when constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must exist before any font or painter is used. It also takes Qt's own options out of argv
    // before the benchmark library reads the rest.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    std::printf("\n10,000-record listing %12s %12s %8s\n", "ms", "baseline ms", "ratio");
    // Each second entry must be the name of a registered benchmark that has a partner ending in
    // _baseline. The times come in milliseconds because all four were registered with that unit.
    const std::pair<const char*, const char*> figures[] = {{"all pages", "listing_pages"},
                                                           {"to the PDF", "listing_pdf"}};
    for (const auto& [label, name] : figures) {
        const std::string figure = name;
        const std::string baseline = figure + "_baseline";
        if (collector.times.count(figure) && collector.times.count(baseline))
            std::printf("%-21s %12.1f %12.1f %8.2f\n", label, collector.times[figure],
                        collector.times[baseline],
                        collector.times[figure] / collector.times[baseline]);
    }
    benchmark::Shutdown();
    return 0;
}

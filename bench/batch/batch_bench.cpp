// A 10,000-record listing through BatchProcess and the report engine: the records read from a
// data file through a view, a slice per tick as the report controller runs them, each printed
// from the file's record buffer. Time to all pages and to the PDF, against the bare engine fed
// the same values from a plain loop over records in memory, measured in the same run, and the
// ratio. A third figure runs the whole report controller with its progress window (ticked by
// the test driver on the offscreen platform).

#include "platform/classlib/batch_process.h"
#include "platform/classlib/file_access.h"
#include "platform/classlib/file_relations.h"
#include "platform/classlib/report_controller.h"
#include "platform/db/file.h"
#include "platform/report/engine.h"
#include "platform/report/render.h"
#include "platform/ui/application.h"
#include "platform/ui/testing/driver.h"
#include "platform/views/view.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace classlib = platform::classlib;
namespace db = platform::db;
namespace report = platform::report;
namespace ui = platform::ui;
namespace views = platform::views;

namespace {

// The heading that main prints spells out 10,000 in its text, so a change here needs the same
// change there.
constexpr int record_count = 10000;

// Fixed-width text fields. The longest values made in records() fit: "Resource 109999" is 15
// characters of 20, and the lunch times are seven digits of 8.
struct Resource {
    char name[20];
    char type[20];
    char purpose[20];
    char lunch_start[8];
    char lunch_end[8];
};

// The field order here gives the index that data_file() passes to set_text, 0 for RES:NAME up to 4
// for RES:LUNCHHOUREND. The layout is a static because the file definition holds a pointer to it.
const db::Layout& resource_layout() {
    static const db::Layout layout = db::make_layout<Resource>(
        "RES", {db::string_field("RES:NAME", &Resource::name),
                db::string_field("RES:TYPEOFRESOURCE", &Resource::type),
                db::string_field("RES:GENERALPURPOSE", &Resource::purpose),
                db::string_field("RES:LUNCHHOURSTART", &Resource::lunch_start),
                db::string_field("RES:LUNCHHOUREND", &Resource::lunch_end)});
    return layout;
}

using Values = std::map<std::string, report::Value, std::less<>>;

// Built once, on first use, and read by both sides: data_file() copies the values into the file
// and bare_engine() prints them straight from here. The keys must be the layout's field names,
// since both look them up by name.
const std::vector<Values>& records() {
    static const std::vector<Values> list = [] {
        const char* types[] = {"Physician", "Room", "Equipment", "Hygienist"};
        const char* purposes[] = {"General practice", "Examinations", "X-rays", "Cleaning"};
        std::vector<Values> out;
        for (int i = 0; i < record_count; ++i) {
            // Hundredths of a second since midnight, plus one: 6000 to a minute. For i = 5 the
            // start is (660 + 30) * 6000 + 1 = 4140001, which is 11:30, and the end an hour later
            // is 4500001.
            int start = (11 * 60 + (i % 4) * 30) * 6000 + 1;
            // Counting from 100000 keeps the numbers at six digits, so the names sort as text in
            // the order they are made, from "Resource 100000" to "Resource 109999". Key order and
            // loop order then agree, and both sides print the same listing.
            out.push_back({{"RES:NAME", "Resource " + std::to_string(100000 + i)},
                           {"RES:TYPEOFRESOURCE", std::string(types[i % 4])},
                           {"RES:GENERALPURPOSE", std::string(purposes[(i / 4) % 4])},
                           {"RES:LUNCHHOURSTART", std::to_string(start)},
                           {"RES:LUNCHHOUREND", std::to_string(start + 60 * 6000)}});
        }
        return out;
    }();
    return list;
}

// data_file() calls this while it builds its own static, so the directory is finished first and
// destroyed last: at exit the file object goes before its folder is removed.
QTemporaryDir& temp() {
    static QTemporaryDir dir;
    return dir;
}

// The first call creates, fills and indexes the file; later calls return the same open file. The
// benchmarks that read it call this ahead of their timing loop to keep that work out of the
// figures. If the file cannot be made the process ends with status 1.
db::File& data_file() {
    static std::unique_ptr<db::File> file = [] {
        db::FileDefinition d;
        d.disk_name = (temp().path() + "/resources.tps").toStdString();
        d.layout = &resource_layout();
        d.keys = {{"RES:RESOURCES", {"RES:NAME"}, true, "Res:Resources"}};
        auto f = std::make_unique<db::File>(d);
        if (!f->create().ok() || !f->open().ok()) {
            std::fprintf(stderr, "cannot make %s\n", d.disk_name.c_str());
            std::exit(1);
        }
        const db::Layout& l = resource_layout();
        for (const Values& r : records()) {
            f->clear_record();
            // The bound is the number of fields in resource_layout(). A field added there needs
            // this raised and a value in records(), because at() throws for a name the map lacks
            // and std::get throws for a value that is not a string.
            for (int i = 0; i < 5; ++i) {
                l.set_text(i, f->record(), std::get<std::string>(r.at(l.field(i).name)));
            }
            f->append();
        }
        // The keys are built in one go after the appends, and must be there before a view reads
        // the file in key order.
        f->build_keys();
        return f;
    }();
    return *file;
}

// The resources listing's layout.
report::Layout listing() {
    using report::field;
    using report::line;
    using report::text;
    // The areas stack down the page: the header starts at 1000 and is 719 high, so it ends just
    // above the body at 1720, and the footer starts at 9000 where the body ends. Moving one means
    // moving its neighbours.
    report::Layout layout;
    layout.job_title = "Report the Resources File";
    layout.body = {1000, 1720, 6000, 7281};
    layout.header = report::PageArea{
        {1000, 1000, 6000, 719},
        {text({0, 20, 6000, 220}, "Report the Resources File").bold(),
         report::box({0, 260, 6000, 460}), line(1500, 260, 0, 460), line(3000, 260, 0, 460),
         line(4500, 260, 0, 460), text({50, 310}, "Name"), text({1573, 292}, "Type"),
         text({3050, 310}, "General Purpose"), text({4550, 310}, "Lunch Hour")}};
    layout.footer =
        report::PageArea{{1000, 9000, 6000, 219},
                         {report::page_number("@pPage <<<#p", {5250, 30, 700, 135}).sized(8)}};
    // A band is 458 high, so the body's 7281 has room for 15 whole bands (6870) but not 16 (7328).
    // The vertical lines stand at the same 1500, 3000 and 4500 as in the header so that the
    // columns join up, and the two lunch times sit one above the other in the last column.
    layout.details = {report::Band{458,
                                   {field("RES:NAME", "@s20", {50, 50, 1400, 170}),
                                    field("RES:TYPEOFRESOURCE", "@s20", {1550, 50, 1400, 170}),
                                    field("RES:GENERALPURPOSE", "@s20", {3050, 50, 1400, 170}),
                                    field("RES:LUNCHHOURSTART", "@s8", {4552, 31, 1400, 170}),
                                    field("RES:LUNCHHOUREND", "@s8", {4552, 250, 1400, 170}),
                                    line(1500, 0, 0, 450), line(3000, 0, 0, 450),
                                    line(4500, 0, 0, 450), line(50, 450, 5900, 0)},
                                   0}};
    return layout;
}

// The process as a listing overrides it: the standard record step, then the detail band.
struct Listing : classlib::BatchProcess {
    // Borrowed, not owned. It must be set before the first record, since on_record() uses it
    // without a test.
    report::Engine* engine = nullptr;
    // Finds a field's value by name at the moment a record is printed, so add_record must run
    // while that record is still in the file's buffer, before the next call to next().
    report::FieldSource source;
    classlib::Level on_record() override {
        classlib::Level level = BatchProcess::on_record();
        engine->add_record(source);
        return level;
    }
};

// The slices a report controller runs, without its window.
report::Document through_process() {
    db::File& file = data_file();
    // View, engine and process are made anew for each call, so a run starts from the first record
    // with an empty document; just the file is shared between runs.
    views::View view(file, views::Order{0, {}});
    report::Engine engine(listing());
    Listing process;
    process.engine = &engine;
    process.source = classlib::record_fields(file);
    process.set_up(view, file);
    classlib::TickPacer pacer;
    process.open();
    engine.begin();
    while (!process.ended()) {
        const auto start = std::chrono::steady_clock::now();
        // The pacer sets how many records this slice may take, and took() below tells it how long
        // they needed, from which it can size the next one.
        process.begin_slice(pacer.batch());
        int done = 0;
        // The inner loop stops at the end of a slice as well as at the end of the records. The
        // outer test of ended() tells the two apart and starts another slice if records remain.
        while (process.next() == classlib::Level::benign) {
            process.on_record();
            ++done;
        }
        pacer.took(std::chrono::steady_clock::now() - start, done);
    }
    // The document is taken after finish(), which closes the report that begin() opened.
    engine.finish();
    return engine.take_document();
}

// The floor for the ratio: the same layout and values, with no file, view or slices. It still pays
// for a map lookup and a copied value per printed field.
report::Document bare_engine() {
    report::Engine engine(listing());
    engine.begin();
    for (const Values& r : records()) {
        engine.add_record([&r](std::string_view name) -> report::Value {
            // The map's std::less<> lets it search by string_view without building a string. A
            // name it lacks prints as an empty value.
            auto it = r.find(name);
            return it == r.end() ? report::Value{} : it->second;
        });
    }
    engine.finish();
    return engine.take_document();
}

// The whole report controller: a program thread with the progress window, ticked.
report::Document through_controller(ui::testing::Driver& driver) {
    // Filled from inside the program through a reference, so it has to outlive the driver loop at
    // the end of this function.
    report::Document document;
    driver.start([&document] {
        db::File& file = data_file();
        classlib::ErrorReporter errors;
        // The set-up runs in order of need: the error reporter, then the file access that reports
        // to it, then the relations built on that access. The teardown at the end goes the other
        // way.
        errors.set_up();
        classlib::FileAccess access;
        access.set_up(file, errors);
        classlib::FileRelations relations;
        relations.set_up(access, false);
        views::View view(file, views::Order{0, {}});
        report::Engine engine(listing());
        Listing process;
        process.engine = &engine;
        process.source = classlib::record_fields(file);
        process.set_up(view, relations);
        // One variable joins the two ends of the progress bar: the window shows it, and
        // set_process() below gives the same variable to the controller to update.
        std::uint8_t percent = 0;
        ui::Window window(classlib::progress_window(ui::Variable::number(percent)));
        struct Controller : classlib::ReportController {
            using ReportController::ReportController;
            classlib::FileRelations* file = nullptr;
            classlib::Level setup() override {
                // The cancel button and the file are registered before the base setup runs, so
                // that it finds both in place.
                add_close_button(classlib::progress::cancel, classlib::responses::cancelled);
                use_file(*file);
                return ReportController::setup();
            }
        } controller(window, "bench");
        // setup() dereferences this pointer, so it is assigned before run().
        controller.file = &relations;
        controller.set_process(process, classlib::progress::bar, classlib::progress::lower,
                               ui::Variable::number(percent));
        controller.set_report(engine);
        controller.run();
        document = engine.take_document();
        relations.teardown();
        access.shut_down();
    });
    driver.run();
    // The window's title is the loop's one sign that the report is still going. If the title made
    // by progress_window() changed, this loop would stop at once.
    while (driver.has_window("Progress...")) {
        driver.tick();
    }
    return document;
}

// Each iteration overwrites the counter, so the output shows the pages of a single document and
// not a sum. Equal counts on both sides show that the compared runs printed the same amount.
void count_pages(benchmark::State& state, const report::Document& doc) {
    state.counters["pages"] = double(doc.pages.size());
}

void listing_pages(benchmark::State& state) {
    data_file();
    for (auto _ : state) {
        // The document is destroyed within the loop body, so freeing its pages is part of the
        // measured time, here and in the baseline.
        auto doc = through_process();
        count_pages(state, doc);
    }
}

void listing_pages_baseline(benchmark::State& state) {
    for (auto _ : state) {
        auto doc = bare_engine();
        count_pages(state, doc);
    }
}

void listing_controller(benchmark::State& state) {
    data_file();
    // One driver serves the iterations in turn; through_controller() starts a new program on it
    // and ticks it until the progress window has gone.
    ui::testing::Driver driver;
    for (auto _ : state) {
        auto doc = through_controller(driver);
        count_pages(state, doc);
    }
}

void listing_pdf(benchmark::State& state) {
    data_file();
    const QString path = temp().path() + "/process.pdf";
    for (auto _ : state) {
        // Laying out the pages is timed together with writing them, as it is in the PDF baseline,
        // so that ratio covers the whole way from records to PDF. The iterations write over the
        // same path.
        auto status = report::write_pdf(through_process(), path);
        if (!status) {
            state.SkipWithError(status.message.c_str());
        }
    }
}

void listing_pdf_baseline(benchmark::State& state) {
    const QString path = temp().path() + "/bare.pdf";
    for (auto _ : state) {
        auto status = report::write_pdf(bare_engine(), path);
        if (!status) {
            state.SkipWithError(status.message.c_str());
        }
    }
}

// The five registrations must share the millisecond unit, because the collected times come in the
// unit set here and main prints them under "ms".
BENCHMARK(listing_pages)->Unit(benchmark::kMillisecond);
BENCHMARK(listing_pages_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(listing_controller)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(listing_pdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(listing_pdf_baseline)->Unit(benchmark::kMillisecond)->Iterations(3);

// Prints the usual console table and also keeps the times, from which main works out the ratios
// after the run.
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // The bare function name leaves out suffixes such as the iteration count, so main can
            // look up "listing_pdf" directly. A later run of the same name replaces the earlier
            // time.
            times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    // Qt reads this when the application object is made, so it has to be set first. A platform
    // already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ui::ensure_application();
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    std::printf("\n10,000-record listing  %12s %12s %8s\n", "ms", "baseline ms", "ratio");
    const std::pair<const char*, const char*> figures[] = {
        {"all pages (process)", "listing_pages"},
        {"all pages (window)", "listing_controller"},
        {"to the PDF", "listing_pdf"}};
    for (const auto& [label, name] : figures) {
        const std::string figure = name;
        // The run with the window has no baseline of its own and is set against the plain pages,
        // so its ratio includes the cost of the window and the ticks.
        const std::string baseline =
            figure == "listing_pdf" ? "listing_pdf_baseline" : "listing_pages_baseline";
        // A benchmark filter on the command line can leave either figure out. The test skips such
        // a row, where operator[] would insert a zero and print a meaningless ratio.
        if (collector.times.count(figure) && collector.times.count(baseline)) {
            std::printf("%-22s %12.1f %12.1f %8.2f\n", label, collector.times[figure],
                        collector.times[baseline],
                        collector.times[figure] / collector.times[baseline]);
        }
    }
    benchmark::Shutdown();
    return 0;
}

// Processes and reports through the ReportController, driven as an operator sees them: the
// progress window ticking, Cancel, the "No Records" notice, and a report into its preview.

#include "platform/classlib/batch_process.h"
#include "platform/classlib/preview_window.h"
#include "platform/classlib/report_controller.h"
#include "platform/db/file.h"
#include "platform/report/engine.h"
#include "platform/ui/testing/driver.h"
#include "platform/views/view.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace classlib = platform::classlib;
namespace db = platform::db;
namespace report = platform::report;
namespace ui = platform::ui;
namespace views = platform::views;
using classlib::Level;
using ui::testing::Driver;

struct Item {
    char name[20];
    std::int32_t number;
};

// The layout is a local static because SetUp stores its address in the file definition, so it has
// to outlive the files built on it. The order of the fields gives their index, 0 for the name and
// 1 for the number, and fill() and Noting rely on those indexes.
const db::Layout& item_layout() {
    static const db::Layout layout =
        db::make_layout<Item>("ITM", {db::string_field("ITM:NAME", &Item::name),
                                      db::long_field("ITM:NUMBER", &Item::number)});
    return layout;
}

// Position of ITM:NUMBERKEY in the list of keys that SetUp fills; a key put in front of it there
// would shift this number.
constexpr int by_number = 0;
constexpr const char* progress_title = "Progress...";

// Gives each test an empty, open item file in a temporary folder of its own. A failed ASSERT in
// SetUp makes the framework skip the test body.
struct Items : ::testing::Test {
    // Only tick() moves a pass on: a loaded machine must not finish it inside run().
    platform::ui::testing::ManualTimers timers;
    std::filesystem::path folder;
    std::unique_ptr<db::File> file;

    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "halvorin-report-XXXXXX").string();
        // mkdtemp writes the real name over the X's in the string's own buffer, so pattern names
        // the new folder from here on.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        db::FileDefinition d;
        d.disk_name = (folder / "items.tps").string();
        d.layout = &item_layout();
        d.keys = {{"ITM:NUMBERKEY", {"ITM:NUMBER"}, true, "Itm:NumberKey"}};
        file = std::make_unique<db::File>(d);
        ASSERT_TRUE(file->create().ok());
        ASSERT_TRUE(file->open().ok());
    }

    void TearDown() override {
        // Closed and dropped before the folder is removed, so that items.tps is no longer in use
        // when it is deleted.
        file->close_all();
        file.reset();
        std::filesystem::remove_all(folder);
    }

    void fill(int n) {
        for (int i = 0; i < n; ++i) {
            // With n sharing no factor with 7919 this gives each number from 1 to n once, in
            // scattered order: for n = 25 the first three records get 1, 20 and 14. Reading in key
            // order therefore differs from reading in file order. An n that is a multiple of 7919
            // would number every record 1.
            int number = (i * 7919) % n + 1;
            file->clear_record();
            item_layout().set_text(0, file->record(), "Item " + std::to_string(number));
            item_layout().set_number(1, file->record(), number);
            ASSERT_TRUE(file->append().ok());
        }
        // The key is built once, after the last append, and has to be complete before a view reads
        // through it.
        ASSERT_TRUE(file->build_keys().ok());
    }
};

// A process that notes every record it is given; a report prints each one.
struct Noting : classlib::BatchProcess {
    // Has to point somewhere before the pass runs, because on_record() writes through it without a
    // check.
    std::vector<int>* seen = nullptr;
    // Null for a plain process; run_pass() sets it when a report is wanted.
    classlib::ReportController* printer = nullptr;
    Level on_record() override {
        Level level = BatchProcess::on_record();
        // The number comes from the file's record buffer, which still holds the current record
        // here. Printing follows while that is so, which lets the ITM:NAME field of the detail
        // band print the same record.
        seen->push_back(static_cast<int>(item_layout().number(1, file().record())));
        if (printer != nullptr) {
            printer->print();
        }
        return level;
    }
};

// Filled in by run_pass() while the test looks on: seen grows with each tick, but response and
// document are set only after the pass has ended. The tests declare it before the Driver, so it is
// destroyed after it.
struct Outcome {
    std::uint8_t response = 0;
    double percent = 0; // the procedure's byte the bar is bound to
    std::vector<int> seen;
    report::Document document; // what the preview was given
};

// A process or report as the procedures build theirs, with the run-time filter handed over
// when the window has opened, set on the view before the first read, and a date stamp.
class Pass : public classlib::ReportController {
public:
    Pass(ui::Window& w, classlib::FileRelations& file, Noting& process, Outcome& out)
        : ReportController(w, "itemspass")
        , file_(file)
        , process_(process)
        , out_(out) {}

    // An empty filter means none is set, neither on the process nor on the view.
    std::string run_time_filter;
    report::Engine* engine = nullptr;
    classlib::PreviewWindow* preview_window = nullptr;
    int filter_hand_overs = 0;

    // The button, file, process and report are all registered before the base class's setup()
    // runs. Without an engine no report is set, and the pass is a plain process.
    Level setup() override {
        add_close_button(classlib::progress::cancel, classlib::responses::cancelled);
        use_file(file_);
        set_process(process_, classlib::progress::bar, classlib::progress::lower,
                    ui::Variable::number(out_.percent));
        if (engine != nullptr) {
            set_report(*engine, preview_window);
        }
        return ReportController::setup();
    }
    void after_open() override {
        if (!run_time_filter.empty()) {
            process_.set_filter(run_time_filter);
        }
        ReportController::after_open();
    }
    Level read_next() override {
        // No record has been counted yet, so the view gets its filter ahead of the first read.
        // Once a record has been processed the condition is false and the filter stays as it is.
        if (!run_time_filter.empty() && process_.records_processed() == 0) {
            ++filter_hand_overs;
            process_.view().set_filter(run_time_filter, views::OnFilterError::Stop);
        }
        return ReportController::read_next();
    }
    Level open_output() override {
        Level level = ReportController::open_output();
        // The stamp is filled in only when the base class has opened the output with
        // Level::benign; any other level goes back to the caller with the layout's text untouched.
        if (level == Level::benign) {
            replace_text("<-- Date Stamp -->", "12/18/2026");
        }
        return level;
    }

private:
    classlib::FileRelations& file_;
    Noting& process_;
    Outcome& out_;
};

// Ten items a page, a header with the date stamp, the page number in the footer.
report::Layout ten_a_page() {
    report::Layout l;
    l.job_title = "Item Listing";
    // The last number is the body's height. At 1000, with detail bands 100 high, it holds ten
    // items, which is where the page counts in the tests come from: 95 items need ten pages and 25
    // need three.
    l.body = {1000, 1500, 6000, 1000};
    l.header = report::PageArea{{1000, 1000, 6000, 400},
                                {report::text({0, 0, 3000, 200}, "<-- Date Stamp -->")}};
    l.footer = report::PageArea{{1000, 9000, 6000, 219},
                                {report::page_number("@pPage <<<#p", {5250, 31, 698, 135})}};
    l.details = {report::Band{100, {report::field("ITM:NAME", "@s20", {0, 0, 3000, 90})}, 0}};
    return l;
}

// The tests fill this by position, as in {"itm:number <= 95", true, 75}, so the order of the
// members matters.
struct Options {
    std::string filter;
    bool with_report = false;
    int zoom = -1; // -1: the preview's default
};

// Builds the pass from local objects, runs it to its end and copies the results into out. The
// window and the process are both bound to out.percent, so out has to live as long as the call.
void run_pass(db::File& data, Outcome& out, const Options& options) {
    views::View view(data, views::Order{by_number, {}});
    Noting process;
    process.seen = &out.seen;
    classlib::ErrorReporter errors;
    errors.set_up();
    classlib::FileAccess access;
    access.set_up(data, errors);
    classlib::FileRelations file;
    file.set_up(access, false);
    ui::Window window(classlib::progress_window(ui::Variable::number(out.percent)));
    process.set_up(view, file);
    Pass pass(window, file, process, out);
    pass.run_time_filter = options.filter;
    report::Engine engine(ten_a_page());
    classlib::PreviewWindow preview;
    if (options.zoom >= 0) {
        preview.set_zoom(options.zoom);
    }
    preview.allow_zoom();
    if (options.with_report) {
        // The engine and the preview exist in either case, but only these assignments connect them
        // to the pass. Without them the preview's document is read all the same and has no pages.
        pass.engine = &engine;
        pass.preview_window = &preview;
        process.printer = &pass;
    }
    // run() returns once the progress window and any preview are gone, so a test sees the response
    // only after closing them. The document is copied next, while the preview still exists.
    out.response = pass.run();
    out.document = preview.document();
    file.teardown();
    access.shut_down();
}

// Ticks until the progress window has closed (or a box waits), noting the bar's values.
std::vector<double> tick_through(Driver& driver, int most_ticks = 100000) {
    std::vector<double> bars;
    for (int i = 0; i < most_ticks && driver.has_window(progress_title) && !driver.box() &&
                    !driver.has_window(classlib::preview_title);
         ++i) {
        // The bar is read before the tick, so the last value noted is from before the tick that
        // ended the pass. That is why a completed pass can leave a last value under 100. The limit
        // on ticks keeps a pass that never ends from hanging the test.
        bars.push_back(driver.window(progress_title).value(classlib::progress::bar));
        driver.tick();
    }
    return bars;
}

TEST_F(Items, TenThousandRecordsEachOnceProgressToOneHundred) {
    fill(10000);
    Outcome out;
    Driver driver;
    driver.start([&] { run_pass(*file, out, {}); });
    driver.run();
    ASSERT_TRUE(driver.has_window(progress_title));
    auto w = driver.window(progress_title);
    // Nothing has ticked yet, so the window is open with no progress made.
    EXPECT_EQ(w.text(classlib::progress::lower), "0% Completed");
    driver.tick();
    ASSERT_TRUE(driver.has_window(progress_title));
    const std::string after_one = driver.window(progress_title).text(classlib::progress::lower);
    driver.screenshot("progress-window");
    EXPECT_NE(after_one.find("% Completed"), std::string::npos) << after_one;

    std::vector<double> bars = tick_through(driver);
    EXPECT_FALSE(driver.has_window(progress_title));
    EXPECT_FALSE(driver.box());
    EXPECT_EQ(out.response, classlib::responses::completed);
    ASSERT_EQ(out.seen.size(), 10000u);
    for (int i = 0; i < 10000; ++i) {
        // The records lie scattered in the file, so finding i + 1 at each place shows both that
        // none was missed or repeated and that the key's order was followed.
        ASSERT_EQ(out.seen[static_cast<std::size_t>(i)], i + 1);
    }
    EXPECT_EQ(out.percent, 100);
    EXPECT_TRUE(std::is_sorted(bars.begin(), bars.end()));
    ASSERT_GE(bars.size(), 2u);
    EXPECT_GT(bars.back(), 0);
    EXPECT_LT(bars.back(), 100);
    // More than one tick, so other threads ran in between.
    EXPECT_GT(bars.size(), 2u);
}

TEST_F(Items, CancelStopsThePassWithoutAPreview) {
    fill(10000);
    struct Case {
        bool with_report;
        bool close_box; // the window's close box instead of "Cancel"
    };
    // The cases are a process and a report ended with the Cancel button, then a process ended with
    // the window's close box.
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(testing::Message() << c.with_report << c.close_box);
        const bool with_report = c.with_report;
        Outcome out;
        Driver driver;
        driver.start([&] { run_pass(*file, out, {"", with_report}); });
        driver.run();
        driver.tick();
        driver.tick();
        ASSERT_TRUE(driver.has_window(progress_title));
        // Two ticks have handled some records but not all. The count is kept so that the tick
        // after the cancel can show that no further record is read.
        const std::size_t before = out.seen.size();
        EXPECT_GT(before, 0u);
        if (c.close_box) {
            driver.window(progress_title).close();
        } else {
            driver.window(progress_title).press(classlib::progress::cancel);
        }
        EXPECT_FALSE(driver.has_window(progress_title));
        EXPECT_FALSE(driver.has_window(classlib::preview_title));
        driver.tick();
        EXPECT_EQ(out.seen.size(), before);
        EXPECT_LT(out.seen.size(), 10000u);
        EXPECT_EQ(out.response, classlib::responses::cancelled);
        EXPECT_TRUE(out.document.pages.empty());
    }
}

TEST_F(Items, NothingSelectedShowsNoRecords) {
    fill(50);
    struct Case {
        const char* name;
        std::string filter;
    };
    // The numbers run from 1 to 50, so the first filter is valid but matches nothing, while the
    // second is an incomplete expression. Both have to end in the same notice, with no preview and
    // a cancelled response.
    for (const Case& c :
         {Case{"no match", "itm:number > 50"}, Case{"bad filter", "itm:number >"}}) {
        SCOPED_TRACE(c.name);
        Outcome out;
        Driver driver;
        driver.start([&] { run_pass(*file, out, {c.filter, true}); });
        driver.run();
        // Returns with the progress window still open if a box comes up, which is the state
        // checked next.
        tick_through(driver);
        ASSERT_TRUE(driver.box());
        EXPECT_EQ(driver.box()->caption, "No Records");
        EXPECT_EQ(driver.box()->text, "There are no records available to process.");
        EXPECT_EQ(driver.box()->icon, ui::Icon::exclamation);
        EXPECT_EQ(driver.box()->buttons, ui::buttons::ok);
        driver.answer(ui::buttons::ok);
        EXPECT_FALSE(driver.has_window(progress_title));
        EXPECT_FALSE(driver.has_window(classlib::preview_title));
        EXPECT_EQ(out.response, classlib::responses::cancelled);
        EXPECT_TRUE(out.seen.empty());
    }
}

TEST_F(Items, AReportEndsInItsPreviewWithItsPages) {
    fill(300);
    Outcome out;
    Driver driver;
    // The filter takes 95 of the 300 records, and a zoom of 75 makes the preview show single pages
    // instead of tiles.
    driver.start([&] { run_pass(*file, out, {"itm:number <= 95", true, 75}); });
    driver.run();
    tick_through(driver);
    ASSERT_TRUE(driver.has_window(classlib::preview_title));
    auto preview = driver.window(classlib::preview_title);
    EXPECT_EQ(preview.text(classlib::preview::page_text), "Page 1 of 10");
    preview.press(classlib::preview::next);
    EXPECT_EQ(preview.text(classlib::preview::page_text), "Page 2 of 10");
    preview.press(classlib::preview::last);
    EXPECT_EQ(preview.text(classlib::preview::page_text), "Page 10 of 10");
    // The progress window waits under the preview.
    ASSERT_TRUE(driver.has_window(progress_title));
    EXPECT_FALSE(driver.window(progress_title).accepts_input());
    preview.press(classlib::preview::close);
    EXPECT_FALSE(driver.has_window(classlib::preview_title));
    EXPECT_FALSE(driver.has_window(progress_title));
    EXPECT_EQ(out.response, classlib::responses::completed);

    EXPECT_EQ(out.seen.size(), 95u);
    ASSERT_EQ(out.document.pages.size(), 10u);
    EXPECT_EQ(out.document.title, "Item Listing");
    for (std::size_t p = 0; p < 10; ++p) {
        const report::Page& page = out.document.pages[p];
        EXPECT_EQ(page.number, static_cast<int>(p) + 1);
        std::vector<std::string> texts;
        for (const report::PageItem& item : page.items) {
            // The page number's picture pads the number: compare without blanks.
            std::string t = item.text;
            if (item.kind == report::ItemKind::PageNumber) {
                // A padded text such as "Page   1" becomes "Page1", the form searched for below.
                t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
            }
            texts.push_back(t);
        }
        EXPECT_NE(std::find(texts.begin(), texts.end(), "12/18/2026"), texts.end());
        EXPECT_EQ(std::find(texts.begin(), texts.end(), "<-- Date Stamp -->"), texts.end());
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Page" + std::to_string(p + 1)),
                  texts.end());
        // Nine full pages of ten leave five of the 95 items for the tenth.
        const std::size_t items_on_page = p < 9 ? 10 : 5;
        // rfind with position 0 matches only at the start of the text, so just the detail lines
        // are counted.
        EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                                [](const std::string& t) { return t.rfind("Item ", 0) == 0; }),
                  static_cast<long>(items_on_page));
    }
}

TEST_F(Items, ThePreviewTilesAllPagesByDefault) {
    fill(25);
    Outcome out;
    Driver driver;
    driver.start([&] { run_pass(*file, out, {"", true}); });
    driver.run();
    tick_through(driver);
    ASSERT_TRUE(driver.has_window(classlib::preview_title));
    auto preview = driver.window(classlib::preview_title);
    // 25 items fill two pages and half of a third. With all pages tiled there is no next page to
    // go to, so that button is disabled.
    EXPECT_EQ(preview.text(classlib::preview::page_text), "3 Pages");
    EXPECT_FALSE(preview.enabled(classlib::preview::next));
    // Closing the preview by its window also counts as a completed report.
    preview.close();
    EXPECT_FALSE(driver.has_window(progress_title));
    EXPECT_EQ(out.response, classlib::responses::completed);
    EXPECT_EQ(out.document.pages.size(), 3u);
}

} // namespace

// The print preview as the operator uses it: paging, zoom, the pages-to-print window,
// printing, saving as PDF, and the geometry of both windows in the settings file.

#include "platform/classlib/preview_window.h"
#include "platform/classlib/settings_file.h"
#include "platform/report/engine.h"
#include "platform/ui/printer.h"
#include "platform/ui/testing/driver.h"

#include <QPrinter>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

namespace classlib = platform::classlib;
namespace report = platform::report;
namespace ui = platform::ui;
using ui::testing::Driver;
namespace preview = classlib::preview;

// A listing of `records` names, twenty a page, titled for the PDF's first page.
report::Document listing(int records) {
    report::Layout l;
    l.job_title = "Preview Listing";
    // The body is 6000 high and the detail band below 300, so 20 records fill a page. The tests
    // rely on this: listing(100) makes 5 pages, listing(45) makes 3 and listing(30) makes 2. A
    // change to either height changes the page counts they expect.
    l.body = {1000, 1600, 6000, 6000};
    l.header = report::PageArea{{1000, 1000, 6000, 500},
                                {report::text({0, 20, 6000, 220}, "Report the Holiday File").bold(),
                                 report::box({0, 260, 6000, 230}),
                                 report::text({50, 300, 2900, 170}, "Name"),
                                 report::text({3050, 300, 2900, 170}, "Date")}};
    l.footer =
        report::PageArea{{1000, 9000, 6000, 219},
                         {report::page_number("@pPage <<<#p", {5250, 30, 700, 135}).sized(8)}};
    l.details = {report::Band{300,
                              {report::field("HOL:NAME", "@s20", {50, 50, 2900, 170}),
                               report::field("HOL:DATE", "@d02", {3050, 50, 2900, 170}),
                               report::line(50, 280, 5900, 0)},
                              0}};
    report::Engine engine(l);
    engine.begin();
    for (int i = 0; i < records; ++i) {
        // The std::less<> comparator lets find() below take a string_view directly; with the
        // default comparator the lookup would need a std::string.
        std::map<std::string, report::Value, std::less<>> r{
            {"HOL:NAME", std::string("Holiday number ") + std::to_string(i + 1)},
            {"HOL:DATE", std::int64_t{82000 + i * 7}}};
        // The callback refers to r, which ends with this turn of the loop, so it may be used only
        // during this add_record call.
        engine.add_record([&r](std::string_view f) -> report::Value {
            auto it = r.find(f);
            // A field name the record lacks gives an empty Value and does not stop the listing.
            return it == r.end() ? report::Value{} : it->second;
        });
    }
    engine.finish();
    return engine.document();
}

// Strips blanks from both ends, so "  1 " becomes "1". For a text of blanks only, the first erase
// runs from 0 to npos and clears it; the second then gets npos + 1, which is 0, and erases
// nothing.
std::string trimmed(std::string s) {
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// Gives each test a temporary folder of its own and a settings file inside it, so stored geometry
// or PDFs from one test cannot reach another.
struct Folder : ::testing::Test {
    std::filesystem::path folder;
    classlib::SettingsFile settings;

    void SetUp() override {
        // mkdtemp replaces the six X's in this buffer with the name it made, so the folder's path
        // is taken from pattern only after the call.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "halvorin-preview-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        settings.set_up((folder / "halvorin.ini").string());
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Counts pages by running pdfinfo and reading its "Pages:" line. The answer is -1 when the
    // command cannot be started, is not installed or cannot read the PDF, so such a failure never
    // passes for a page count.
    static int pdf_pages(const std::filesystem::path& pdf) {
        std::string command = "pdfinfo '" + pdf.string() + "' 2>/dev/null";
        FILE* p = popen(command.c_str(), "r");
        if (p == nullptr) {
            return -1;
        }
        char line[512];
        int pages = -1;
        while (std::fgets(line, sizeof line, p) != nullptr) {
            // The blank in the format matches any run of blanks before the number. A line that
            // does not begin with "Pages:" converts nothing and leaves pages at -1.
            if (std::sscanf(line, "Pages: %d", &pages) == 1) {
                break;
            }
        }
        pclose(p);
        return pages;
    }
};

// Holds what the page sink received in its latest call. The zoom starts at -1 because 0 is a real
// value, the one for all pages tiled.
struct Shown {
    std::vector<int> pages;
    std::vector<QSize> sizes;
    int zoom = -1;
    int calls = 0;
};

// The sink keeps a reference to shown, so shown has to exist for as long as the window may still
// draw pages. Only the sizes of the images are kept, as the tests compare nothing else about them.
void watch(classlib::PreviewWindow& p, Shown& shown) {
    p.set_page_sink(
        [&shown](const std::vector<int>& pages, const std::vector<QImage>& images, int zoom) {
            shown.pages = pages;
            // Without this, the five sizes of the tiled view would still be there after zooming,
            // and the check for exactly one size would fail.
            shown.sizes.clear();
            for (const QImage& i : images) {
                shown.sizes.push_back(i.size());
            }
            shown.zoom = zoom;
            ++shown.calls;
        });
}

TEST_F(Folder, PagingAndZoom) {
    classlib::PreviewWindow p;
    Shown shown;
    watch(p, shown);
    // The zoom list is enabled only because of this call; the next test leaves it out and finds
    // the list disabled.
    p.allow_zoom();
    Driver driver;
    driver.start([&] { p.show(listing(100)); }); // five pages
    driver.run();
    auto w = driver.window(classlib::preview_title);
    // All pages tiled at first.
    EXPECT_EQ(w.text(preview::page_text), "5 Pages");
    // Pages are numbered from 1, both in the sink and in page().
    EXPECT_EQ(shown.pages, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(w.rows(preview::zoom).size(), classlib::preview_zooms().size());
    EXPECT_FALSE(w.enabled(preview::next));

    // Rows are counted so that row 1 is the view of all pages and row 3 is 75%. Picking a
    // percentage also leaves the tiled view for a single page, starting at page 1.
    w.pick(preview::zoom, 3); // 75%
    EXPECT_EQ(p.zoom(), 75);
    EXPECT_EQ(w.text(preview::page_text), "Page 1 of 5");
    ASSERT_EQ(shown.sizes.size(), 1u);
    EXPECT_EQ(shown.zoom, 75);
    // A letter sheet at 75% of 96 dots an inch.
    EXPECT_NEAR(shown.sizes[0].width(), 612, 2);
    // 11 inches x 96 x 0.75 is 792, and 8.5 inches gives 612 in the same way. Two pixels either
    // way allow for rounding.
    EXPECT_NEAR(shown.sizes[0].height(), 792, 2);
    EXPECT_FALSE(w.enabled(preview::first));
    EXPECT_FALSE(w.enabled(preview::previous));
    driver.screenshot("preview-75");

    w.press(preview::next);
    w.press(preview::next);
    EXPECT_EQ(w.text(preview::page_text), "Page 3 of 5");
    EXPECT_EQ(shown.pages, std::vector<int>{3});
    w.press(preview::last);
    EXPECT_EQ(w.text(preview::page_text), "Page 5 of 5");
    EXPECT_FALSE(w.enabled(preview::next));
    w.press(preview::previous);
    EXPECT_EQ(p.page(), 4);
    w.press(preview::first);
    EXPECT_EQ(p.page(), 1);

    w.pick(preview::zoom, 1); // back to all pages
    // Zoom 0 means all pages at once, so the sink gets five pages again even though page 1 was the
    // one on show.
    EXPECT_EQ(p.zoom(), 0);
    EXPECT_EQ(shown.pages.size(), 5u);
    w.press(preview::close);
    EXPECT_FALSE(driver.has_window(classlib::preview_title));
    EXPECT_FALSE(p.showing());
}

TEST_F(Folder, ZoomStaysWhereTheProgramSetItUnlessAllowed) {
    classlib::PreviewWindow p;
    // A zoom set by the program takes effect without allow_zoom(): the preview opens on a single
    // page, while the operator's zoom list stays disabled.
    p.set_zoom(75);
    Driver driver;
    driver.start([&] { p.show(listing(30)); });
    driver.run();
    auto w = driver.window(classlib::preview_title);
    EXPECT_EQ(w.text(preview::page_text), "Page 1 of 2");
    EXPECT_FALSE(w.enabled(preview::zoom));
    w.close();
    EXPECT_FALSE(driver.has_window(classlib::preview_title));
}

TEST_F(Folder, PrintsThePagesAskedFor) {
    const auto printed = folder / "printed.pdf";
    // The shared printer is turned to a PDF file before anything is printed, so the test needs no
    // real printer and can count the pages that came out.
    ui::shared_printer().setOutputFormat(QPrinter::PdfFormat);
    ui::shared_printer().setOutputFileName(QString::fromStdString(printed.string()));

    classlib::PreviewWindow p;
    p.set_settings(&settings);
    Driver driver;
    driver.start([&] { p.show(listing(100)); });
    driver.run();
    auto w = driver.window(classlib::preview_title);
    w.press(preview::print);
    ASSERT_TRUE(driver.has_window(classlib::ask_pages_title));
    auto ask = driver.window(classlib::ask_pages_title);
    // The fields may pad their numbers with blanks, so the text is trimmed first. The range
    // proposed is the whole report, 1 to 5.
    EXPECT_EQ(trimmed(ask.text(preview::from_page)), "1");
    EXPECT_EQ(trimmed(ask.text(preview::to_page)), "5");

    // A range outside the report is refused and asked again.
    ask.type(preview::from_page, "4");
    // Both 4 and 2 are pages of the report; what gets the range refused is that it ends before it
    // begins.
    ask.type(preview::to_page, "2");
    ask.press(preview::ok);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, classlib::ask_pages_title);
    driver.answer(ui::buttons::ok);
    // The refusal leaves the same window open, so the handle in ask still works for the second try
    // below.
    ASSERT_TRUE(driver.has_window(classlib::ask_pages_title));
    EXPECT_FALSE(std::filesystem::exists(printed));

    ask.type(preview::from_page, "2");
    ask.type(preview::to_page, "4");
    ask.press(preview::ok);
    EXPECT_FALSE(driver.has_window(classlib::ask_pages_title));
    EXPECT_FALSE(driver.box());
    ASSERT_TRUE(std::filesystem::exists(printed));
    // Both ends of the range are printed: 2 to 4 gives pages 2, 3 and 4.
    EXPECT_EQ(pdf_pages(printed), 3);

    // Cancel prints nothing.
    std::filesystem::remove(printed);
    w.press(preview::print);
    driver.window(classlib::ask_pages_title).press(preview::cancel);
    EXPECT_FALSE(driver.has_window(classlib::ask_pages_title));
    // The PDF of the earlier print was removed first, so a file found here could only come from
    // the cancelled one.
    EXPECT_FALSE(std::filesystem::exists(printed));

    w.press(preview::close);
    // Both windows keep their geometry in their own sections.
    for (const char* section : {"_PreviewWindow_", "_PreviewAskPagesWindow_"}) {
        SCOPED_TRACE(section);
        // Neither window was maximized, so each section holds the text "No" and a position beside
        // it.
        EXPECT_EQ(settings.get(section, "Maximize"), std::optional<std::string>("No"));
        EXPECT_TRUE(settings.get(section, "XPos").has_value());
        EXPECT_TRUE(settings.get(section, "YPos").has_value());
    }
    // The preview can be resized, so its size is kept; the small window's is not.
    EXPECT_TRUE(settings.get("_PreviewWindow_", "Width").has_value());
    EXPECT_FALSE(settings.get("_PreviewAskPagesWindow_", "Width").has_value());
}

TEST_F(Folder, GeometryIsRestoredFromTheSettings) {
    // The entries are stored before the window opens, because the geometry is read when it is
    // shown. Maximize has to be among them: without it nothing is restored.
    ASSERT_TRUE(settings.put(
        "_PreviewWindow_",
        {{"Maximize", "No"}, {"XPos", "40"}, {"YPos", "30"}, {"Width", "300"}, {"Height", "200"}}));
    classlib::PreviewWindow p;
    p.set_settings(&settings);
    Driver driver;
    driver.start([&] { p.show(listing(3)); });
    driver.run();
    auto w = driver.window(classlib::preview_title);
    EXPECT_EQ(w.text(preview::page_text), "1 Page");
    w.close();
    // Closed without moving it: the same geometry is written back.
    EXPECT_EQ(settings.get("_PreviewWindow_", "XPos"), std::optional<std::string>("40"));
    EXPECT_EQ(settings.get("_PreviewWindow_", "YPos"), std::optional<std::string>("30"));
    EXPECT_EQ(settings.get("_PreviewWindow_", "Width"), std::optional<std::string>("300"));
    EXPECT_EQ(settings.get("_PreviewWindow_", "Height"), std::optional<std::string>("200"));
}

// Opened larger than its designed size or dragged larger, the page area takes the room; the
// row of buttons above it stays as it is.
TEST_F(Folder, ThePageAreaFollowsTheWindowsSize) {
    ASSERT_TRUE(settings.put(
        "_PreviewWindow_",
        {{"Maximize", "No"}, {"XPos", "10"}, {"YPos", "10"}, {"Width", "600"}, {"Height", "400"}}));
    classlib::PreviewWindow p;
    p.set_settings(&settings);
    Driver driver;
    driver.start([&] { p.show(listing(3)); });
    driver.run();
    auto w = driver.window(classlib::preview_title);
    // Looks the control up afresh at each call, so it returns the box as laid out after the latest
    // resize. A control that is not shown gives an empty box.
    auto box = [&](int control) {
        for (const auto& c : ui::testing::shown_controls(w)) {
            if (c.control == control) {
                return c.box;
            }
        }
        return ui::testing::PixelBox{};
    };
    // Taken before the loop and used as the base in both passes. That works because the first pass
    // drags by 0; after a pass with a real change the base would have to be taken again.
    const auto client = ui::testing::client_area(w);
    const auto designed_close = box(preview::close);
    for (int grow : {0, 120}) {
        SCOPED_TRACE(grow);
        ui::testing::drag_size(driver, w, grow, grow / 2);
        const auto now = ui::testing::client_area(w);
        const auto pages = box(preview::pages);
        EXPECT_EQ(client.width + grow, now.width);
        // The right margin is the client width less the right edge of the page area. With a width
        // of 600, an area at x 10 that is 580 wide leaves 600 - 590 = 10, the same as on the left.
        EXPECT_NEAR(now.width - (pages.x + pages.width), pages.x, 2); // margins alike
        // The page area must fill more than 80% of the client height; for 400 that is more than
        // 320. Multiplying before dividing keeps the integer arithmetic from losing the fraction
        // early.
        EXPECT_GT(pages.height, now.height * 8 / 10);
        EXPECT_EQ(box(preview::close).x, designed_close.x);
    }
    w.close();
}

TEST_F(Folder, SavesThePagesAsPdfThroughTheFileChooser) {
    const auto previous = std::filesystem::current_path();
    // The chooser opens in the working folder, and a name typed without a folder lands there, so
    // the process moves into the test's own folder. It moves back once the last save is checked.
    std::filesystem::current_path(folder); // the working folder
    // The proposed name comes from the job title "Preview Listing", with the blank turned into an
    // underscore and ".pdf" added.
    const auto pdf = folder / "Preview_Listing.pdf";
    classlib::PreviewWindow p;
    Driver driver;
    driver.start([&] { p.show(listing(45)); }); // three pages
    driver.run();
    auto w = driver.window(classlib::preview_title);
    w.press(preview::save_pdf);
    ASSERT_TRUE(driver.box());
    {
        // A copy is taken because the driver's box changes as soon as it is answered.
        const ui::testing::BoxInfo chooser = *driver.box();
        EXPECT_TRUE(chooser.file_chooser);
        EXPECT_EQ(chooser.caption, classlib::save_pdf_title);
        // The temporary folder may be reached through a symbolic link, so both paths are resolved
        // before they are compared.
        EXPECT_EQ(std::filesystem::canonical(chooser.folder), std::filesystem::canonical(folder));
        EXPECT_EQ(chooser.file_name, "Preview_Listing.pdf") << "the report's name proposed";
        EXPECT_FALSE(w.accepts_input()) << "the preview waits for the chooser";
    }

    // A folder that does not exist: told, nothing written, the chooser again.
    const auto nowhere = folder / "no such folder" / "listing.pdf";
    driver.answer_file(nowhere.string());
    ASSERT_TRUE(driver.box());
    EXPECT_FALSE(driver.box()->file_chooser);
    EXPECT_EQ(driver.box()->caption, classlib::save_pdf_title);
    driver.answer(ui::buttons::ok);
    EXPECT_FALSE(std::filesystem::exists(nowhere));
    // The failed save does not end the dialogue: after the message is answered the chooser is
    // back, and a second name can be given.
    ASSERT_TRUE(driver.box() && driver.box()->file_chooser);
    driver.answer_file(pdf.string());
    EXPECT_FALSE(driver.box());
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_EQ(pdf_pages(pdf), 3);
    EXPECT_TRUE(w.accepts_input());

    // Saved again as proposed: the file there is replaced only when the operator says so.
    const auto written = std::filesystem::last_write_time(pdf);
    w.press(preview::save_pdf);
    driver.answer(ui::buttons::ok); // the chooser's Save, the name as proposed
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->text,
              "Preview_Listing.pdf already exists.\nDo you want to replace it?");
    driver.answer(ui::buttons::no);
    ASSERT_TRUE(driver.box() && driver.box()->file_chooser) << "asked for another name";
    driver.answer(ui::buttons::cancel);
    EXPECT_FALSE(driver.box());
    EXPECT_EQ(std::filesystem::last_write_time(pdf), written);

    // A name typed without its ending gets ".pdf".
    w.press(preview::save_pdf);
    // The name has no folder either, so copy.pdf is looked for in the working folder set above. No
    // file of that name exists yet, hence no question about replacing.
    driver.answer_file("copy");
    EXPECT_FALSE(driver.box());
    EXPECT_EQ(pdf_pages(folder / "copy.pdf"), 3);
    w.press(preview::close);
    std::filesystem::current_path(previous);

    // The first page as a picture, for a person to look at.
    if (const char* out = std::getenv("HALVORIN_TEST_OUTPUT")) {
        // Runs only when the variable is set. The working folder has been put back by now, so a
        // relative path counts from where the tests were started and not from the temporary
        // folder.
        std::filesystem::create_directories(out);
        const auto png = std::filesystem::path(out) / "preview-export";
        // pdftoppm takes the last argument as the beginning of a name and adds the page number and
        // ".png" itself, which is why png has no ending.
        std::string command =
            "pdftoppm -png -r 60 -f 1 -l 1 '" + pdf.string() + "' '" + png.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::filesystem::copy_file(pdf, std::filesystem::path(out) / "preview-export.pdf",
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

} // namespace

#pragma once
// PreviewWindow: the print preview of a report's finished pages. The operator pages through
// them, zooms (all pages tiled, or one page at a percentage), prints all or some of them, or
// saves them as a PDF file, and closes the preview.
//
//     PreviewWindow preview;
//     preview.set_settings(&AppSettings);  // geometry under "_PreviewWindow_" and
//                                          // "_PreviewAskPagesWindow_"
//     preview.set_zoom(75);                // default: all pages tiled
//     preview.allow_zoom();
//     preview.show(engine.document());     // waits until the operator closes it
//
// show() runs the preview's window on the calling program thread, which waits in it; the
// thread's other windows are disabled meanwhile.
//
// The window layer has no control yet that shows a picture made at run time, so the page
// pictures reach the screen through a page sink: the preview renders the pages in view at
// the zoom and hands them over whenever they change. Without a sink nothing is rendered.

#include "platform/classlib/settings_file.h"
#include "platform/report/page.h"
#include "platform/report/render.h"
#include "platform/ui/description.h"

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui {
class Window;
}

namespace platform::classlib {

// Controls of the preview window.
namespace preview {
inline constexpr int first = 1;
inline constexpr int previous = 2;
inline constexpr int next = 3;
inline constexpr int last = 4;
inline constexpr int zoom_prompt = 5;
inline constexpr int zoom = 6;
inline constexpr int page_text = 7; // "Page 2 of 5", "5 Pages"
inline constexpr int print = 8;
inline constexpr int save_pdf = 9;
inline constexpr int close = 10;
inline constexpr int pages = 11; // the area the pages are shown in

// The pages-to-print window.
inline constexpr int from_page = 2;
inline constexpr int to_page = 4;
inline constexpr int ok = 5;
inline constexpr int cancel = 6;

} // namespace preview

inline constexpr std::string_view preview_section = "_PreviewWindow_";
inline constexpr std::string_view ask_pages_section = "_PreviewAskPagesWindow_";
inline constexpr std::string_view preview_title = "Print Preview";
inline constexpr std::string_view ask_pages_title = "Pages to Print";
inline constexpr std::string_view save_pdf_title = "Save Pages as PDF";

// The zooms offered, in percent; 0 is all pages tiled.
const std::vector<int>& preview_zooms();

class PreviewWindow {
public:
    // The pictures of the pages in view, in order, at `zoom_percent` of their size.
    using PageSink = std::function<void(const std::vector<int>& pages,
                                        const std::vector<QImage>& images, int zoom_percent)>;

    PreviewWindow();
    ~PreviewWindow();
    PreviewWindow(const PreviewWindow&) = delete;
    PreviewWindow& operator=(const PreviewWindow&) = delete;

    // Where the preview and its pages-to-print window keep their geometry (null: nowhere).
    void set_settings(SettingsFile* settings) { settings_ = settings; }
    // Percent of the page's size, or 0 for all pages tiled (the default).
    void set_zoom(int percent);
    int zoom() const { return zoom_; }
    // Whether the operator may change the zoom (off by default).
    void allow_zoom(bool on = true) { zoom_allowed_ = on; }
    bool zoom_allowed() const { return zoom_allowed_; }
    void set_page_sink(PageSink sink) { sink_ = std::move(sink); }

    // Shows the pages and waits until the operator closes the preview.
    void show(report::Document document);
    bool showing() const { return window_ != nullptr; }

    // The document last shown and where the preview stands in it.
    const report::Document& document() const { return document_; }
    int page_count() const { return static_cast<int>(document_.pages.size()); }
    int page() const { return page_; } // from 1; 0 without pages
    void go_to(int page);
    // The pages in view: all when tiled, else the current one.
    std::vector<int> pages_in_view() const;
    // A page's picture at the current zoom (a tiled page at the tile size).
    QImage page_image(int page) const;

    // Prints pages first..last (from 1; 0 for last: to the end) on the shared printer.
    report::Status print(int first = 1, int last = 0);
    // Writes every page to a PDF file; nothing is left behind when it fails.
    report::Status export_pdf(const QString& path);

    // The operator's print: asks the pages in the pages-to-print window, then prints.
    // False when the operator cancelled.
    bool ask_and_print();
    // The operator's save: the file chooser, starting in the working folder with the
    // report's name proposed, then the PDF; a file there already is replaced only when the
    // operator says so, and a failure is told and the chooser shown again.
    bool ask_and_export();

private:
    void build(ui::Window& window);
    void update_view();
    void restore(ui::Window& window, std::string_view section);
    void save(ui::Window& window, std::string_view section);
    int tile_zoom() const;

    SettingsFile* settings_ = nullptr;
    int zoom_ = 0;
    bool zoom_allowed_ = false;
    PageSink sink_;
    report::Document document_;
    int page_ = 0;
    ui::Window* window_ = nullptr;
    std::string zoom_text_;
    std::string page_text_;
    double from_ = 1;
    double to_ = 1;
};

} // namespace platform::classlib

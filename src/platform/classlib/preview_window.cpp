/*
 * Runs the preview of a finished report in its own event loop, from which the operator turns
 * pages, changes the zoom, prints or saves a PDF. Page and zoom are the shared state: go_to and
 * set_zoom bring them into range and then call update_view, which redraws the buttons, texts and
 * pictures from them. Both may be called before show, as the redraw waits until there is a window.
 * The dialogs for printing and saving loop until they succeed, fail for good or are cancelled.
 */
#include "platform/classlib/preview_window.h"

#include "platform/classlib/window_controller.h"
#include "platform/classlib/window_resizer.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/printer.h"
#include "platform/ui/window.h"

#include <QPainter>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <optional>

namespace platform::classlib {

namespace {

// Fills the zoom list and is also what the chosen text is compared with, so both sides must keep
// using this one spelling: 0 gives "All Pages", 75 gives "75%".
std::string zoom_name(int percent) {
    return percent == 0 ? std::string("All Pages") : std::to_string(percent) + "%";
}

std::string trimmed(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) {
        s.pop_back();
    }
    std::size_t lead = 0;
    while (lead < s.size() && std::isspace(static_cast<unsigned char>(s[lead]))) {
        ++lead;
    }
    return s.substr(lead);
}

// The window is bound to the caller's two numbers, which must outlive it. Control numbers follow
// the order of this list, prompts included, so the entries are 2 and 4 and the buttons 5 and 6; a
// control put in between shifts the constants in the preview namespace.
ui::WindowDesc ask_pages_window(double& from, double& to) {
    ui::WindowDesc d;
    d.title = std::string(ask_pages_title);
    d.at = {0, 0, 150, 62};
    d.font = ui::font("MS Sans Serif", 8);
    d.controls = {
        ui::prompt("&From page:").at_(8, 8, 50, 10),
        ui::entry("@n5").at_(62, 6, 40, 12).use_(ui::Variable::number(from)),
        ui::prompt("&To page:").at_(8, 24, 50, 10),
        ui::entry("@n5").at_(62, 22, 40, 12).use_(ui::Variable::number(to)),
        ui::button("&OK").at_(20, 42, 50, 14).default_(),
        ui::button("&Cancel").at_(80, 42, 50, 14),
    };
    return d;
}

} // namespace

const std::vector<int>& preview_zooms() {
    static const std::vector<int> zooms{0, 50, 75, 100, 150, 200};
    return zooms;
}

PreviewWindow::PreviewWindow() = default;
PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::set_zoom(int percent) {
    // A negative percent becomes 0 and so means all pages tiled, while 1 to 9 is raised to 10: -5
    // gives 0, 5 gives 10 and 500 gives 400.
    zoom_ = std::clamp(percent, 0, 400);
    if (zoom_ > 0 && zoom_ < 10) {
        zoom_ = 10;
    }
    if (window_ != nullptr) {
        update_view();
    }
}

void PreviewWindow::go_to(int page) {
    if (document_.pages.empty()) {
        page_ = 0;
        return;
    }
    // A page past either end stops at that end, so the Previous and Next handlers can pass page_ -
    // 1 or page_ + 1 unchecked. While the pages are tiled the position still moves, and it shows
    // once a single page is in view.
    page_ = std::clamp(page, 1, page_count());
    if (window_ != nullptr) {
        update_view();
    }
}

std::vector<int> PreviewWindow::pages_in_view() const {
    std::vector<int> pages;
    if (document_.pages.empty()) {
        return pages;
    }
    if (zoom_ == 0) {
        for (int p = 1; p <= page_count(); ++p) {
            pages.push_back(p);
        }
    } else {
        pages.push_back(page_);
    }
    return pages;
}

namespace {

// The pages in view on one sheet: rows of pages with a small gap, as tile_zoom sizes them.
QImage tiled(const std::vector<QImage>& images) {
    if (images.empty()) {
        return {};
    }
    // A single page is returned as it is, without the grey sheet and gaps around it.
    if (images.size() == 1) {
        return images.front();
    }
    constexpr int gap = 8;
    const int n = static_cast<int>(images.size());
    // The grid is as near to square as the count allows: 5 pages give 3 columns and (5 + 2) / 3 =
    // 2 rows, with the last place left grey. tile_zoom uses the same formula, and the two must
    // change together or the pages are sized for another grid.
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    const int rows = (n + columns - 1) / columns;
    // The first page sets the cell size for the whole sheet, which holds because update_view
    // renders its pages for one paper and one zoom.
    const int cell_w = images.front().width() + gap;
    const int cell_h = images.front().height() + gap;
    QImage sheet(columns * cell_w + gap, rows * cell_h + gap, QImage::Format_RGB32);
    sheet.fill(QColor(128, 128, 128));
    QPainter painter(&sheet);
    for (int i = 0; i < n; ++i) {
        painter.drawImage(gap + (i % columns) * cell_w, gap + (i / columns) * cell_h,
                          images[static_cast<std::size_t>(i)]);
    }
    return sheet;
}

} // namespace

int PreviewWindow::tile_zoom() const {
    // All pages side by side in rows, as large as the window lets them be.
    const int n = std::max(1, page_count());
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    const int rows = (n + columns - 1) / columns;
    // This size stands in when no window is open, so that page_image can still render a tiled
    // page.
    int width = 900;
    int height = 700;
    if (window_ != nullptr) {
        ui::Rect at = window_->geometry();
        width = std::max(100, ui::units_to_pixels_x(at.width));
        // The 24 units taken off are the strip of buttons above the page area.
        height = std::max(100, ui::units_to_pixels_y(at.height - 24));
    }
    const double page_w = document_.paper.width * 96.0 / 1000.0;
    const double page_h = document_.paper.height * 96.0 / 1000.0;
    // The tighter direction decides. With 5 pages in 900 by 700 pixels and a paper of 8500 by
    // 11000, a page is 816 by 1056 pixels at full size; the width allows 900 / 2448 and the height
    // 700 / 2112, so the result is 33 percent. Few pages in a large window stop at 100 and are not
    // enlarged.
    double fit = std::min(width / (columns * page_w), height / (rows * page_h)) * 100.0;
    return std::clamp(static_cast<int>(fit), 5, 100);
}

QImage PreviewWindow::page_image(int page) const {
    // A page number outside the document gives a null image, not an error.
    if (page < 1 || page > page_count()) {
        return {};
    }
    const int percent = zoom_ == 0 ? tile_zoom() : zoom_;
    return report::render_image(document_.pages[static_cast<std::size_t>(page - 1)],
                                document_.paper, percent);
}

report::Status PreviewWindow::print(int first, int last) {
    if (document_.pages.empty()) {
        return {false, "There are no pages to print."};
    }
    return report::print(document_, ui::shared_printer(), first, last);
}

report::Status PreviewWindow::export_pdf(const QString& path) {
    return report::write_pdf(document_, path);
}

void PreviewWindow::restore(ui::Window& window, std::string_view section) {
    if (settings_ != nullptr) {
        restore_window_geometry(*settings_, section, window);
    }
}

void PreviewWindow::save(ui::Window& window, std::string_view section) {
    // Geometry is stored only from an open window, so callers must save before they close.
    if (settings_ != nullptr && window.is_open()) {
        save_window_geometry(*settings_, section, window);
    }
}

void PreviewWindow::build(ui::Window& window) {
    std::vector<ui::ListRow> rows;
    for (int z : preview_zooms()) {
        rows.push_back({{ui::Value(zoom_name(z))}, {}});
    }
    window.set_rows(preview::zoom, std::move(rows));
}

void PreviewWindow::update_view() {
    if (window_ == nullptr) {
        return;
    }
    ui::Window& w = *window_;
    const int n = page_count();
    // While tiled, all pages are in view and the four page buttons are off. With an empty document
    // page_ and n are both 0, which turns them off as well.
    const bool single = zoom_ != 0;
    if (!single) {
        page_text_ = n == 1 ? std::string("1 Page") : std::to_string(n) + " Pages";
    } else {
        page_text_ = "Page " + std::to_string(page_) + " of " + std::to_string(n);
    }
    w.set_text(preview::page_text, page_text_);
    w.enable(preview::first, single && page_ > 1);
    w.enable(preview::previous, single && page_ > 1);
    w.enable(preview::next, single && page_ < n);
    w.enable(preview::last, single && page_ < n);
    w.enable(preview::zoom, zoom_allowed_);
    w.enable(preview::print, n > 0);
    w.enable(preview::save_pdf, n > 0);
    // Set from the zoom in force before the list is displayed. This shows a zoom that is not among
    // the offered ones and also puts back the old text when the operator's choice is refused.
    zoom_text_ = zoom_name(zoom_);
    w.display(preview::zoom);
    std::vector<int> pages = pages_in_view();
    std::vector<QImage> images;
    images.reserve(pages.size());
    for (int p : pages) {
        images.push_back(page_image(p));
    }
    w.set_picture(preview::pages, tiled(images));
    if (sink_) {
        // The receiver gets the percentage really used, never the 0 that stands for tiling.
        sink_(pages, images, zoom_ == 0 ? tile_zoom() : zoom_);
    }
}

void PreviewWindow::show(report::Document document) {
    document_ = std::move(document);
    page_ = document_.pages.empty() ? 0 : 1;

    ui::WindowDesc d;
    d.title = std::string(preview_title);
    d.kind = ui::WindowKind::dialog;
    d.at = {0, 0, 470, 320};
    d.resizable = true;
    d.maximize_box = true;
    d.font = ui::font("MS Sans Serif", 8);
    // The zoom list names the zoom set by the program even when it is not one of the
    // offered ones.
    d.controls = {
        ui::button("&First").at_(4, 4, 36, 14),
        ui::button("&Previous").at_(42, 4, 40, 14),
        ui::button("&Next").at_(84, 4, 36, 14),
        ui::button("&Last").at_(122, 4, 36, 14),
        ui::prompt("&Zoom:").at_(164, 6, 24, 10),
        ui::drop_list({ui::column("Zoom", 50, "@s12")})
            .at_(190, 4, 60, 14)
            .use_(ui::Variable::text(zoom_text_))
            .drop_(static_cast<int>(preview_zooms().size())),
        ui::string("").at_(256, 6, 70, 10),
        ui::button("&Print...").at_(330, 4, 40, 14),
        ui::button("Save as P&DF...").at_(372, 4, 56, 14),
        ui::button("&Close").at_(430, 4, 36, 14),
        ui::region().at_(4, 22, 462, 294),
    };
    ui::Window window(d);
    window_ = &window;
    // Clears window_ on every way out of show, exceptions included. Being declared after the
    // window, it runs before the window is destroyed, so window_ does not point to a dead window.
    struct Reset {
        ui::Window*& w;
        ~Reset() { w = nullptr; }
    } reset{window_};

    build(window);
    window.open();
    restore(window, preview_section);
    // The page area takes what the window gives it, the buttons keep to their edges; the
    // operator may make the window smaller than it opens.
    const WindowResizer resizer(d);
    // The stored size is restored first, then the controls are laid out to it, and the pages are
    // drawn last because the tile size depends on the window's size.
    resizer.lay_out(window, false);
    update_view();

    while (auto event = window.next_event()) {
        if (event->kind == ui::EventKind::close_window) {
            break;
        }
        if (event->kind == ui::EventKind::sized || event->kind == ui::EventKind::maximized ||
            event->kind == ui::EventKind::restored) {
            resizer.lay_out(window, false);
            // Only tiled pages depend on the window's size; a page at a fixed percentage keeps its
            // picture.
            if (zoom_ == 0) {
                update_view();
            }
            continue;
        }
        if (event->kind != ui::EventKind::accepted) {
            continue;
        }
        switch (event->control) {
        case preview::first:
            go_to(1);
            break;
        case preview::previous:
            go_to(page_ - 1);
            break;
        case preview::next:
            go_to(page_ + 1);
            break;
        case preview::last:
            go_to(page_count());
            break;
        case preview::zoom: {
            window.update(preview::zoom);
            if (!zoom_allowed_) {
                update_view();
                break;
            }
            // The text is trimmed before it is compared with the offered names. Text that matches
            // none of them leaves the zoom as it was.
            std::string chosen = trimmed(zoom_text_);
            for (int z : preview_zooms()) {
                if (chosen == zoom_name(z)) {
                    set_zoom(z);
                }
            }
            break;
        }
        case preview::print:
            ask_and_print();
            break;
        case preview::save_pdf:
            ask_and_export();
            break;
        case preview::close:
            // The loop goes on after this; it ends at the close event or when there are no more
            // events, and the geometry is saved after it.
            window.request_close();
            break;
        default:
            break;
        }
    }
    save(window, preview_section);
    window.close();
}

bool PreviewWindow::ask_and_print() {
    const int n = page_count();
    if (n == 0) {
        return false;
    }
    // Each call proposes the whole document again, whatever range was given the last time.
    from_ = 1;
    to_ = n;
    ui::Window ask(ask_pages_window(from_, to_));
    ask.open();
    restore(ask, ask_pages_section);
    ask.display();
    ask.select(preview::from_page);
    bool printed = false;
    while (auto event = ask.next_event()) {
        if (event->kind == ui::EventKind::close_window) {
            break;
        }
        if (event->kind != ui::EventKind::accepted) {
            continue;
        }
        if (event->control == preview::cancel) {
            break;
        }
        if (event->control != preview::ok) {
            continue;
        }
        // Brings what was typed into from_ and to_ before they are read; the checks below would
        // otherwise see the old numbers.
        ask.update(preview::from_page);
        ask.update(preview::to_page);
        const int first = static_cast<int>(from_);
        const int last = static_cast<int>(to_);
        // With 5 pages, 2 to 5 is accepted, while 0 to 3, 2 to 6 and 4 to 3 are refused and asked
        // again. A last page of 0 is refused here too, although print takes it as the end.
        if (first < 1 || last > n || first > last) {
            ui::message("Please give pages from 1 to " + std::to_string(n) +
                            ", the first not after the last.",
                        ask_pages_title, ui::Icon::exclamation);
            ask.select(preview::from_page);
            continue;
        }
        // Saved and closed before printing starts, so the window is gone while the pages print or
        // an error is shown. The block after the loop then finds it closed and serves only the
        // other ways out.
        save(ask, ask_pages_section);
        ask.close();
        report::Status status = print(first, last);
        if (!status) {
            ui::message(status.message, "Print Error", ui::Icon::exclamation);
        }
        printed = status.ok;
        break;
    }
    if (ask.is_open()) {
        save(ask, ask_pages_section);
        ask.close();
    }
    return printed;
}

bool PreviewWindow::ask_and_export() {
    if (page_count() == 0) {
        return false;
    }
    std::string base;
    for (char c : document_.title) {
        // Characters other than letters and digits become underscores, so the title cannot put a
        // path separator into the proposed name: "Sales 2/3" gives "Sales_2_3.pdf".
        base += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    ui::SaveFileChoice choice;
    choice.caption = std::string(save_pdf_title);
    std::error_code ec;
    // The error code form gives an empty folder instead of throwing when the working folder cannot
    // be read.
    choice.folder = std::filesystem::current_path(ec).string(); // the working folder
    choice.name = (base.empty() ? std::string("report") : base) + ".pdf";
    choice.filter = "PDF files (*.pdf)";
    choice.suffix = "pdf";
    for (;;) {
        std::optional<std::string> path = ui::choose_file_to_save(choice);
        if (!path) {
            return false;
        }
        // Asked again where the operator left off.
        const std::filesystem::path chosen(*path);
        choice.folder = chosen.parent_path().string();
        choice.name = chosen.filename().string();
        if (std::filesystem::exists(chosen, ec) &&
            ui::message(choice.name + " already exists.|Do you want to replace it?", save_pdf_title,
                        ui::Icon::exclamation, ui::buttons::yes | ui::buttons::no,
                        ui::buttons::no) != ui::buttons::yes) {
            // Any answer but yes returns to the chooser, as a failed write does further down;
            // cancelling the chooser is the way out without a file.
            continue;
        }
        report::Status status = export_pdf(QString::fromStdString(*path));
        if (!status) {
            ui::message(status.message, save_pdf_title, ui::Icon::exclamation);
            continue;
        }
        return true;
    }
}

} // namespace platform::classlib

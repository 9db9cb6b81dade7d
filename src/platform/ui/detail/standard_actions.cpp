// What the standard menu items do: print setup, closing, the clipboard, arranging the
// frame's child windows, help, and the frame's list of open windows.

#include "platform/ui/detail/standard_actions.h"

#include "platform/ui/application.h"
#include "platform/ui/detail/placement.h"
#include "platform/ui/detail/window_impl.h"
#include "platform/ui/dialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <algorithm>
#include <cmath>
#include <vector>

namespace platform::ui::detail {

// Carries out the standard menu actions and keeps the window entries of a menu current.
// run_standard_action() sends clipboard actions to the focused edit field, arranging to the
// frame's MDI area, closing to the window as a posted event, and the rest to the dialog and help
// functions. fill_window_list() can run repeatedly on one menu: it marks its entries with a
// property and removes the marked ones before adding new ones. Without a frame or MDI area,
// arranging does nothing and the list stays empty.
void fill_window_list(QMenu* menu) {
    for (QAction* a : menu->actions()) {
        if (a->property("hv_window_entry").toBool()) {
            // The entry leaves the menu at once, but its deletion waits for the event loop, so an
            // action still delivering its signal is not destroyed under it. actions() returns a
            // separate list, which the removal does not disturb.
            menu->removeAction(a);
            a->deleteLater();
        }
    }
    WindowImpl* f = frame_window();
    if (f == nullptr || !f->mdi) {
        return;
    }
    auto subs = f->mdi->subWindowList(QMdiArea::CreationOrder);
    if (subs.isEmpty()) {
        return;
    }
    QAction* sep = menu->addSeparator();
    // The separator is marked too, or each refill would leave one more behind.
    sep->setProperty("hv_window_entry", true);
    int n = 0;
    for (QMdiSubWindow* s : subs) {
        // Hidden windows are skipped before counting, so the numbers have no gaps.
        if (!s->isVisible()) {
            continue;
        }
        ++n;
        // Only 1 to 9 get a mnemonic, as it is a single key; the tenth window reads "10" and its
        // title without one.
        QString text = n < 10 ? QStringLiteral("&%1 %2").arg(n).arg(s->windowTitle())
                              : QStringLiteral("%1 %2").arg(n).arg(s->windowTitle());
        QAction* a = menu->addAction(text);
        a->setProperty("hv_window_entry", true);
        a->setCheckable(true);
        a->setChecked(s == f->mdi->activeSubWindow());
        // Guarded pointers, because the window or the area can be destroyed while the menu entry
        // still exists.
        QPointer<QMdiSubWindow> target = s;
        QPointer<QMdiArea> area = f->mdi;
        QObject::connect(a, &QAction::triggered, a, [target, area] {
            if (target && area) {
                if (target->isMinimized()) {
                    target->showNormal();
                }
                area->setActiveSubWindow(target);
            }
        });
    }
}

// Lines up the minimized windows from the bottom left corner, in creation order, with further rows
// stacked upwards.
void arrange_icons(QMdiArea* area) {
    int x = 0;
    int bottom = area->viewport()->height();
    for (QMdiSubWindow* s : area->subWindowList(QMdiArea::CreationOrder)) {
        if (s->isMinimized() && s->isVisible()) {
            QSize size = s->size();
            // In a viewport 500 wide, icons of 200 stand at 0 and 200; the third would reach 600
            // and starts a new row. The test on x keeps an icon wider than the viewport from
            // leaving an empty row below it.
            if (x + size.width() > area->viewport()->width() && x > 0) {
                x = 0;
                bottom -= size.height();
            }
            s->move(x, bottom - size.height());
            x += size.width();
        }
    }
}

// Side by side in a grid. The toolkit's tiling grows the frame itself when a child cannot
// shrink to its tile: then each child keeps the least size it can take, at its tile's place,
// and the frame keeps its own size.
void tile(QMdiArea* area) {
    std::vector<QMdiSubWindow*> shown;
    for (QMdiSubWindow* s : area->subWindowList(QMdiArea::CreationOrder)) {
        if (s->isVisible() && !s->isMinimized()) {
            shown.push_back(s);
        }
    }
    // Without this, zero windows would give zero rows and a division by zero below.
    if (shown.empty()) {
        return;
    }
    const int n = static_cast<int>(shown.size());
    // Five windows give 3 columns, the square root rounded up, and (5 + 2) / 3 = 2 rows; the last
    // row may be partly empty.
    const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(double(n)))));
    const int rows = (n + columns - 1) / columns;
    const QRect room = area->viewport()->rect();
    const QSize cell(room.width() / columns, room.height() / rows);
    // One window that cannot shrink to its cell is enough to give up the toolkit's tiling for all
    // of them.
    const bool fits = std::all_of(shown.begin(), shown.end(), [&](QMdiSubWindow* s) {
        const QSize least = s->minimumSize().expandedTo(s->minimumSizeHint());
        return least.width() <= cell.width() && least.height() <= cell.height();
    });
    if (fits) {
        area->tileSubWindows();
        return;
    }
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* s = shown[static_cast<std::size_t>(i)];
        // Restored first, so the tile's geometry is given to a window in its normal state.
        if (s->isMaximized()) {
            s->showNormal();
        }
        const QSize least = s->minimumSize().expandedTo(s->minimumSizeHint());
        // With 3 columns, window 4 falls in column 1 of row 1. A window larger than its cell is
        // pulled back into the viewport, so it may overlap its neighbours.
        const QRect r(QPoint((i % columns) * cell.width(), (i / columns) * cell.height()),
                      cell.expandedTo(least));
        s->setGeometry(pulled_into(r, room));
    }
}

void run_standard_action(WindowImpl& w, StandardAction action) {
    WindowImpl* f = frame_window();
    QWidget* focus = QApplication::focusWidget();
    // Takes a generic callable because the two edit classes offer cut(), copy() and paste()
    // without a common base that declares them. A combo box counts only if it has a line edit;
    // with any other focus the action does nothing.
    auto on_focus = [focus](auto&& fn) {
        if (auto* le = qobject_cast<QLineEdit*>(focus)) {
            fn(le);
        } else if (auto* te = qobject_cast<QPlainTextEdit*>(focus)) {
            fn(te);
        } else if (auto* cb = qobject_cast<QComboBox*>(focus); cb && cb->lineEdit()) {
            fn(cb->lineEdit());
        }
    };
    switch (action) {
    case StandardAction::none:
        break;
    case StandardAction::print_setup:
        printer_setup();
        break;
    case StandardAction::close_window:
        // Closing is only requested here, as an event for the window the action came from, not for
        // the frame.
        w.post(Event{EventKind::close_window});
        break;
    case StandardAction::cut:
        on_focus([](auto* e) { e->cut(); });
        break;
    case StandardAction::copy:
        on_focus([](auto* e) { e->copy(); });
        break;
    case StandardAction::paste:
        on_focus([](auto* e) { e->paste(); });
        break;
    case StandardAction::tile:
        if (f && f->mdi) {
            tile(f->mdi);
        }
        break;
    case StandardAction::cascade:
        if (f && f->mdi) {
            f->mdi->cascadeSubWindows();
        }
        break;
    case StandardAction::arrange_icons:
        if (f && f->mdi) {
            arrange_icons(f->mdi);
        }
        break;
    case StandardAction::help_contents:
        show_help();
        break;
    case StandardAction::help_search:
        show_help_search();
        break;
    case StandardAction::help_on_help:
        show_help_on_help();
        break;
    }
}

} // namespace platform::ui::detail

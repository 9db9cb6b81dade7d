// What the standard menu items do: print setup, closing, the clipboard, arranging the
// frame's child windows, help, and the frame's list of open windows.

#include "platform/ui/detail/standard_actions.h"

#include "platform/ui/application.h"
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

namespace platform::ui::detail {

void fill_window_list(QMenu* menu) {
    for (QAction* a : menu->actions()) {
        if (a->property("hv_window_entry").toBool()) {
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
    sep->setProperty("hv_window_entry", true);
    int n = 0;
    for (QMdiSubWindow* s : subs) {
        if (!s->isVisible()) {
            continue;
        }
        ++n;
        QString text = n < 10 ? QStringLiteral("&%1 %2").arg(n).arg(s->windowTitle())
                              : QStringLiteral("%1 %2").arg(n).arg(s->windowTitle());
        QAction* a = menu->addAction(text);
        a->setProperty("hv_window_entry", true);
        a->setCheckable(true);
        a->setChecked(s == f->mdi->activeSubWindow());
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

void arrange_icons(QMdiArea* area) {
    int x = 0;
    int bottom = area->viewport()->height();
    for (QMdiSubWindow* s : area->subWindowList(QMdiArea::CreationOrder)) {
        if (s->isMinimized() && s->isVisible()) {
            QSize size = s->size();
            if (x + size.width() > area->viewport()->width() && x > 0) {
                x = 0;
                bottom -= size.height();
            }
            s->move(x, bottom - size.height());
            x += size.width();
        }
    }
}

void run_standard_action(WindowImpl& w, StandardAction action) {
    WindowImpl* f = frame_window();
    QWidget* focus = QApplication::focusWidget();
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
            f->mdi->tileSubWindows();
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

// The state behind every window: the registry of live windows, their event queues, their
// blocking while a box or a newer window is open, and what their controls show.

#include "platform/ui/detail/window_impl.h"

#include "platform/ui/detail/widgets.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

namespace platform::ui::detail {

// Keeps the map of live windows by handle and implements the part of WindowImpl that the rest of
// the layer leans on. The lookups here walk that one map, so its handle order decides which window
// comes first. Events enter through post(), which queues them on the window and wakes the thread
// that owns it. set_blocked() counts the reasons a window is disabled, and the read functions turn
// a control's widget back into text or a number. Visibility is worked out from a control's own
// flag and those of its containers, then pushed to the widgets by apply_visibility().
std::map<WindowHandle, WindowImpl*>& registry() {
    static std::map<WindowHandle, WindowImpl*> windows;
    return windows;
}

WindowImpl* find_window(WindowHandle handle) {
    auto it = registry().find(handle);
    return it == registry().end() ? nullptr : it->second;
}

// Returns a copy of the pointers, so a caller can open or remove windows while it goes through
// them without upsetting the registry's iterators.
std::vector<WindowImpl*> all_windows() {
    std::vector<WindowImpl*> v;
    for (auto& [h, w] : registry()) {
        v.push_back(w);
    }
    return v;
}

// The result follows handle order, so "oldest first" holds as long as newer windows get higher
// handles. Windows made but not yet opened, and closed ones still registered, are left out.
std::vector<WindowImpl*> windows_of(runtime::ThreadId thread) {
    std::vector<WindowImpl*> v;
    for (auto& [h, w] : registry()) {
        if (w->owner == thread && w->opened && !w->closed) {
            v.push_back(w);
        }
    }
    return v;
}

WindowImpl* frame_window() {
    for (auto& [h, w] : registry()) {
        if (w->desc.kind == WindowKind::frame && !w->closed) {
            return w;
        }
    }
    return nullptr;
}

// Climbs from the object to the first ancestor marked with hv_window. The innermost hv_control on
// the way wins, so a widget inside a control inside a group reports the control, not the group.
// The control number is 0 when the object sits on the window itself, and `control` is left
// untouched when no window is found.
WindowImpl* window_of(const QObject* object, int* control) {
    int found_control = 0;
    for (const QObject* o = object; o != nullptr; o = o->parent()) {
        if (found_control == 0) {
            QVariant c = o->property("hv_control");
            if (c.isValid()) {
                found_control = c.toInt();
            }
        }
        QVariant h = o->property("hv_window");
        if (h.isValid()) {
            if (control != nullptr) {
                *control = found_control;
            }
            return find_window(h.toULongLong());
        }
    }
    return nullptr;
}

// Events for a closed window, or for a frame waiting for its children, are dropped.
void WindowImpl::post(const Event& e, bool pull_first) {
    if (closed || closing_children) {
        return;
    }
    // One timer event at most is accepted while timer_pending stands, so a slow thread does not
    // find a pile of ticks. Whoever takes the event has to clear the flag, or no later tick gets
    // in.
    if (e.kind == EventKind::timer) {
        if (timer_pending) {
            return;
        }
        timer_pending = true;
    }
    // Queue first, then wake: the owner must find the event when it runs, and wake_scheduler()
    // gets the event loop to run it.
    queue.push_back(Queued{e, pull_first});
    runtime::wake(owner);
    wake_scheduler();
}

ControlImpl* WindowImpl::control(int id) {
    auto it = controls.find(id);
    return it == controls.end() ? nullptr : &it->second;
}

const ControlImpl* WindowImpl::control(int id) const {
    auto it = controls.find(id);
    return it == controls.end() ? nullptr : &it->second;
}

QWidget* WindowImpl::dialog_parent() const {
    if (WindowImpl* f = frame_window()) {
        return f->main;
    }
    return nullptr;
}

// Calls nest and must come in pairs. With two boxes over a window, `blocked` goes 0, 1, 2, 1, 0:
// the focus is saved on the first step and given back on the last, and the window stays disabled
// in between.
void WindowImpl::set_blocked(bool on) {
    const bool was_blocked = blocked > 0;
    if (on && !was_blocked && top && desc.kind != WindowKind::frame) {
        // Disabling takes the focus away; it comes back to this control afterwards.
        QWidget* f = QApplication::focusWidget();
        // The application's focus may lie in another window; then the focus this window remembers
        // for itself is saved.
        saved_focus = (f && top->isAncestorOf(f)) ? f : top->focusWidget();
    }
    blocked += on ? 1 : -1;
    bool enable = blocked <= 0;
    if (desc.kind == WindowKind::frame) {
        // Disabling the main window would disable every dialog parented to it.
        if (menubar) {
            menubar->setEnabled(enable);
        }
        if (toolbar) {
            toolbar->setEnabled(enable);
        }
    } else if (top) {
        top->setEnabled(enable);
        if (enable && was_blocked) {
            // The control may have been deleted, hidden or disabled while the window was blocked;
            // then the focus is left where the toolkit puts it.
            if (saved_focus && saved_focus->isVisible() && saved_focus->isEnabled() &&
                top->isAncestorOf(saved_focus)) {
                saved_focus->setFocus(Qt::OtherFocusReason);
            }
            saved_focus = nullptr;
        }
    }
}

// A child window is activated through the frame's area, a window of its own directly.
void activate_window(WindowImpl& w) {
    if (w.sub) {
        if (WindowImpl* f = frame_window(); f && f->mdi) {
            // The frame comes first, since a child in a frame that is not active does not get the
            // keyboard.
            if (!f->main->isActiveWindow()) {
                give_keyboard(f->main);
            }
            f->mdi->setActiveSubWindow(w.sub);
        }
    } else if (w.top) {
        give_keyboard(w.top);
    }
}

// Recurses through the containers, so one hidden group hides all it holds at whatever depth. A
// parent number without a control counts as the window itself.
bool WindowImpl::effectively_visible(const ControlImpl& c) const {
    if (c.hidden) {
        return false;
    }
    if (c.parent == 0) {
        return true;
    }
    const ControlImpl* p = control(c.parent);
    if (p == nullptr) {
        return true;
    }
    // A tab counts as visible only while it is its sheet's current page; the walk then goes on, so
    // a hidden sheet hides its pages' controls too.
    if (p->desc.kind == ControlKind::tab) {
        const ControlImpl* s = control(p->parent);
        if (s != nullptr && s->widget) {
            auto* tabs = static_cast<QTabWidget*>(s->widget.data());
            if (tabs->currentIndex() != p->tab_index) {
                return false;
            }
        }
    }
    return effectively_visible(*p);
}

// To be run again after a `hidden` flag changes, as the flags alone do not touch the widgets.
void WindowImpl::apply_visibility() {
    for (auto& [id, c] : controls) {
        if (c.widget && c.desc.kind != ControlKind::tab &&
            c.desc.kind != ControlKind::tool_prompt && c.desc.kind != ControlKind::menu) {
            c.widget->setVisible(effectively_visible(c));
        }
    }
}

// The first button in description order that is marked as default and can be pressed now. A
// disabled or hidden one is passed over, so the answer can change while the window is open; 0
// means none.
int WindowImpl::default_button() const {
    for (int id : order) {
        const ControlImpl* c = control(id);
        if (c && c->desc.kind == ControlKind::button && c->desc.default_button && c->widget &&
            c->widget->isEnabled() && effectively_visible(*c)) {
            return id;
        }
    }
    return 0;
}

void WindowImpl::tick() {
    post(Event{EventKind::timer});
}

// The static casts rely on each kind of control having been given the matching widget class. A
// control whose widget is gone yields an empty string, apart from kinds that fall back on their
// description.
std::string WindowImpl::widget_text(const ControlImpl& c) const {
    QWidget* w = c.widget;
    switch (c.desc.kind) {
    case ControlKind::prompt:
    case ControlKind::string:
    case ControlKind::tool_prompt:
        return w ? static_cast<QLabel*>(w)->text().toStdString() : std::string();
    case ControlKind::entry:
        return w ? static_cast<QLineEdit*>(w)->text().toStdString() : "";
    case ControlKind::text:
        return w ? static_cast<QPlainTextEdit*>(w)->toPlainText().toStdString() : "";
    case ControlKind::button:
    case ControlKind::check:
    case ControlKind::radio:
        return w ? static_cast<QAbstractButton*>(w)->text().toStdString() : "";
    case ControlKind::group:
        return w ? static_cast<QGroupBox*>(w)->title().toStdString() : "";
    case ControlKind::spin:
        return w ? static_cast<QAbstractSpinBox*>(w)->text().toStdString() : "";
    case ControlKind::drop_list:
    case ControlKind::drop_combo:
        return w ? static_cast<QComboBox*>(w)->currentText().toStdString() : "";
    // A tab's caption is held by the sheet's widget, not by the tab's own, so it is read through
    // the parent.
    case ControlKind::tab: {
        const ControlImpl* s = control(c.parent);
        if (s && s->widget) {
            return static_cast<QTabWidget*>(s->widget.data())->tabText(c.tab_index).toStdString();
        }
        return c.desc.text;
    }
    case ControlKind::sheet: {
        auto* tabs = static_cast<QTabWidget*>(w);
        return tabs ? tabs->tabText(tabs->currentIndex()).toStdString() : "";
    }
    case ControlKind::list: {
        auto* tree = static_cast<QTreeWidget*>(w);
        if (tree && tree->currentItem()) {
            // The current row's cells in column order with tab characters between them: a row of
            // "A" and "B" reads "A\tB".
            QStringList cells;
            for (int i = 0; i < tree->columnCount(); ++i) {
                cells << tree->currentItem()->text(i);
            }
            return cells.join('\t').toStdString();
        }
        return "";
    }
    case ControlKind::progress:
        return w ? std::to_string(static_cast<QProgressBar*>(w)->value()) : "";
    case ControlKind::menu:
        return c.menu ? c.menu->title().toStdString() : c.menu_desc.text;
    case ControlKind::menu_item:
    case ControlKind::tool_button:
        return c.action ? c.action->text().toStdString() : "";
    default:
        return c.desc.text;
    }
}

double WindowImpl::control_value(const ControlImpl& c) const {
    if (!c.widget) {
        return 0;
    }
    switch (c.desc.kind) {
    case ControlKind::check:
    case ControlKind::radio:
        return static_cast<QAbstractButton*>(c.widget.data())->isChecked() ? 1 : 0;
    case ControlKind::sheet:
        // Numbered from 1: the third tab has index 2 and gives 3, and a sheet without tabs has
        // index -1 and gives 0.
        return static_cast<QTabWidget*>(c.widget.data())->currentIndex() + 1;
    case ControlKind::spin:
        return static_cast<QSpinBox*>(c.widget.data())->value();
    case ControlKind::progress:
        return static_cast<QProgressBar*>(c.widget.data())->value();
    // The number is the checked radio button's position among the option's children. Each child is
    // counted before it is looked up, so one without a widget still keeps its number.
    case ControlKind::option: {
        int n = 0;
        for (int child : c.children) {
            ++n;
            auto* r = control(child);
            if (r && r->widget && static_cast<QRadioButton*>(r->widget.data())->isChecked()) {
                return n;
            }
        }
        return 0;
    }
    case ControlKind::list:
    case ControlKind::drop_list:
    case ControlKind::drop_combo:
        return selected_row(c);
    default:
        return 0;
    }
}

// Menu items and toolbar buttons carry their visibility in the action; the other controls go by
// their containers.
bool WindowImpl::control_hidden(const ControlImpl& c) const {
    if (c.action) {
        return !c.action->isVisible();
    }
    return !effectively_visible(c);
}

int WindowImpl::focused_control() const {
    QWidget* f = QApplication::focusWidget();
    int id = 0;
    // The focus may be in another window or a box, so the widget found has to belong to this one.
    if (f && window_of(f, &id) == this) {
        return id;
    }
    return 0;
}

// The toolkit answers -1 for no choice in a drop list, which the added 1 turns into 0.
int selected_row(const ControlImpl& c) {
    if (auto* tree = qobject_cast<QTreeWidget*>(c.widget)) {
        return tree->currentItem() ? tree->indexOfTopLevelItem(tree->currentItem()) + 1 : 0;
    }
    if (auto* cb = qobject_cast<QComboBox*>(c.widget)) {
        return cb->currentIndex() + 1;
    }
    return 0;
}

// Does nothing unless the child is maximized and its own title is empty; otherwise the toolkit's
// combined title stands.
void keep_frame_title(WindowImpl& child) {
    WindowImpl* f = frame_window();
    if (f == nullptr || !f->main || !child.sub || !child.sub->isMaximized() ||
        !child.sub->windowTitle().isEmpty()) {
        return;
    }
    f->main->setWindowTitle(QString::fromStdString(f->desc.title));
}

} // namespace platform::ui::detail

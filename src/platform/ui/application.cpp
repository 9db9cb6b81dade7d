// The application object, the scheduler hooks and the one event filter that turns what a
// person does into events of the owning threads.

#include "platform/ui/application.h"

#include "platform/runtime/runtime.h"
#include "platform/ui/detail/widgets.h"
#include "platform/ui/detail/window_impl.h"
#include "platform/ui/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace platform::ui {

namespace detail {

namespace {

// True from the moment a run is queued until that run begins, so that a burst of wakes costs one
// pass through the event loop.
bool run_queued = false;
// Set only around exec() in run_application(). after_run() clears it before quitting, so the quit
// is requested once and threads run under some other loop never cause one.
bool application_running = false;
runtime::ThreadId main_thread = 0;
QPointer<QTimer> pause_timer;

// The program ends when its main thread and all other threads have ended, not when its last window
// closes. A thread that outlives the main procedure keeps the event loop going.
void after_run() {
    if (application_running && !runtime::is_alive(main_thread) && runtime::live_threads() == 0) {
        application_running = false;
        QApplication::quit();
    }
}

// run_ready() refuses when an event loop is being spun on a program thread. The retry goes through
// wake_scheduler(), which does nothing if another run is already queued.
void run_now() {
    if (!runtime::run_ready()) {
        wake_scheduler(); // asked from inside a program thread: try again from the loop
        return;
    }
    after_run();
}

// One single-shot timer serves all pauses and keeps the earliest deadline. With 200 ms left, a
// request for 50 ms restarts it, while a request for 500 ms leaves it alone; the runtime reports
// the later pause again from a following run_ready().
void schedule_pause(std::chrono::milliseconds delay) {
    if (!pause_timer) {
        pause_timer = new QTimer(qApp);
        pause_timer->setSingleShot(true);
        QObject::connect(pause_timer.data(), &QTimer::timeout, qApp, [] { run_now(); });
    }
    // A pause already over gives a negative delay, which a QTimer can't take; zero fires on the
    // next pass of the loop.
    int ms = static_cast<int>(std::max<std::int64_t>(0, delay.count()));
    if (!pause_timer->isActive() || pause_timer->remainingTime() > ms) {
        pause_timer->start(ms);
    }
}

// Packs key and modifiers into one number, the form in which a window's alerts are looked up.
// Shift+A gives plain Key_A, Shift+F1 gives Key_F1 with the shift bit, and Ctrl+Shift+A gives
// Key_A with both bits. 0x01000000 is where Qt's non-character keys begin.
KeyCode key_code(const QKeyEvent* e) {
    int k = e->key();
    // Qt reports Shift+Tab as a key of its own. Folded into Tab, it still gets the shift bit
    // below, because Tab is a non-character key.
    if (k == Qt::Key_Backtab) {
        k = Qt::Key_Tab;
    }
    KeyCode code = k;
    if (e->modifiers() & Qt::ControlModifier) {
        code |= keys::ctrl;
    }
    if (e->modifiers() & Qt::AltModifier) {
        code |= keys::alt;
    }
    // Shift counts only where it changes a non-character key.
    if ((e->modifiers() & Qt::ShiftModifier) &&
        (k >= 0x01000000 || (e->modifiers() & Qt::ControlModifier))) {
        code |= keys::shift;
    }
    return code;
}

QPoint surface_units(WindowImpl* w, const QWidget* receiver, QPoint local) {
    if (!w->surface) {
        return {0, 0};
    }
    QPoint p = receiver->mapTo(w->surface->window(), local) -
               w->surface->mapTo(w->surface->window(), QPoint(0, 0));
    return {w->base.x_units(p.x()), w->base.y_units(p.y())};
}

// Top-level windows in the order they were last active, oldest first.
std::vector<QPointer<QWidget>>& activations() {
    static std::vector<QPointer<QWidget>> order;
    return order;
}

void note_activation(QWidget* top) {
    auto& order = activations();
    std::erase_if(order, [top](const QPointer<QWidget>& p) { return p.isNull() || p == top; });
    order.push_back(top);
}

bool is_plain_window(const QWidget* widget) {
    if (!widget->isWindow()) {
        return false;
    }
    Qt::WindowType type = widget->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen;
}

// The window and control whose help text the status line shows.
WindowHandle status_owner = 0;

// The window given the keyboard last, while a window manager may still hand the keyboard
// to another window (the parent of a box that has just gone).
QPointer<QWidget> keyboard_heir;
QElapsedTimer heir_since;

class AppFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            return shortcut_override(receiver, static_cast<QKeyEvent*>(event));
        case QEvent::KeyPress:
            return key_press(receiver, static_cast<QKeyEvent*>(event));
        case QEvent::FocusIn:
            focus_in(receiver);
            break;
        case QEvent::FocusOut:
            focus_out(receiver);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            mouse(receiver, static_cast<QMouseEvent*>(event));
            break;
        case QEvent::Close:
            return close(receiver, event);
        case QEvent::WindowActivate:
            if (auto* widget = qobject_cast<QWidget*>(receiver);
                widget && is_plain_window(widget)) {
                note_activation(widget);
                keep_heir(widget);
            }
            break;
        case QEvent::WindowDeactivate:
            deactivated(receiver);
            break;
        case QEvent::Hide:
            hidden(receiver);
            break;
        case QEvent::WindowStateChange:
            state_change(receiver);
            break;
        case QEvent::Move:
            moved(receiver);
            break;
        case QEvent::Resize:
            resized(receiver);
            break;
        case QEvent::Expose:
            exposed(receiver);
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Kept for comparison only and never dereferenced, since the event is gone once delivered.
    // Type and time are compared too, because a later event may reuse the address.
    const QEvent* last_mouse_ = nullptr;
    QEvent::Type last_mouse_type_ = QEvent::None;
    quint64 last_mouse_time_ = 0;

    // Finds the open window a widget belongs to and passes its control number back through
    // `control`. Popups such as menus and combo lists yield null, as do windows not yet opened or
    // already closed, so callers treat null as an event to leave alone.
    static WindowImpl* owning(QObject* receiver, int* control) {
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (widget == nullptr || widget->window()->windowFlags().testFlag(Qt::Popup)) {
            return nullptr;
        }
        WindowImpl* w = window_of(widget, control);
        if (w == nullptr || !w->opened || w->closed || !w->top) {
            return nullptr;
        }
        // Boxes and dialogs parented to the frame are not the frame's own.
        return widget->window() == w->top->window() ? w : nullptr;
    }

    bool shortcut_override(QObject* receiver, QKeyEvent* e) {
        int control = 0;
        WindowImpl* w = owning(receiver, &control);
        if (w && w->alerts.count(key_code(e))) {
            e->accept(); // deliver as a key press, ahead of menu shortcuts
            return true;
        }
        if (access_key(receiver, e, false)) {
            e->accept(); // comes as a key press, handled there
            return true;
        }
        return false;
    }

    // Alt and a letter: a control's access key, acting as a click on it does (the focus
    // moves there first, so the control left is accepted before the button is pressed). In
    // the frame, the active child window's own access keys come before the frame's menus,
    // as in any program with child windows: the toolkit would see one window (the frame)
    // and pick among the clashing keys itself.
    static bool access_key(QObject* receiver, QKeyEvent* e, bool act) {
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (widget == nullptr || e->modifiers() != Qt::AltModifier) {
            return false;
        }
        const int k = e->key();
        if (!((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))) {
            return false;
        }
        const QChar letter(k);
        int control = 0;
        WindowImpl* w = owning(receiver, &control);
        if (w == nullptr) {
            return false; // a box or the toolkit's own dialog: its own keys
        }
        WindowImpl* f = frame_window();
        const bool in_frame = f != nullptr && f->mdi && widget->window() == f->top;
        if (!in_frame) {
            return w->blocked <= 0 && child_access_key(*w, letter, act);
        }
        QMdiSubWindow* active = f->mdi->activeSubWindow();
        WindowImpl* child = active ? window_of(active->widget()) : nullptr;
        if (child != nullptr && child->opened && !child->closed && child->blocked <= 0 &&
            child_access_key(*child, letter, act)) {
            return true;
        }
        // Else the frame's own menus, and never a key of a child window behind.
        if (f->menubar && f->menubar->isEnabled()) {
            for (QAction* a : f->menubar->actions()) {
                if (a->isVisible() && a->isEnabled() && access_letter(a->text()) == letter) {
                    if (act) {
                        open_from_keys(f->menubar, a);
                    }
                    return true;
                }
            }
        }
        return false;
    }

    // Opens a menu bar's menu from the keyboard, its first item highlighted, as the
    // toolkit does for a menu's access key.
    static void open_from_keys(QMenuBar* bar, QAction* a) {
        bar->setActiveAction(a);
        if (QMenu* m = a->menu()) {
            for (QAction* item : m->actions()) {
                if (!item->isSeparator() && item->isVisible() && item->isEnabled()) {
                    m->setActiveAction(item);
                    break;
                }
            }
        }
    }

    static QChar access_letter(const QString& text) {
        for (qsizetype i = 0; i + 1 < text.size(); ++i) {
            if (text[i] == '&') {
                if (text[i + 1] == '&') {
                    ++i;
                    continue;
                }
                return text[i + 1].toUpper();
            }
        }
        return {};
    }

    static bool child_access_key(WindowImpl& w, QChar letter, bool act) {
        for (int id : w.order) {
            ControlImpl& c = w.controls.at(id);
            if (c.desc.kind == ControlKind::menu && c.menu && w.menubar &&
                c.menu->menuAction()->associatedObjects().contains(w.menubar)) {
                QAction* a = c.menu->menuAction();
                if (a->isVisible() && a->isEnabled() && access_letter(a->text()) == letter) {
                    if (act) {
                        open_from_keys(w.menubar, a);
                    }
                    return true;
                }
                continue;
            }
            if (c.desc.kind == ControlKind::tab) {
                ControlImpl* s = w.control(c.parent);
                auto* tabs = s ? qobject_cast<QTabWidget*>(s->widget) : nullptr;
                if (tabs && tabs->isVisible() && tabs->isEnabled() &&
                    tabs->isTabEnabled(c.tab_index) && tabs->isTabVisible(c.tab_index) &&
                    access_letter(tabs->tabText(c.tab_index)) == letter) {
                    if (act) {
                        tabs->setCurrentIndex(c.tab_index);
                        tabs->tabBar()->setFocus(Qt::ShortcutFocusReason);
                    }
                    return true;
                }
                continue;
            }
            QWidget* widget = c.widget;
            if (widget == nullptr || !widget->isVisible() || !widget->isEnabled()) {
                continue;
            }
            QWidget* target = nullptr;
            if (auto* b = qobject_cast<QAbstractButton*>(widget)) {
                target = access_letter(b->text()) == letter ? b : nullptr;
            } else if (auto* l = qobject_cast<QLabel*>(widget); l && l->buddy()) {
                target = access_letter(l->text()) == letter ? l->buddy() : nullptr;
            }
            if (target == nullptr || !target->isVisible() || !target->isEnabled()) {
                continue;
            }
            if (act) {
                if (target->focusPolicy() != Qt::NoFocus) {
                    target->setFocus(Qt::ShortcutFocusReason);
                }
                if (auto* b = qobject_cast<QAbstractButton*>(target)) {
                    b->click();
                }
            }
            return true;
        }
        return false;
    }

    bool key_press(QObject* receiver, QKeyEvent* e) {
        QWidget* focus = QApplication::focusWidget();
        if (receiver != focus && (focus != nullptr || receiver != QApplication::activeWindow())) {
            return false; // a key the focused widget passed on to its parents
        }
        if (access_key(receiver, e, true)) {
            return true;
        }
        int control = 0;
        WindowImpl* w = owning(receiver, &control);
        if (w == nullptr) {
            return false;
        }
        KeyCode code = key_code(e);
        if (w->alerts.count(code)) {
            w->post(Event{EventKind::alert_key, control, code});
            return true;
        }
        auto* widget = static_cast<QWidget*>(receiver);
        int k = e->key();
        if (k == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
            // Escape closes a window; the frame ends only by Exit or its close box.
            if (w->desc.kind != WindowKind::frame) {
                w->post(Event{EventKind::close_window});
            }
            return true;
        }
        if (k == Qt::Key_F1 && e->modifiers() == Qt::NoModifier) {
            show_help(w->desc.help_topic);
            return true;
        }
        if ((k == Qt::Key_Return || k == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
            if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget)) {
                return false; // the edit's own Enter handling accepts it
            }
            if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
                (void)tree;
                w->post(Event{EventKind::accepted, control});
                return true;
            }
            if (auto* b = qobject_cast<QAbstractButton*>(widget)) {
                b->click();
                return true;
            }
            if (auto* cb = qobject_cast<QComboBox*>(widget); cb && cb->isEditable()) {
                if (cb->lineEdit()->isModified()) { // the typed text first, as in an entry
                    cb->lineEdit()->setModified(false);
                    w->post(Event{EventKind::accepted, control}, true);
                }
            }
            if (int d = w->default_button()) {
                w->post(Event{EventKind::accepted, d});
                return true;
            }
            return false;
        }
        if (auto* le = qobject_cast<QLineEdit*>(widget);
            le && le->property("hv_overwrite").toBool() && !le->hasSelectedText() &&
            !e->text().isEmpty() && e->text().at(0).isPrint() &&
            le->cursorPosition() < le->text().size()) {
            le->setSelection(le->cursorPosition(), 1);
        }
        return false;
    }

    void focus_in(QObject* receiver) {
        int control = 0;
        WindowImpl* w = owning(receiver, &control);
        if (w == nullptr || receiver != QApplication::focusWidget()) {
            return;
        }
        ControlImpl* c = w->control(control);
        int id = c ? control : 0;
        // The status line tells the help of the control with the focus, and nothing else.
        if (c != nullptr && !c->desc.hint.empty()) {
            show_status(*w, QString::fromStdString(c->desc.hint));
        } else {
            drop_status(nullptr);
        }
        if (id == w->focus_control) {
            return;
        }
        w->focus_control = id;
        if (c == nullptr) {
            return;
        }
        w->post(Event{EventKind::selected, id});
    }

    // A multi-line edit has its text accepted when focus leaves it. Clearing the modified flag
    // means that leaving again without typing posts nothing; while the window is updating the flag
    // is left set, so a later loss of focus can still post.
    void focus_out(QObject* receiver) {
        auto* te = qobject_cast<QPlainTextEdit*>(receiver);
        if (te == nullptr) {
            return;
        }
        int control = 0;
        WindowImpl* w = owning(receiver, &control);
        if (w && control != 0 && te->document()->isModified() && !w->updating) {
            te->document()->setModified(false);
            w->post(Event{EventKind::accepted, control}, true);
        }
    }

    void mouse(QObject* receiver, QMouseEvent* e) {
        if (e == last_mouse_ && e->type() == last_mouse_type_ &&
            e->timestamp() == last_mouse_time_) {
            return; // the same event travelling to a parent
        }
        last_mouse_ = e;
        last_mouse_type_ = e->type();
        last_mouse_time_ = e->timestamp();
        int control = 0;
        WindowImpl* w = owning(receiver, &control);
        if (w == nullptr) {
            return;
        }
        auto* widget = static_cast<QWidget*>(receiver);
        // Recorded before the control is looked up, so the position is kept for clicks on bare
        // parts of the window too.
        w->mouse = surface_units(w, widget, e->position().toPoint());
        ControlImpl* c = w->control(control);
        if (c == nullptr) {
            return;
        }
        // Buttons other than the right one are reported as the left.
        KeyCode button = e->button() == Qt::RightButton ? keys::mouse_right : keys::mouse_left;
        EventKind kind = e->type() == QEvent::MouseButtonPress     ? EventKind::mouse_down
                         : e->type() == QEvent::MouseButtonRelease ? EventKind::mouse_up
                                                                   : EventKind::double_click;
        // Regions get presses, releases and double clicks of either button. Lists get only
        // right-button presses and releases, and their other clicks are left to the list widget.
        if (c->desc.kind == ControlKind::region) {
            w->post(Event{kind, control, button});
        } else if (c->desc.kind == ControlKind::list && button == keys::mouse_right &&
                   kind != EventKind::double_click) {
            w->post(Event{kind, control, button});
        }
    }

    // Stricter than owning(): the receiver must be the window's own top widget, so state changes
    // and moves of its children are ignored. The widget carries an id rather than a pointer, and
    // the lookup may find no window.
    static WindowImpl* top_of(QObject* receiver) {
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (widget == nullptr || !widget->property("hv_window").isValid()) {
            return nullptr;
        }
        WindowImpl* w = find_window(widget->property("hv_window").toULongLong());
        return (w && w->opened && !w->closed && widget == w->top) ? w : nullptr;
    }

    // Another window became active just after this program gave the keyboard away: the
    // window manager's own choice as a window went. The program's choice stands.
    static void keep_heir(QWidget* activated) {
        if (!keyboard_heir || activated == keyboard_heir) {
            keyboard_heir = nullptr;
            return;
        }
        QPointer<QWidget> heir = keyboard_heir;
        keyboard_heir = nullptr; // once: a person's own choice later is left alone
        if (heir_since.elapsed() > 500 || !heir->isVisible() || !heir->isEnabled()) {
            return;
        }
        QTimer::singleShot(0, qApp, [heir] {
            if (heir && heir->isVisible() && !heir->isActiveWindow()) {
                heir->activateWindow();
                raise_window(heir);
            }
        });
    }

    void deactivated(QObject* receiver) {
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (widget == nullptr || !is_plain_window(widget)) {
            return;
        }
        WindowImpl* w = window_of(widget);
        if (w != nullptr && w->desc.kind != WindowKind::frame) {
            drop_status(w);
        }
    }

    // A box or dialog that had the keyboard goes: the window before it gets it back. The
    // program's own windows and boxes see to that as they close (Window::close, the box
    // scope), once the windows they blocked are enabled again.
    void hidden(QObject* receiver) {
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (widget == nullptr || !is_plain_window(widget) || activations().empty() ||
            activations().back() != widget) {
            return;
        }
        if (QVariant h = widget->property("hv_window"); h.isValid()) {
            WindowImpl* w = find_window(h.toULongLong());
            if (w != nullptr && (w->closing || w->closed)) {
                return;
            }
        }
        for (const BoxRecord* b : open_boxes()) {
            if (b->box == widget) {
                return; // hides itself when answered; its asker's windows are enabled later
            }
        }
        hand_back_keyboard(widget);
    }

    void state_change(QObject* receiver) {
        if (WindowImpl* w = top_of(receiver)) {
            Qt::WindowStates s = w->top->windowState();
            // Minimized is tested first, because Qt keeps the maximized flag on a maximized window
            // that is then minimized.
            w->post(Event{s & Qt::WindowMinimized   ? EventKind::iconized
                          : s & Qt::WindowMaximized ? EventKind::maximized
                                                    : EventKind::restored});
        }
    }

    // A window manager has taken a new window in when it first shows it: its decoration
    // is known from then on.
    static void exposed(QObject* receiver) {
        for (WindowImpl* w : all_windows()) {
            if (w->placing && w->top && w->top->windowHandle() == receiver) {
                w->settle_on_screen();
            }
        }
    }

    void moved(QObject* receiver) {
        WindowImpl* w = top_of(receiver);
        if (w != nullptr) {
            w->note_normal_place();
        }
        if (w == nullptr || !w->announced) {
            return;
        }
        if (!w->queue.empty() && w->queue.back().event.kind == EventKind::moved) {
            return;
        }
        w->post(Event{EventKind::moved});
    }

    void resized(QObject* receiver) {
        // The client area's size is what resizers follow; one event for a run of them.
        if (WindowImpl* t = top_of(receiver)) {
            t->note_normal_place();
        }
        auto* surface = dynamic_cast<Surface*>(receiver);
        if (surface == nullptr) {
            return;
        }
        WindowImpl* w = window_of(surface);
        if (w == nullptr || !w->announced || w->closed || w->surface != surface) {
            return;
        }
        w->note_normal_place();
        if (surface->size() == w->reported_size) {
            return;
        }
        w->reported_size = surface->size();
        if (!w->queue.empty() && w->queue.back().event.kind == EventKind::sized) {
            return;
        }
        w->post(Event{EventKind::sized});
    }

    // Turns a close request into an event and keeps the window open, leaving the decision to its
    // thread. Once `closing` is set the event passes through, and Qt closes the widget normally.
    bool close(QObject* receiver, QEvent* event) {
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (widget == nullptr || !widget->property("hv_window").isValid()) {
            return false;
        }
        WindowImpl* w = find_window(widget->property("hv_window").toULongLong());
        if (w == nullptr || w->closing || w->closed || widget != w->top) {
            return false;
        }
        event->ignore();
        w->post(Event{EventKind::close_window});
        return true;
    }
};

} // namespace

bool scheduler_pending() {
    return run_queued;
}

void raise_window(QWidget* top) {
    // Asked once, at the first call, so that call must come after the application object exists.
    static const bool can_raise = QGuiApplication::platformName() != QLatin1String("offscreen");
    if (top != nullptr && can_raise) {
        top->raise();
    }
}

QWidget* last_active() {
    return activations().empty() ? nullptr : activations().back().data();
}

void give_keyboard(QWidget* top) {
    top->activateWindow();
    raise_window(top);
    keyboard_heir = top;
    heir_since.start();
}

void hand_back_keyboard(QWidget* gone) {
    auto usable = [gone](QWidget* candidate) {
        return candidate != nullptr && candidate != gone && candidate->isVisible() &&
               !candidate->isMinimized() && candidate->isEnabled();
    };
    auto& order = activations();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if (usable(*it)) {
            give_keyboard(*it);
            return;
        }
    }
    // None was active before it (without a window manager the frame never is): the frame,
    // else the newest of the program's windows on the screen.
    if (WindowImpl* f = frame_window(); f && usable(f->top)) {
        give_keyboard(f->top);
        return;
    }
    auto all = all_windows();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        WindowImpl* w = *it;
        if (w->opened && !w->closed && !w->sub && w->top && usable(w->top)) {
            give_keyboard(w->top);
            return;
        }
    }
}

void show_status(const WindowImpl& w, const QString& text) {
    if (WindowImpl* f = frame_window(); f && f->status) {
        f->status->showMessage(text);
        status_owner = w.handle;
    }
}

void drop_status(const WindowImpl* w) {
    if (status_owner == 0 || (w != nullptr && w->handle != status_owner)) {
        return;
    }
    status_owner = 0;
    if (WindowImpl* f = frame_window(); f && f->status) {
        f->status->clearMessage();
    }
}

// Only queues a run and never resumes a thread here, since a wake may come from a toolkit callback
// or a running program thread. Without an application object there is no loop to queue on, and the
// call does nothing.
void wake_scheduler() {
    if (QCoreApplication::instance() == nullptr || run_queued) {
        return;
    }
    run_queued = true;
    QMetaObject::invokeMethod(
        qApp,
        [] {
            // Cleared before the run, so that a wake made during it, or the retry in run_now(),
            // can queue another. Cleared afterwards, it would swallow those wakes.
            run_queued = false;
            run_now();
        },
        Qt::QueuedConnection);
}

// Holds the application object made here. At exit it is left to the operating system:
// some of the toolkit's statics it would touch while being destroyed (input devices made on
// first use) are gone by then. The layer's filter is taken out first all the same.
struct ApplicationHolder {
    std::unique_ptr<QApplication> app;
    QPointer<QObject> filter;
    void release() {
        if (filter) {
            qApp->removeEventFilter(filter);
        }
        (void)app.release();
    }
};

ApplicationHolder& holder() {
    static ApplicationHolder h;
    return h;
}

// Uses an application object that already exists, or makes one. The fallback arguments are static
// because QApplication keeps referring to argc and argv for its whole life.
void start_application(int* argc, char** argv) {
    static int default_argc = 1;
    static char name[] = "halvorin";
    static char* default_argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr) {
        if (argc == nullptr) {
            argc = &default_argc;
            argv = default_argv;
        }
        holder().app = std::make_unique<QApplication>(*argc, argv);
        // The line above has already constructed the holder, so this handler runs before the
        // holder's destructor. By then the unique_ptr is empty and the application is not deleted.
        std::atexit([] { holder().release(); });
    }
    // A second filter would post events twice, so everything below is done once, whoever made the
    // application object.
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    QApplication::setQuitOnLastWindowClosed(false);
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
    }
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(9);
    QApplication::setFont(font);
    auto* filter = new AppFilter(qApp);
    qApp->installEventFilter(filter);
    holder().filter = filter;
    runtime::set_wake_hook([] { wake_scheduler(); });
    runtime::set_timer_hook([](std::chrono::milliseconds delay) { schedule_pause(delay); });
    runtime::on_halt([] {
        // Take every window off the screen before the process goes.
        for (WindowImpl* w : all_windows()) {
            // Set before the windows are hidden, so that close() no longer turns a close into an
            // event for a thread that won't run again.
            w->closing = true;
            if (w->timer) {
                w->timer->stop();
            }
        }
        for (QWidget* top : QApplication::topLevelWidgets()) {
            top->hide();
        }
    });
}

} // namespace detail

void ensure_application() {
    detail::start_application(nullptr, nullptr);
}

// Starts the main procedure as a program thread and runs the event loop until after_run() quits
// it. Returns 1 if the thread could not be made, otherwise 0; another exit code has to come from
// halt().
int run_application(int argc, char** argv, std::function<void()> main_procedure) {
    static int saved_argc = 0;
    saved_argc = argc;
    detail::start_application(&saved_argc, argv);
    detail::main_thread = runtime::start(std::move(main_procedure));
    if (detail::main_thread == 0) {
        return 1;
    }
    detail::application_running = true;
    // The run is queued, so the main procedure starts inside exec(). Run before it, a procedure
    // that ended at once would call quit() with no loop to stop, and exec() would then not return.
    detail::wake_scheduler();
    QApplication::exec();
    detail::application_running = false;
    return 0;
}

} // namespace platform::ui

// Windows: opened, closed and waited on by their threads, with their title, drawn texts,
// timer and geometry. Their controls are in window_controls.cpp.

#include "platform/ui/window.h"

#include "platform/ui/application.h"
#include "platform/ui/detail/build.h"
#include "platform/ui/detail/placement.h"
#include "platform/ui/detail/standard_actions.h"
#include "platform/ui/detail/widgets.h"
#include "platform/ui/detail/window_impl.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <memory>

namespace platform::ui {

using detail::WindowImpl;

namespace {
WindowHandle next_handle = 0;
} // namespace

Window::Window(const WindowDesc& description)
    : impl_(std::make_unique<WindowImpl>()) {
    ensure_application();
    WindowImpl& w = *impl_;
    w.handle = ++next_handle;
    w.owner = runtime::current_thread();
    w.desc = description;
    w.desc.controls.clear();
    w.desc.menus.clear();
    w.font = detail::map_font(description.font, QApplication::font());
    w.base = detail::dialog_base(w.font);
    detail::registry()[w.handle] = &w;

    detail::build_window(w, description);
    w.timer = new QTimer(w.top.data());
    WindowImpl* wp = &w;
    QObject::connect(w.timer.data(), &QTimer::timeout, w.timer.data(), [wp] { wp->tick(); });
    if (description.timer > 0) {
        set_timer(description.timer);
    }
}

Window::~Window() {
    // Closing comes first, while the window is still registered, because close() works through the
    // registry. Once the entry is gone the handle leads nowhere.
    close();
    detail::registry().erase(impl_->handle);
}

WindowHandle Window::handle() const {
    return impl_->handle;
}
runtime::ThreadId Window::owner() const {
    return impl_->owner;
}

void Window::open() {
    WindowImpl& w = *impl_;
    if (w.opened || w.closed) {
        return;
    }
    for (WindowImpl* other : detail::windows_of(w.owner)) {
        if (other->handle < w.handle) {
            other->set_blocked(true);
        }
    }
    w.opened = true;
    display();
    if (w.desc.kind == WindowKind::frame) {
        // Placed by us, the frame knows where it is before a window manager tells it, and
        // the windows it starts with can be placed over it.
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect r(QPoint(0, 0), w.main->size());
            r.moveCenter(screen->availableGeometry().center());
            w.main->move(detail::on_screen(r, w.main).topLeft());
        }
        w.main->show();
    } else if (w.sub) {
        w.sub->adjustSize();
        if (w.desc.at.x > 0 || w.desc.at.y > 0) {
            w.sub->move(w.base.x_pixels(w.desc.at.x), w.base.y_pixels(w.desc.at.y));
        }
        w.note_normal_place();
        // Opened while another child is maximized, it is maximized too; that is the frame's
        // mode, not its own.
        ++detail::arranging;
        w.sub->show();
        if (WindowImpl* f = detail::frame_window()) {
            f->mdi->setActiveSubWindow(w.sub);
        }
        --detail::arranging;
        w.joined_maximized = w.sub->isMaximized();
    } else {
        // adjustSize() caps a window at 2/3 of the screen; the designed size holds.
        w.top->resize(w.top->sizeHint());
        QRect place(w.top->geometry().topLeft(), w.top->size());
        if (w.desc.at.x > 0 || w.desc.at.y > 0) {
            QWidget* p = w.top->parentWidget();
            QPoint origin = p ? p->geometry().topLeft() : QPoint(0, 0);
            place.moveTopLeft(origin +
                              QPoint(w.base.x_pixels(w.desc.at.x), w.base.y_pixels(w.desc.at.y)));
        } else if (QWidget* p = w.top->parentWidget()) {
            place.setSize(w.top->sizeHint().expandedTo(w.top->size()));
            place.moveCenter(p->geometry().center());
        }
        // On a whole dialog unit, so that the place it is closed at reopens it there.
        place = detail::on_screen(place, w.top);
        place.moveTopLeft({w.base.x_pixels(w.base.x_units(place.x())),
                           w.base.y_pixels(w.base.y_units(place.y()))});
        w.top->setGeometry(place);
        w.placing = true;
        w.top->show();
        detail::raise_window(w.top);
        w.top->activateWindow();
    }
    if (w.desc.maximize) {
        maximize();
    } else if (w.desc.iconize) {
        iconize();
    }
    if (w.surface) {
        w.reported_size = w.surface->size();
    }
    w.announced = true;
    w.post(Event{EventKind::open_window});
}

namespace {

// Windows of other threads that live inside the frame or stand over it.
std::vector<WindowImpl*> dependants_of(const WindowImpl& frame) {
    std::vector<WindowImpl*> v;
    for (WindowImpl* o : detail::all_windows()) {
        // Windows of the frame's own thread are left out: that thread is the one that waits in
        // close() and could not handle their events meanwhile.
        if (o != &frame && o->owner != frame.owner && o->opened && !o->closed) {
            v.push_back(o);
        }
    }
    return v;
}

} // namespace

void Window::close() {
    WindowImpl& w = *impl_;
    if (w.closed) {
        return;
    }
    if (w.desc.kind == WindowKind::frame && w.opened &&
        runtime::current_thread() != runtime::root_thread && std::uncaught_exceptions() == 0) {
        // The other threads' windows live in the frame: ask each to close, and keep the frame
        // until they have (a form may still ask whether to save its record).
        w.closing_children = true;
        for (WindowImpl* o : dependants_of(w)) {
            o->post(Event{EventKind::close_window});
        }
        // Boxes of windowless threads (gates) stand over the frame too.
        runtime::wait_until([&w] {
            if (!dependants_of(w).empty()) {
                return false;
            }
            for (const detail::BoxRecord* b : detail::open_boxes()) {
                if (b->owner != w.owner) {
                    return false;
                }
            }
            return true;
        });
    }
    bool was_open = w.opened;
    // The window this thread worked in before this one (a form's caller) comes back to the
    // front when this one had the keyboard, rather than whatever the toolkit would pick.
    WindowImpl* frame = detail::frame_window();
    bool had_keyboard = false;
    if (w.sub) {
        had_keyboard = frame && frame->mdi && frame->mdi->activeSubWindow() == w.sub;
    } else if (w.top && was_open) {
        had_keyboard = w.top->isActiveWindow() || QApplication::activeWindow() == nullptr;
    }
    std::vector<WindowImpl*> callers;
    if (was_open) {
        for (WindowImpl* other : detail::windows_of(w.owner)) {
            if (other->handle < w.handle) { // the ones this window's opening disabled
                callers.push_back(other);
            }
        }
    }
    w.closed = true;
    w.queue.clear();
    if (w.timer) {
        w.timer->stop();
    }
    w.closing = true;
    for (WindowImpl* other : callers) {
        other->set_blocked(false);
    }
    detail::drop_status(&w);
    if (was_open && w.sub && w.sub->isVisible() && w.sub->isMaximized()) {
        // The frame stays in its maximized mode: the window that comes next, the one this
        // one held back first, takes it over while this one still shows maximized.
        QMdiSubWindow* next = nullptr;
        for (WindowImpl* other : detail::windows_of(w.owner)) {
            if (other != &w && other->sub && other->sub->isVisible()) {
                next = other->sub;
            }
        }
        WindowImpl* f = detail::frame_window();
        if (next == nullptr && f && f->mdi) {
            for (QMdiSubWindow* s : f->mdi->subWindowList(QMdiArea::ActivationHistoryOrder)) {
                if (s != w.sub && s->isVisible() && s->isEnabled()) {
                    next = s;
                }
            }
        }
        ++detail::arranging;
        if (next && f && f->mdi) {
            f->mdi->setActiveSubWindow(next);
        }
        if (w.sub->isMaximized()) {
            w.sub->showNormal(); // its buttons leave the frame's menu bar
        }
        --detail::arranging;
    }
    if (had_keyboard) {
        WindowImpl* back = callers.empty() ? nullptr : callers.back();
        if (back != nullptr && (back->sub || back->top)) {
            if (back->sub && w.sub && frame && !frame->main->isActiveWindow()) {
                frame->mdi->setActiveSubWindow(back->sub); // inside the frame only
            } else {
                detail::activate_window(*back);
            }
        } else if (!w.sub && w.top) {
            detail::hand_back_keyboard(w.top);
        }
    }
    if (w.top) {
        w.top->hide();
        if (w.sub) {
            if (WindowImpl* f = detail::frame_window(); f && f->mdi) {
                f->mdi->removeSubWindow(w.sub);
            }
        }
        delete w.top.data();
    }
    for (WindowImpl* f : detail::all_windows()) {
        if (f->closing_children) {
            runtime::wake(f->owner);
        }
    }
    detail::wake_scheduler();
}

bool Window::is_open() const {
    return impl_->opened && !impl_->closed;
}

bool Window::exposed() const {
    if (!is_open() || !impl_->top || !impl_->top->isVisible()) {
        return false;
    }
    const QWindow* shown = impl_->top->window()->windowHandle();
    return shown != nullptr && shown->isExposed();
}
void Window::request_close() {
    impl_->post(Event{EventKind::close_window});
}

// The heart of a window's event loop: it gives out one event at a time and, in a program thread,
// sleeps while there is none. No value means that the window has closed or, on the root thread,
// that the queue is empty. Entered text reaches its variable here, just before the program sees
// the event, and not when Qt reported it.
std::optional<Event> Window::next_event() {
    WindowImpl& w = *impl_;
    for (;;) {
        if (w.closed) {
            return std::nullopt;
        }
        if (!w.queue.empty()) {
            detail::Queued q = w.queue.front();
            w.queue.pop_front();
            if (q.event.kind == EventKind::timer) {
                // Cleared as the event is taken, so a tick that comes while the program handles
                // this one can be queued again.
                w.timer_pending = false;
            }
            if (q.pull) {
                if (detail::ControlImpl* c = w.control(q.event.control)) {
                    if (!w.pull(*c)) {
                        // The variable was left alone, so the program learns of the refused text
                        // through the kind of event and does not see an acceptance.
                        q.event.kind = EventKind::rejected;
                    } else if (c->desc.kind == ControlKind::entry ||
                               c->desc.kind == ControlKind::drop_combo) {
                        w.push(*c); // show the value as the picture writes it
                    }
                }
            }
            return q.event;
        }
        if (runtime::current_thread() == runtime::root_thread) {
            return std::nullopt; // nothing to wait on outside a program thread
        }
        // Also ends when another thread closes the window; the loop then returns no value.
        runtime::wait_until([&w] { return w.closed || !w.queue.empty(); });
    }
}

// Events posted this way do not read the control first. To have typed text in the variable, call
// update() as well.
void Window::post(const Event& event) {
    impl_->post(event);
}
bool Window::has_pending_events() const {
    return !impl_->queue.empty();
}

// 0 stands for all controls. Typing that has not been pulled yet is overwritten by the variables'
// values.
void Window::display(int control) {
    WindowImpl& w = *impl_;
    if (control != 0) {
        if (auto* c = w.control(control)) {
            w.push(*c);
        }
    } else {
        for (int id : w.order) {
            w.push(w.controls[id]);
        }
    }
    if (w.top && w.top->isVisible()) {
        // repaint() draws at once, so the values appear even if the program goes on computing
        // without returning to the event loop.
        w.top->repaint();
    }
}

// False only if the control's picture refuses the text. An unknown or unbound control has nothing
// to store and counts as success.
bool Window::update(int control) {
    auto* c = impl_->control(control);
    return c == nullptr || impl_->pull(*c);
}

std::string Window::refusal(int control) const {
    const auto* c = impl_->control(control);
    return c != nullptr && c->refused ? c->refusal : std::string();
}

std::string Window::picture(int control) const {
    const auto* c = impl_->control(control);
    return c != nullptr ? c->desc.picture : std::string();
}

std::vector<int> Window::bound_controls() const {
    std::vector<int> v;
    for (int id : impl_->order) {
        if (impl_->controls.at(id).desc.use) {
            v.push_back(id);
        }
    }
    return v;
}

// After closing there is no widget to ask, and the stored title, which set_title() keeps current,
// is returned.
std::string Window::title() const {
    return impl_->top ? impl_->top->windowTitle().toStdString() : impl_->desc.title;
}

void Window::set_title(std::string_view title) {
    impl_->desc.title = std::string(title);
    if (impl_->top) {
        impl_->top->setWindowTitle(QString::fromStdString(impl_->desc.title));
        detail::keep_frame_title(*impl_);
    }
}

void Window::set_icon(std::string_view resource) {
    impl_->desc.icon = std::string(resource);
    if (impl_->top) {
        // An empty name goes back to the application's icon, the one that set_default_icon() sets.
        impl_->top->setWindowIcon(resource.empty() ? QApplication::windowIcon()
                                                   : detail::load_icon(resource));
    }
}

// The text is kept in w.drawn, so it is there for later repaints until it is replaced or erased.
// Without a font it uses the window's own, and without a colour the application's normal text
// colour.
void Window::draw_text(int x, int y, std::string_view text, std::optional<FontSpec> font) {
    WindowImpl& w = *impl_;
    detail::DrawnText d;
    d.x = x;
    d.y = y;
    d.text = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
    d.font = font ? detail::map_font(*font, w.font) : w.font;
    d.colour = font && font->colour ? detail::to_qcolor(*font->colour)
                                    : QApplication::palette().color(QPalette::WindowText);
    // A new text at the same place replaces the old one.
    std::erase_if(w.drawn, [&](const detail::DrawnText& o) { return o.x == x && o.y == y; });
    w.drawn.push_back(d);
    if (w.overlay) {
        w.overlay->raise();
        w.overlay->repaint();
    }
}

// Goes by the point where a text starts, with the right and lower edges left out. Erasing 50 by 20
// at 10,10 removes texts at 10,10 and 59,29 but not one at 60,10; a text that starts outside and
// runs into the area stays.
void Window::erase(int x, int y, int width, int height) {
    WindowImpl& w = *impl_;
    std::erase_if(w.drawn, [&](const detail::DrawnText& d) {
        return d.x >= x && d.x < x + width && d.y >= y && d.y < y + height;
    });
    if (w.overlay) {
        w.overlay->repaint();
    }
}

int Window::mouse_x() const {
    return impl_->mouse.x();
}
int Window::mouse_y() const {
    return impl_->mouse.y();
}

void Window::alert(KeyCode key) {
    impl_->alerts.insert(key);
}
void Window::unalert(KeyCode key) {
    // Key 0 stands for all keys.
    if (key == 0) {
        impl_->alerts.clear();
    } else {
        impl_->alerts.erase(key);
    }
}

// The time is in hundredths of a second: 150 makes the timer fire every 1500 ms. Zero or less
// stops it. Setting the same time again starts the interval anew.
void Window::set_timer(int hundredths) {
    WindowImpl& w = *impl_;
    w.timer_hundredths = std::max(0, hundredths);
    if (!w.timer) {
        return;
    }
    if (w.timer_hundredths == 0) {
        w.timer->stop();
    } else {
        w.timer->start(w.timer_hundredths * 10);
    }
}

int Window::timer() const {
    return impl_->timer_hundredths;
}

Rect Window::geometry() const {
    const WindowImpl& w = *impl_;
    Rect r;
    if (!w.top) {
        return r;
    }
    // A child's place in the frame; a window of its own's client area on the screen, which
    // does not depend on its decoration or on where the frame happens to be.
    QPoint pos = w.sub ? w.top->pos() : w.top->geometry().topLeft();
    r.x = w.base.x_units(pos.x());
    r.y = w.base.y_units(pos.y());
    QSize client = w.surface ? w.surface->size() : (w.mdi ? w.mdi->size() : w.top->size());
    r.width = w.base.x_units(client.width());
    r.height = w.base.y_units(client.height());
    return r;
}

Rect Window::normal_geometry() const {
    const WindowImpl& w = *impl_;
    if (!w.top || !(w.top->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) ||
        w.normal_place.isNull()) {
        return geometry();
    }
    return {w.base.x_units(w.normal_place.x()), w.base.y_units(w.normal_place.y()),
            w.base.x_units(w.normal_client.width()), w.base.y_units(w.normal_client.height())};
}

bool Window::keeps_maximized() const {
    return maximized() && !impl_->joined_maximized;
}

void Window::set_geometry(const Rect& at) {
    WindowImpl& w = *impl_;
    if (!w.top) {
        return;
    }
    QPoint pos(w.base.x_pixels(at.x), w.base.y_pixels(at.y));
    QSize client = w.surface ? w.surface->size() : w.top->size();
    if (at.width > 0 && at.height > 0 && w.desc.resizable && w.surface) {
        client = QSize(w.base.x_pixels(at.width), w.base.y_pixels(at.height))
                     .expandedTo(w.surface->minimumSize());
    }
    if (w.top->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) {
        if (w.sub && !w.normal_place.isNull()) {
            // Kept for when it is restored; moving it now would leave a maximized child
            // without its title bar at that place.
            QSize extra = w.normal_place.size() - w.normal_client;
            w.normal_place = QRect(pos, client + extra);
            w.normal_client = client;
            w.normal_pending = true;
        }
        return;
    }
    QSize extra = w.top->size() - (w.surface ? w.surface->size() : w.top->size());
    QRect place(pos, client + extra);
    if (w.sub) {
        if (WindowImpl* f = detail::frame_window(); f && f->mdi) {
            const QRect area = f->mdi->viewport()->rect();
            if (w.desc.resizable && w.surface) {
                // A size kept from a larger frame (or a tiling) would put its buttons out of
                // reach: it takes the room there is, never less than it needs.
                place.setSize(place.size()
                                  .boundedTo(area.size())
                                  .expandedTo(w.surface->minimumSize() + extra));
            }
            place = detail::pulled_into(place, area);
        }
        w.top->setGeometry(place);
    } else {
        w.top->setGeometry(detail::on_screen(place, w.top));
        w.placing = true;
    }
}

bool Window::maximized() const {
    return impl_->top && impl_->top->isMaximized();
}
bool Window::iconized() const {
    return impl_->top && impl_->top->isMinimized();
}
void Window::maximize() {
    if (impl_->top) {
        impl_->joined_maximized = false;
        impl_->top->showMaximized();
    }
}
void Window::iconize() {
    if (impl_->top) {
        impl_->top->showMinimized();
    }
}
void Window::restore() {
    if (impl_->top) {
        impl_->top->showNormal();
    }
}
bool Window::resizable() const {
    return impl_->desc.resizable;
}
std::string Window::help_topic() const {
    return impl_->desc.help_topic;
}

// Like the menu action, this works on the widget with the focus, which may lie in another window.
void Window::cut() {
    detail::run_standard_action(*impl_, StandardAction::cut);
}
void Window::copy() {
    detail::run_standard_action(*impl_, StandardAction::copy);
}
void Window::paste() {
    detail::run_standard_action(*impl_, StandardAction::paste);
}

// False tells the sender that the window is unknown or closed. True does not promise a separate
// event, because a timer event is merged with one that already waits.
bool post(WindowHandle window, const Event& event) {
    WindowImpl* w = detail::find_window(window);
    if (w == nullptr || w->closed) {
        return false;
    }
    w->post(event);
    return true;
}

// The event goes to the thread's newest open window, the one its later opening did not block. A
// thread without an open window gives false.
bool post_to_thread(runtime::ThreadId thread, const Event& event) {
    auto windows = detail::windows_of(thread);
    if (windows.empty()) {
        return false;
    }
    windows.back()->post(event);
    return true;
}

WindowHandle active_child() {
    WindowImpl* f = detail::frame_window();
    if (f == nullptr || !f->mdi) {
        return 0;
    }
    QMdiSubWindow* s = f->mdi->activeSubWindow();
    if (s == nullptr) {
        // There is no active sub-window while the application itself is in the background; the
        // current one still tells which child was in front.
        s = f->mdi->currentSubWindow();
    }
    WindowImpl* w = s ? detail::window_of(s->widget()) : nullptr;
    return w && !w->closed ? w->handle : 0;
}

// A closed window still has an owner as long as its Window object exists; 0 is the answer for an
// unknown handle.
runtime::ThreadId owner_of(WindowHandle window) {
    WindowImpl* w = detail::find_window(window);
    return w ? w->owner : 0;
}

// Needs the application object, so it can be called before the first window is made. Windows with
// an icon of their own keep it.
void set_default_icon(std::string_view resource) {
    ensure_application();
    QApplication::setWindowIcon(detail::load_icon(resource));
}

} // namespace platform::ui

// The test driver: real widgets, real input events, no clock.
//
// Every action is what a person does with the mouse and the keyboard: a click goes to the
// top-level window at the control's place, so the toolkit routes it as it routes a real one
// (to whatever lies on top there, never to a disabled widget), and keys go to the window
// that has the keyboard. Before acting, the driver checks that a person could: a control
// that is hidden, disabled, covered, outside its window or of no size fails the test.

#include "platform/ui/testing/driver.h"

#include "platform/ui/application.h"
#include "platform/ui/detail/placement.h"
#include "platform/ui/detail/window_impl.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionButton>
#include <QStyleOptionComplex>
#include <QStyleOptionSlider>
#include <QStyleOptionTitleBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace platform::ui::testing {

using detail::ControlImpl;
using detail::WindowImpl;

namespace {

// Plays a person at the mouse and keyboard for tests. A probe looks up its window and control anew
// at each call, takes a point from the geometry the style reports, has reach check that a click
// would arrive there, and passes it to mouse, which presses, lets the program run and releases.
// Driver::run ties this together by turning the event loop and the thread scheduler until both are
// quiet, so that an action returns after its effects. The last part only measures what a window
// shows, for checks of layout and of texts that are cut.
WindowImpl& window_or_throw(WindowHandle h) {
    WindowImpl* w = detail::find_window(h);
    if (w == nullptr || w->closed) {
        throw std::runtime_error("the window is closed");
    }
    return *w;
}

// An unknown id ends in an exception that names the id and the window, so callers use the
// reference without a null check.
ControlImpl& control_or_throw(WindowImpl& w, int id) {
    ControlImpl* c = w.control(id);
    if (c == nullptr) {
        throw std::runtime_error("no control " + std::to_string(id) + " in \"" + w.desc.title +
                                 "\"");
    }
    return *c;
}

// The title on the screen comes first, since it may differ from the one in the description; the
// description serves while there is no widget.
std::string title_of(const WindowImpl& w) {
    return w.top ? w.top->windowTitle().toStdString() : w.desc.title;
}

// Control 0 stands for the window itself, so the message starts either with the control's number
// and the title or with the title alone. As it never returns, callers may use a pointer right
// after testing it for null.
[[noreturn]] void refuse(const WindowImpl& w, int control, const std::string& reason) {
    std::string who = control != 0 ? "control " + std::to_string(control) + " of " : "";
    throw std::runtime_error(who + "\"" + title_of(w) + "\" " + reason);
}

// What a person would call a widget found in the way.
std::string describe(QWidget* widget) {
    if (widget == nullptr) {
        return "nothing";
    }
    int control = 0;
    // The control number stays 0 when the widget belongs to a window but to none of its controls.
    if (WindowImpl* w = detail::window_of(widget, &control)) {
        if (control != 0) {
            return "control " + std::to_string(control) + " of \"" + title_of(*w) + "\"";
        }
        return "the window \"" + title_of(*w) + "\"";
    }
    // A widget of no program window, such as one in a message box, is named by its Qt class and
    // the title of its window.
    std::string s = widget->metaObject()->className();
    if (!widget->window()->windowTitle().isEmpty()) {
        s += " of \"" + widget->window()->windowTitle().toStdString() + "\"";
    }
    return s;
}

// The widget that takes the typing. Editable combo boxes and spin boxes keep a line edit inside;
// for the spin box it is searched among the children because its accessor is protected. Other
// controls are returned as they are.
QWidget* edit_widget(ControlImpl& c) {
    if (auto* cb = qobject_cast<QComboBox*>(c.widget); cb && cb->lineEdit()) {
        return cb->lineEdit();
    }
    if (auto* sp = qobject_cast<QAbstractSpinBox*>(c.widget)) {
        if (auto* le = sp->findChild<QLineEdit*>()) {
            return le;
        }
    }
    return c.widget;
}

// Copies what the record and the dialog show at this moment, so the result stays readable after
// the box has gone.
BoxInfo info(const detail::BoxRecord& r) {
    BoxInfo b;
    b.caption = r.caption;
    b.text = detail::lines(r.text).toStdString();
    b.icon = r.icon;
    b.buttons = r.choices;
    b.default_button = r.default_button;
    b.thread = r.owner;
    b.popup = r.is_popup;
    b.items = r.items;
    if (auto* files = qobject_cast<QFileDialog*>(r.box)) {
        b.file_chooser = true;
        b.folder = files->directory().absolutePath().toStdString();
        // This is the object name Qt gives the name field of its own file dialog. If no such field
        // is found, the file name stays blank.
        if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            b.file_name = name->text().toStdString();
        }
    }
    return b;
}

// Where a person can put the mouse on `widget` at `local`: the point in its top-level
// window. Throws, naming `control` of `w`, when the point cannot be reached.
QPoint reach(const WindowImpl& w, int control, QWidget* widget, QPoint local) {
    // The checks run from the plainest cause to the least obvious, so the message names the first
    // thing a person would notice.
    if (widget == nullptr) {
        refuse(w, control, "has nothing on the screen to act on");
    }
    if (!widget->isVisible()) {
        refuse(w, control, "is hidden");
    }
    if (widget->width() <= 0 || widget->height() <= 0) {
        refuse(w, control, "has no size on the screen");
    }
    if (!widget->isEnabled()) {
        // A window that waits for a box has its controls disabled as well; the count of blocks
        // tells that case from a control the program disabled.
        refuse(w, control,
               w.blocked > 0 ? "is disabled: its window waits for a box or a window it opened"
                             : "is disabled");
    }
    // The point is carried up parent by parent and tested against each one's rectangle, since a
    // control Qt calls visible may still be clipped. A point at (30, 10) in a button placed at
    // (10, 90) becomes (40, 100) in its panel, and a panel 80 high does not show it.
    QPoint p = local;
    QWidget* at = widget;
    for (;;) {
        if (!at->rect().contains(p)) {
            refuse(w, control,
                   at == widget ? "is not shown at that place" : "lies outside its window");
        }
        if (at->isWindow()) {
            break;
        }
        p = at->mapToParent(p);
        at = at->parentWidget();
    }
    // The toolkit would deliver the click to the deepest child at this point. The widget or
    // something inside it counts as reached; anything else lies on top of it.
    QWidget* hit = at->childAt(p);
    if (hit != widget && (hit == nullptr || !widget->isAncestorOf(hit))) {
        refuse(w, control, "is covered by " + describe(hit));
    }
    return p;
}

QPoint centre(QWidget* widget) {
    return widget->rect().center();
}

// Where a click presses a button: check boxes and radios only take clicks on their box
// and their text.
QPoint button_point(QAbstractButton* b) {
    QStyle::SubElement area = QStyle::SE_PushButtonContents;
    if (qobject_cast<QCheckBox*>(b)) {
        area = QStyle::SE_CheckBoxClickRect;
    } else if (qobject_cast<QRadioButton*>(b)) {
        area = QStyle::SE_RadioButtonClickRect;
    } else {
        // An ordinary push button takes a click anywhere, so its middle will do.
        return centre(b);
    }
    // The style measures the clickable part from the text and the icon, so both must be in the
    // option.
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    // The click area can run past the control when the text is long. An area of 300 pixels in a
    // control 100 wide is cut to 100 first, which puts the click near 50 and not at 150, outside
    // the control.
    QRect r = b->style()->subElementRect(area, &opt, b).intersected(b->rect());
    return r.isEmpty() ? centre(b) : r.center();
}

// A click-to-focus window manager makes the window clicked the active one.
void activate_on_click(QWidget* top) {
    // A pop-up takes input without becoming the active window, so activating anything here would
    // be wrong for it.
    if (top->windowType() == Qt::Popup || top->isActiveWindow()) {
        return;
    }
    top->activateWindow();
    detail::raise_window(top);
    // Lets the change of activation arrive before the press, as it does when a person clicks. Only
    // toolkit events are handled here; the program's threads run later, in Driver::run.
    QApplication::processEvents();
}

// The press_away gesture presses on the widget and releases elsewhere, which moves the focus
// without counting as a click.
enum class Gesture { click, press_away, double_click };

// Presses and releases a mouse button at `at` of the top-level window `top`, letting the
// program react in between, as it does between a person's press and release.
void mouse(Driver& driver, QWidget* top, QPoint at, Qt::MouseButton button,
           Gesture gesture = Gesture::click) {
    activate_on_click(top);
    // The program runs between press and release and may destroy the window there. The guarded
    // pointer then turns null and the release is left out.
    QPointer<QWindow> window = top->windowHandle();
    // A widget has no native window before it is first shown, and input events can go only to a
    // native one.
    if (!window) {
        throw std::runtime_error("the window \"" + top->windowTitle().toStdString() +
                                 "\" is not on the screen");
    }
    switch (gesture) {
    case Gesture::click:
        QTest::mousePress(window, button, {}, at);
        driver.run();
        if (window) {
            QTest::mouseRelease(window, button, {}, at);
        }
        break;
    case Gesture::press_away: {
        // Pressing a button and letting go outside it gives it the focus without a click.
        QTest::mousePress(window, button, {}, at);
        driver.run();
        if (window) {
            // The release goes to the lower right corner of the top-level window. The move comes
            // first so that the button sees the pointer leave it.
            QPoint away(top->width() - 1, top->height() - 1);
            QTest::mouseMove(window, away);
            QTest::mouseRelease(window, button, {}, away);
        }
        break;
    }
    case Gesture::double_click:
        // The whole double click is sent in one go; the program's threads get their turn only
        // after it.
        QTest::mouseDClick(window, button, {}, at);
        break;
    }
    driver.run();
}

// A part of a child window's title bar (its caption, a button), where the window's style
// draws it: inside a border of 4 pixels unless the style draws none.
QRect title_bar_part(QMdiSubWindow* sub, QStyle::SubControl part) {
    // The option is filled with the child window's own flags and state because they decide which
    // buttons the style lays out and where.
    QStyleOptionTitleBar opt;
    opt.initFrom(sub);
    opt.subControls = QStyle::SC_All;
    opt.titleBarFlags = sub->windowFlags();
    opt.titleBarState = sub->windowState();
    opt.text = sub->windowTitle();
    const int border = sub->style()->styleHint(QStyle::SH_TitleBar_NoBorder, &opt, sub) ? 0 : 4;
    const int height = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, sub);
    // With a width of 300, a title bar height of 24 and a border of 4, the bar is the rectangle at
    // (4, 4), 292 wide and 20 high. A minimized window has a border below the bar too, which
    // leaves 16.
    opt.rect = QRect(border, border, sub->width() - 2 * border,
                     height - (sub->isMinimized() ? 2 * border : border));
    return sub->style()->subControlRect(QStyle::CC_TitleBar, &opt, part, sub);
}

// The middle of a child window's title bar.
QPoint title_bar(QMdiSubWindow* sub) {
    return title_bar_part(sub, QStyle::SC_TitleBarLabel).center();
}

void click_widget(Driver& driver, const WindowImpl& w, int control, QWidget* widget, QPoint local,
                  Qt::MouseButton button = Qt::LeftButton, Gesture gesture = Gesture::click) {
    if (w.sub && widget && widget->isVisible()) {
        // A child window behind another comes forward when its title bar is clicked, as a
        // person brings it forward before using it.
        QWidget* top = widget->window();
        QWidget* hit = top->childAt(widget->mapTo(top, local));
        int ignored = 0;
        // Only a cover from another window is cleared away. If something in the same window lies
        // over the widget, the title bar is not clicked and reach reports the cover.
        if (hit && hit != widget && !widget->isAncestorOf(hit) &&
            detail::window_of(hit, &ignored) != &w && !w.sub->isAncestorOf(hit)) {
            QPoint bar = title_bar(w.sub);
            QWidget* on_bar = top->childAt(w.sub->mapTo(top, bar));
            // The title bar itself may be covered. Then nothing is clicked, and reach below names
            // what is in the way.
            if (on_bar == w.sub || (on_bar && w.sub->isAncestorOf(on_bar))) {
                mouse(driver, top, w.sub->mapTo(top, bar), Qt::LeftButton);
            }
        }
    }
    QPoint at = reach(w, control, widget, local);
    mouse(driver, widget->window(), at, button, gesture);
}

// Tells a pop-up menu the program opened and waits on from a menu of the menu bar. The first must
// stay until the test chooses from it.
bool is_program_popup(QWidget* popup) {
    for (detail::BoxRecord* r : detail::open_boxes()) {
        if (r->box == popup) {
            return true;
        }
    }
    return false;
}

// A menu of a menu bar left open (by highlight()) is closed the way a person closes it: by
// clicking off it, where nothing else lies.
void close_menus(Driver& driver) {
    // Nested menus may need more than one click to go. The limit ends the loop when a menu refuses
    // to close, so the test does not hang.
    for (int guard = 0; guard < 8; ++guard) {
        QWidget* popup = QApplication::activePopupWidget();
        if (popup == nullptr || !qobject_cast<QMenu*>(popup) || is_program_popup(popup)) {
            return;
        }
        QWindow* window = popup->windowHandle();
        if (window == nullptr) {
            return;
        }
        // The point is given in the menu's own coordinates. For a menu at (300, 100) on the screen
        // it becomes (-500, -300), which is off the menu.
        QTest::mouseClick(window, Qt::LeftButton, {}, popup->mapFromGlobal(QPoint(-200, -200)));
        driver.run();
    }
}

// What the keyboard would type with the key, as the toolkit's key events carry it.
QString text_of(int key, Qt::KeyboardModifiers mods) {
    // With Ctrl or Alt held, the key is a command and carries no text, so an edit does not insert
    // a letter.
    if (mods & (Qt::ControlModifier | Qt::AltModifier)) {
        return {};
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("\r");
    case Qt::Key_Tab:
        return QStringLiteral("\t");
    case Qt::Key_Backspace:
        return QStringLiteral("\b");
    case Qt::Key_Escape:
        return QStringLiteral("\x1b");
    default:
        break;
    }
    // Key codes of letters are those of the capitals, so code 0x41 gives "A" with Shift and "a"
    // without it. Keys outside the printable ASCII range carry no text.
    if (key >= 0x20 && key < 0x7f) {
        QChar c(key);
        return (mods & Qt::ShiftModifier) ? QString(c) : QString(c).toLower();
    }
    return {};
}

// The window the keyboard types into: an open pop-up, else the active window.
QWindow* keyboard_window() {
    // The pop-up is asked for first because it takes the keys while another window remains the
    // active one.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        return popup->windowHandle();
    }
    if (QWidget* active = QApplication::activeWindow()) {
        return active->windowHandle();
    }
    return nullptr;
}

void send_key(int key, Qt::KeyboardModifiers mods, const QString& text) {
    QWindow* window = keyboard_window();
    if (window == nullptr) {
        throw std::runtime_error("no window is active: a key pressed now goes nowhere");
    }
    // A key click is a press followed by a release. The text goes along separately because an edit
    // inserts the event's text and does not work it out from the key.
    QTest::sendKeyEvent(QTest::Click, window, static_cast<Qt::Key>(key), text, mods);
}

// Splits a code such as keys::ctrl + keys::letter('C') into the bare key and its modifiers, and
// adds the text the pair would type.
void send_key(KeyCode key) {
    int k = detail::bare_key(key);
    Qt::KeyboardModifiers mods = detail::modifiers_of(key);
    send_key(k, mods, text_of(k, mods));
}

// Types text as key presses, one character at a time.
void send_text(const QString& text) {
    // Going by whole code points keeps a character beyond the 16-bit range in one key press; by
    // QChar it would arrive as two halves.
    for (char32_t u : text.toUcs4()) {
        QString one = QString::fromUcs4(&u, 1);
        int key = 0;
        if (u == '\n') {
            key = Qt::Key_Return;
            one = QStringLiteral("\r");
        } else if (u == '\t') {
            key = Qt::Key_Tab;
        } else if (u < 0x10000) {
            // The key is the code of the capital, so both "a" and "A" are sent as 0x41. No Shift
            // is sent with a capital; the text alone carries the case.
            key = QChar(static_cast<char16_t>(u)).toUpper().unicode();
        } else {
            key = Qt::Key_unknown;
        }
        send_key(key, {}, one);
    }
}

// Replaces what the edit with the focus holds: all of it selected and deleted, then `text`
// typed.
void retype(std::string_view text) {
    send_key(Qt::Key_A, Qt::ControlModifier, {});
    // Deleting is a step of its own so that an empty text also clears the edit.
    send_key(Qt::Key_Delete, {}, {});
    send_text(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
}

// The window a person looks at is the one the keyboard types into.
void require_keyboard(const WindowImpl& w) {
    if (QApplication::activePopupWidget() != nullptr) {
        return; // the keys go to the pop-up, as they would
    }
    bool active = false;
    // A child window is never the toolkit's active window. It has the keyboard when the frame is
    // active and the child is the active one inside it.
    if (w.sub) {
        WindowImpl* f = detail::frame_window();
        active = f && f->main && f->main->isActiveWindow() && f->mdi &&
                 f->mdi->activeSubWindow() == w.sub;
    } else if (w.top) {
        active = w.top->isActiveWindow();
    }
    if (active) {
        return;
    }
    // For the message, an active frame is replaced by its active child, since that is the window
    // the keys would reach.
    std::string now = "none is";
    if (QWidget* a = QApplication::activeWindow()) {
        now = "\"" + a->windowTitle().toStdString() + "\" is";
        if (WindowImpl* f = detail::frame_window(); f && a == f->main && f->mdi) {
            if (QMdiSubWindow* s = f->mdi->activeSubWindow()) {
                now = "\"" + s->windowTitle().toStdString() + "\" is";
            }
        }
    }
    refuse(w, 0, "does not have the keyboard: " + now + " the active window");
}

// The menus from the menu bar down to the one that holds `action`.
std::vector<QMenu*> menu_path(QAction* action, QMenuBar** bar) {
    // Climbs from the action to its menu, then to that menu's own action, and so on, putting each
    // menu in front of the last. An item under File and then Recent gives File, Recent. An item
    // directly on the bar gives an empty path, and a chain that ends in no menu bar leaves the bar
    // null.
    std::vector<QMenu*> path;
    *bar = nullptr;
    QAction* a = action;
    for (int guard = 0; guard < 16 && a != nullptr; ++guard) {
        QObject* holder = nullptr;
        // An action may also sit on a toolbar, so holders of other kinds are passed over.
        for (QObject* o : a->associatedObjects()) {
            if (qobject_cast<QMenu*>(o) || qobject_cast<QMenuBar*>(o)) {
                holder = o;
                break;
            }
        }
        if (auto* mb = qobject_cast<QMenuBar*>(holder)) {
            *bar = mb;
            break;
        }
        auto* m = qobject_cast<QMenu*>(holder);
        if (m == nullptr) {
            break;
        }
        path.insert(path.begin(), m);
        a = m->menuAction();
    }
    return path;
}

// An item can be hidden or disabled by itself, and the refusal says which.
void require_item(const WindowImpl& w, int id, QAction* a) {
    if (!a->isVisible()) {
        refuse(w, id, "is hidden");
    }
    if (!a->isEnabled()) {
        refuse(w, id, "is disabled");
    }
}

// Opens `m` and the menus above it, clicking each on the way.
void open_menu(Driver& driver, const WindowImpl& w, int id, QMenu* m) {
    QMenuBar* bar = nullptr;
    std::vector<QMenu*> path = menu_path(m->menuAction(), &bar);
    if (bar == nullptr) {
        refuse(w, id, "is in no menu bar");
    }
    // A menu is opened through its own action in the holder above. An empty path means that the
    // action hangs on the menu bar, which ends the recursion; otherwise the holder is opened
    // first, so the menus open from the outside in.
    QAction* a = m->menuAction();
    if (path.empty()) {
        require_item(w, id, a);
        click_widget(driver, w, id, bar, bar->actionGeometry(a).center());
    } else {
        QMenu* holder = path.back();
        open_menu(driver, w, id, holder);
        // Looked at only after the holder has opened, because opening a menu is an event the
        // program can answer by changing its items.
        if (!a->isVisible() || !a->isEnabled()) {
            // Closing first keeps a refused action from leaving a menu open that would take the
            // next click.
            close_menus(driver);
            require_item(w, id, a);
        }
        mouse(driver, holder, holder->actionGeometry(a).center(), Qt::LeftButton);
    }
    // The clicks may have gone through without the menu appearing, so this is checked before
    // anyone relies on an item's place in it.
    if (!m->isVisible()) {
        close_menus(driver);
        refuse(w, id, "is in a menu that did not open");
    }
}

// Opens the menus down to the one holding `action`.
void open_menus(Driver& driver, const WindowImpl& w, int id, QAction* action) {
    QMenuBar* bar = nullptr;
    std::vector<QMenu*> path = menu_path(action, &bar);
    if (bar == nullptr) {
        refuse(w, id, "is in no menu bar");
    }
    // An item that stands directly on the bar is in view already and needs nothing opened.
    if (!path.empty()) {
        open_menu(driver, w, id, path.back());
    }
}

// The close box of a child window: on its title bar, or among the menu bar's controls when
// it is maximized.
QPoint close_box(QMdiSubWindow* sub, QWidget** on) {
    *on = sub;
    // A maximized child draws no title bar of its own; its buttons move to the right corner of the
    // frame's menu bar. The returned point is in the coordinates of the widget given back in on,
    // which is therefore the one to click.
    if (sub->isMaximized()) {
        if (auto* main = qobject_cast<QMainWindow*>(sub->window())) {
            if (QWidget* corner = main->menuBar()->cornerWidget(Qt::TopRightCorner);
                corner && corner->isVisible()) {
                QStyleOptionComplex opt;
                opt.initFrom(corner);
                opt.subControls = QStyle::SC_All;
                QRect r = corner->style()->subControlRect(QStyle::CC_MdiControls, &opt,
                                                          QStyle::SC_MdiCloseButton, corner);
                if (!r.isEmpty()) {
                    *on = corner;
                    return r.center();
                }
            }
        }
    }
    return title_bar_part(sub, QStyle::SC_TitleBarCloseButton).center();
}

// The offscreen platform says, for every pop-up, what it cannot do (grab the keyboard, raise
// a window); a click off a menu to close it is outside every window on purpose. Those
// messages are noise in a test's output, which some tests read.
QtMessageHandler previous_handler = nullptr;

// Drops warnings with one of the two known texts and passes everything else on, to the handler
// that was installed before or, without one, to the error output.
void quiet_handler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && (text.startsWith(QLatin1String("This plugin does not support")) ||
                                 text.contains(QLatin1String("occurs outside target window")))) {
        return;
    }
    if (previous_handler != nullptr) {
        previous_handler(type, context, text);
    } else {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
}

} // namespace

// ---- Driver ------------------------------------------------------------------------------

Driver::Driver() {
    ensure_application();
    // Done once per process, however many drivers are made. A second installation would get
    // quiet_handler back as the previous handler, and each message passed on would call itself
    // without end.
    static const bool quiet = [] {
        previous_handler = qInstallMessageHandler(quiet_handler);
        return true;
    }();
    (void)quiet;
}

// Pending work is finished first, then the remaining threads are cancelled. The second run gives
// them the turns they need to end and deletes widgets released on the way.
Driver::~Driver() {
    run();
    runtime::cancel_all();
    run();
}

// Runs the new thread up to the point where it has to wait, so its first window can be probed as
// soon as this returns.
runtime::ThreadId Driver::start(std::function<void()> procedure, std::size_t stack) {
    runtime::ThreadId id = runtime::start(std::move(procedure), stack);
    run();
    return id;
}

// One round handles posted events, toolkit events, deferred deletes and then the program's
// threads, since each of these can make work for the others. It ends after three idle rounds in a
// row: with busy, idle, idle, busy the count goes 0, 1, 2, 0 and three more are needed. The limit
// on rounds stops a program that never comes to rest.
void Driver::run() {
    int quiet = 0;
    for (int round = 0; round < 100000 && quiet < 3; ++round) {
        // Asked before the work and again after it, so a round that used up the last pending work
        // still counts as busy.
        bool work = detail::scheduler_pending();
        QApplication::sendPostedEvents();
        QApplication::processEvents(QEventLoop::AllEvents);
        // Deferred deletes are not reliably delivered by processEvents when no event loop is
        // running, so they are asked for by name. Without this, closed widgets could linger and
        // still be found.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        runtime::run_ready();
        if (work || detail::scheduler_pending()) {
            quiet = 0;
        } else {
            ++quiet;
        }
    }
}

// Stands in for the passing of time: each open window that has a timer gets one tick, whatever its
// interval, and the program then reacts to all of them together.
void Driver::tick() {
    for (WindowImpl* w : detail::all_windows()) {
        if (w->opened && !w->closed && w->timer_hundredths > 0) {
            w->tick();
        }
    }
    run();
}

std::vector<std::string> Driver::titles() const {
    std::vector<std::string> v;
    for (WindowImpl* w : detail::all_windows()) {
        if (w->opened && !w->closed && w->top) {
            v.push_back(w->top->windowTitle().toStdString());
        }
    }
    return v;
}

bool Driver::has_window(std::string_view title) const {
    for (const auto& t : titles()) {
        if (t == title) {
            return true;
        }
    }
    return false;
}

// Searched from the back, so of several open windows with the same title the last in the list is
// taken. The error names the titles that are open, which shows a slip in spelling at once.
WindowProbe Driver::window(std::string_view title) {
    auto all = detail::all_windows();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        WindowImpl* w = *it;
        if (w->opened && !w->closed && w->top && w->top->windowTitle().toStdString() == title) {
            return WindowProbe(*this, w->handle);
        }
    }
    std::string known;
    for (const auto& t : titles()) {
        known += " \"" + t + "\"";
    }
    throw std::runtime_error("no window \"" + std::string(title) + "\"; open:" + known);
}

// The last of the open boxes, the same one that answer without a caption presses.
std::optional<BoxInfo> Driver::box() const {
    auto open = detail::open_boxes();
    if (open.empty()) {
        return std::nullopt;
    }
    return info(*open.back());
}

std::vector<BoxInfo> Driver::boxes() const {
    std::vector<BoxInfo> v;
    for (auto* r : detail::open_boxes()) {
        v.push_back(info(*r));
    }
    return v;
}

namespace {

// In a message box each button carries its bit in a property. A button without the property reads
// as 0 and matches no real choice.
QAbstractButton* dialog_button(QWidget* dialog, Buttons button) {
    if (auto* mb = qobject_cast<QMessageBox*>(dialog)) {
        for (QAbstractButton* b : mb->buttons()) {
            if (b->property("hv_button").toUInt() == button) {
                return b;
            }
        }
        return nullptr;
    }
    // Other dialogs: OK is the button that accepts, Cancel the one that rejects.
    for (auto* box : dialog->findChildren<QDialogButtonBox*>()) {
        for (QAbstractButton* b : box->buttons()) {
            QDialogButtonBox::ButtonRole role = box->buttonRole(b);
            // Going by role and not by label means that buttons::ok presses Save in a file dialog,
            // since Save has the accepting role.
            if ((button == buttons::ok && role == QDialogButtonBox::AcceptRole) ||
                (button == buttons::cancel && role == QDialogButtonBox::RejectRole)) {
                return b;
            }
        }
    }
    return nullptr;
}

// Makes the checks reach makes for controls, but for a box, which has no control numbers to
// report. A pop-up menu is turned away because it has items and no buttons.
void press_in_box(Driver& driver, detail::BoxRecord& box, Buttons button) {
    if (box.is_popup) {
        throw std::runtime_error("a pop-up menu is showing: choose one of its items");
    }
    QWidget* dialog = box.box;
    QAbstractButton* b = dialog ? dialog_button(dialog, button) : nullptr;
    if (b == nullptr) {
        throw std::runtime_error(
            "the box \"" + box.caption + "\" has no button " +
            (button_name(button).empty() ? std::to_string(button) : button_name(button)));
    }
    std::string what = "the button " + button_name(button) + " of the box \"" + box.caption + "\"";
    if (!b->isVisible() || !b->isEnabled()) {
        throw std::runtime_error(what + (b->isVisible() ? " is disabled" : " is hidden"));
    }
    QWidget* top = b->window();
    QPoint at = b->mapTo(top, centre(b));
    if (QWidget* hit = top->childAt(at); hit != b && !b->isAncestorOf(hit)) {
        throw std::runtime_error(what + " is covered by " + describe(hit));
    }
    mouse(driver, top, at, Qt::LeftButton);
}

} // namespace

void Driver::answer(Buttons button) {
    auto open = detail::open_boxes();
    if (open.empty()) {
        throw std::runtime_error("no box is showing");
    }
    // A menu left open would take the click meant for the box.
    close_menus(*this);
    press_in_box(*this, *open.back(), button);
}

// Finds a box that need not be the last one. The caption must match exactly, and of equal captions
// the one opened nearest the end of the list is taken.
void Driver::answer(std::string_view caption, Buttons button) {
    auto open = detail::open_boxes();
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if ((*it)->caption == caption) {
            close_menus(*this);
            press_in_box(*this, **it, button);
            return;
        }
    }
    throw std::runtime_error("no box \"" + std::string(caption) + "\" is showing");
}

// Answers the last file chooser as a person does: a click into the name field, the new name in
// place of the proposed one, then Enter. Other boxes that may be open are passed over.
void Driver::answer_file(std::string_view name) {
    auto open = detail::open_boxes();
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        auto* files = qobject_cast<QFileDialog*>((*it)->box);
        if (files == nullptr) {
            continue;
        }
        auto* edit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (edit == nullptr || !edit->isVisible() || !edit->isEnabled()) {
            throw std::runtime_error("the file chooser \"" + (*it)->caption +
                                     "\" shows no file name to type into");
        }
        QWidget* top = edit->window();
        mouse(*this, top, edit->mapTo(top, centre(edit)), Qt::LeftButton);
        retype(name);
        send_key(Qt::Key_Return, {}, QStringLiteral("\r"));
        run();
        return;
    }
    throw std::runtime_error("no file chooser is showing");
}

// Chooses in the last pop-up menu only; earlier ones are not searched when it lacks the item. Item
// 0 dismisses the menu with Escape.
void Driver::choose(int item) {
    auto open = detail::open_boxes();
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if (!(*it)->is_popup) {
            continue;
        }
        auto* menu = qobject_cast<QMenu*>((*it)->box);
        if (menu == nullptr || !menu->isVisible()) {
            throw std::runtime_error("the pop-up menu is not open");
        }
        if (item == 0) {
            send_key(keys::escape);
            run();
            return;
        }
        for (QAction* a : menu->actions()) {
            // Items are matched by the number stored on the action and not by their position, so
            // separators do not shift the count.
            if (a->property("hv_item").toInt() != item) {
                continue;
            }
            std::string what = "item " + std::to_string(item) + " \"" + a->text().toStdString() +
                               "\" of the pop-up menu";
            if (!a->isEnabled()) {
                throw std::runtime_error(what + " is disabled");
            }
            QRect r = menu->actionGeometry(a);
            // A hidden item has an empty place, and one in a menu too long for the screen may lie
            // beyond its edge. Neither can be clicked.
            if (r.isEmpty() || !menu->rect().contains(r.center())) {
                throw std::runtime_error(what + " is not shown");
            }
            mouse(*this, menu, r.center(), Qt::LeftButton);
            return;
        }
        throw std::runtime_error("the pop-up menu has no item " + std::to_string(item));
    }
    throw std::runtime_error("no pop-up menu is showing");
}

// Goes to whatever window has the keyboard at that moment; WindowProbe::key demands a certain
// window. The first run lets earlier work settle, so the key does not land in a window about to
// close.
void Driver::key(KeyCode key) {
    run();
    send_key(key);
    run();
}

int Driver::beeps() const {
    return detail::beeps_sounded;
}

bool Driver::help_showing() const {
    return detail::help_widget() != nullptr;
}
std::string Driver::help_topic() const {
    return detail::help_topic_shown();
}

namespace {
QListWidget* help_contents_list() {
    QWidget* help = detail::help_widget();
    if (help == nullptr) {
        throw std::runtime_error("the help window is not showing");
    }
    // The name is the one HelpWindow gives its contents list; the two must change together.
    auto* list = help->findChild<QListWidget*>(QStringLiteral("help-contents"));
    if (list == nullptr) {
        throw std::runtime_error("the help window has no contents list");
    }
    return list;
}
} // namespace

std::vector<std::string> Driver::help_contents() const {
    std::vector<std::string> out;
    QListWidget* list = help_contents_list();
    for (int i = 0; i < list->count(); ++i) {
        out.push_back(list->item(i)->text().toStdString());
    }
    return out;
}

// The entry is the title shown in the list, not the topic's anchor name. It must match exactly,
// and the first of several equal titles is taken.
void Driver::help_choose(std::string_view entry) {
    QListWidget* list = help_contents_list();
    const auto found = list->findItems(
        QString::fromUtf8(entry.data(), static_cast<int>(entry.size())), Qt::MatchExactly);
    if (found.isEmpty()) {
        throw std::runtime_error("the help contents list no entry \"" + std::string(entry) + "\"");
    }
    // Brought into view before its place is measured, as a person would scroll to it. While the
    // Search tab is in front the list is hidden, and the call fails.
    list->scrollToItem(found.front());
    const QRect place = list->visualItemRect(found.front());
    if (!list->isVisible() || place.isEmpty() ||
        !list->viewport()->rect().contains(place.center())) {
        throw std::runtime_error("the help contents entry \"" + std::string(entry) +
                                 "\" cannot be clicked");
    }
    QWidget* top = list->window();
    mouse(*this, top, list->viewport()->mapTo(top, place.center()), Qt::LeftButton);
}

// Writes a PNG into the folder named by the environment variable, or into one below the temporary
// folder, and returns its path. With no visible window it writes no image and returns a blank
// path.
std::string Driver::screenshot(std::string_view name) const {
    QByteArray out = qgetenv("HALVORIN_TEST_OUTPUT");
    QString folder =
        out.isEmpty() ? QDir::tempPath() + "/halvorin-test-output" : QString::fromLocal8Bit(out);
    QDir().mkpath(folder);
    QString path =
        folder + "/" + QString::fromUtf8(name.data(), static_cast<int>(name.size())) + ".png";
    // Compose the visible top-level windows at their places, oldest at the bottom.
    QList<QWidget*> tops;
    QRect desk;
    WindowImpl* frame = detail::frame_window();
    const bool has_frame = frame && frame->main && frame->main->isVisible();
    if (has_frame) {
        // The frame goes in first and is left out of the sort below, so it is painted beneath the
        // other windows.
        tops << frame->main;
    }
    for (QWidget* t : QApplication::topLevelWidgets()) {
        if (t->isVisible() && !tops.contains(t) && !t->windowFlags().testFlag(Qt::ToolTip)) {
            tops << t;
        }
    }
    // The toolkit lists windows in no stacking order: the active window and the boxes and
    // menus above it are drawn last, as the operator sees them on top.
    auto layer = [](QWidget* t) {
        if (t->windowType() == Qt::Popup || qobject_cast<QMessageBox*>(t)) {
            return 2;
        }
        return t == QApplication::activeWindow() ? 1 : 0;
    };
    // The sort is stable, so windows of the same layer keep the order the toolkit gave them.
    std::stable_sort(tops.begin() + (has_frame ? 1 : 0), tops.end(),
                     [&](QWidget* a, QWidget* b) { return layer(a) < layer(b); });
    for (QWidget* t : tops) {
        desk |= t->frameGeometry().adjusted(-1, -23, 1, 1); // with the title bar drawn below
    }
    if (desk.isEmpty()) {
        return {};
    }
    QImage image(desk.size(), QImage::Format_ARGB32);
    image.fill(QColor(0x3a, 0x6e, 0xa5));
    QPainter p(&image);
    for (QWidget* t : tops) {
        QPixmap shot = t->grab();
        // Screen places become image places by taking off the corner of the whole area. For a lone
        // window without decoration at (100, 80) the area starts at (99, 57), so it is painted at
        // (1, 23) with its bar from 1 to 22.
        QPoint at = t->geometry().topLeft() - desk.topLeft();
        // A simple title bar, as a window manager would draw one.
        QRect bar(at.x(), at.y() - 22, shot.width(), 22);
        {
            p.fillRect(bar, QColor(0x2b, 0x57, 0x97));
            p.setPen(Qt::white);
            QFont f = QApplication::font();
            f.setBold(true);
            p.setFont(f);
            p.drawText(bar.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       t->windowTitle());
        }
        p.drawPixmap(at, shot);
        p.setPen(QColor(0x20, 0x20, 0x20));
        // An outline drawn from a rectangle reaches one pixel past its size, so it runs just
        // around the window and its bar.
        p.drawRect(QRect(at - QPoint(1, 23), shot.size() + QSize(1, 23)));
    }
    p.end();
    image.save(path);
    return path.toStdString();
}

// ---- WindowProbe -------------------------------------------------------------------------

bool WindowProbe::is_open() const {
    // Looks the handle up directly, because window_or_throw would throw for the closed window this
    // is meant to report.
    WindowImpl* w = detail::find_window(handle_);
    return w && w->opened && !w->closed;
}

std::string WindowProbe::title() const {
    return title_of(window_or_throw(handle_));
}

runtime::ThreadId WindowProbe::thread() const {
    return window_or_throw(handle_).owner;
}

bool WindowProbe::accepts_input() const {
    return window_or_throw(handle_).blocked <= 0;
}

bool WindowProbe::is_active() const {
    WindowImpl& w = window_or_throw(handle_);
    // The toolkit knows only the frame as active, so a child window is compared with the frame's
    // active child.
    if (w.sub) {
        return active_child() == handle_;
    }
    return w.top && w.top->isActiveWindow();
}

// Gives the first control in the window's order whose text is exactly the same, access-key mark
// included, or 0 when there is none. Menus and their items keep their text in a description of
// their own.
int WindowProbe::find(std::string_view text) const {
    WindowImpl& w = window_or_throw(handle_);
    for (int id : w.order) {
        const ControlImpl& c = w.controls.at(id);
        std::string t = c.desc.kind == ControlKind::menu || c.desc.kind == ControlKind::menu_item
                            ? c.menu_desc.text
                            : c.desc.text;
        if (t == text) {
            return id;
        }
    }
    return 0;
}

std::string WindowProbe::text(int control) const {
    WindowImpl& w = window_or_throw(handle_);
    return w.widget_text(control_or_throw(w, control));
}

double WindowProbe::value(int control) const {
    WindowImpl& w = window_or_throw(handle_);
    return w.control_value(control_or_throw(w, control));
}

bool WindowProbe::enabled(int control) const {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, control);
    // Menu items and toolbar buttons are actions and are asked first. A tab is no widget that
    // could be asked, so its own flag answers.
    if (c.action) {
        return c.action->isEnabled();
    }
    if (c.desc.kind == ControlKind::tab) {
        return !c.disabled;
    }
    // Asked relative to the window, so a control still counts as enabled while only the window as
    // a whole is disabled, for example behind a box.
    return c.widget && c.widget->isEnabledTo(w.top);
}

bool WindowProbe::hidden(int control) const {
    WindowImpl& w = window_or_throw(handle_);
    return w.control_hidden(control_or_throw(w, control));
}

// Only single-line and multi-line edits can be read-only; other controls answer false.
bool WindowProbe::read_only(int control) const {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, control);
    if (auto* le = qobject_cast<QLineEdit*>(c.widget)) {
        return le->isReadOnly();
    }
    if (auto* te = qobject_cast<QPlainTextEdit*>(c.widget)) {
        return te->isReadOnly();
    }
    return false;
}

// The cells as text, row by row, for lists and drop lists alike. A drop list is read from its
// model without being opened. Any other control gives no rows.
std::vector<std::vector<std::string>> WindowProbe::rows(int control) const {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, control);
    std::vector<std::vector<std::string>> v;
    if (auto* tree = qobject_cast<QTreeWidget*>(c.widget)) {
        for (int r = 0; r < tree->topLevelItemCount(); ++r) {
            std::vector<std::string> cells;
            for (int k = 0; k < tree->columnCount(); ++k) {
                cells.push_back(tree->topLevelItem(r)->text(k).toStdString());
            }
            v.push_back(cells);
        }
    } else if (auto* cb = qobject_cast<QComboBox*>(c.widget)) {
        for (int r = 0; r < cb->model()->rowCount(); ++r) {
            std::vector<std::string> cells;
            for (int k = 0; k < cb->model()->columnCount(); ++k) {
                cells.push_back(cb->model()->index(r, k).data().toString().toStdString());
            }
            v.push_back(cells);
        }
    }
    return v;
}

std::vector<std::string> WindowProbe::row_icons(int control) const {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, control);
    std::vector<std::string> v;
    auto* tree = qobject_cast<QTreeWidget*>(c.widget);
    // The name comes from the row's data, but it is given only when the tree really shows a
    // picture there. A row whose icon name led to no picture therefore gives a blank.
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
        bool has = tree && static_cast<int>(r) < tree->topLevelItemCount() &&
                   !tree->topLevelItem(static_cast<int>(r))->icon(0).isNull();
        v.push_back(has ? c.rows[r].icon : std::string());
    }
    return v;
}

std::vector<std::string> WindowProbe::headers(int control) const {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, control);
    std::vector<std::string> v;
    if (auto* tree = qobject_cast<QTreeWidget*>(c.widget)) {
        for (int k = 0; k < tree->columnCount(); ++k) {
            v.push_back(tree->headerItem()->text(k).toStdString());
        }
    }
    return v;
}

int WindowProbe::selection(int control) const {
    WindowImpl& w = window_or_throw(handle_);
    return detail::selected_row(control_or_throw(w, control));
}

int WindowProbe::focused() const {
    return window_or_throw(handle_).focused_control();
}

std::string WindowProbe::tip(int control) const {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, control);
    if (c.action) {
        return c.action->toolTip().toStdString();
    }
    return c.widget ? c.widget->toolTip().toStdString() : std::string();
}

// The status bar belongs to the frame, so the answer is the same whichever window is asked.
std::string WindowProbe::status_text() const {
    WindowImpl* f = detail::frame_window();
    return f && f->status ? f->status->currentMessage().toStdString() : std::string();
}

std::vector<std::string> WindowProbe::drawn_texts() const {
    WindowImpl& w = window_or_throw(handle_);
    std::vector<std::string> v;
    for (const auto& d : w.drawn) {
        v.push_back(d.text.toStdString());
    }
    return v;
}

// Opens the menu on the screen, so the program sees it opened as it would from a person. Disabled
// items are listed; hidden ones and separators are not.
std::vector<std::string> WindowProbe::menu_items(int menu) const {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, menu);
    std::vector<std::string> v;
    if (c.menu == nullptr) {
        return v;
    }
    // Looked at as a person looks: the menu is opened, read and closed again.
    close_menus(*driver_);
    open_menu(*driver_, w, menu, c.menu);
    for (QAction* a : c.menu->actions()) {
        if (!a->isSeparator() && a->isVisible()) {
            v.push_back(a->text().toStdString());
        }
    }
    close_menus(*driver_);
    return v;
}

// Moves the focus by mouse, with as little side effect as the control allows: the highlighted row,
// a press released elsewhere, a drop list opened and closed again, or the tab already in front. A
// control that accepts no focus from a click is refused.
void WindowProbe::focus(int control) {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, control);
    close_menus(*driver_);
    if (auto* tree = qobject_cast<QTreeWidget*>(c.widget)) {
        // On the row already highlighted, so that the highlight stays.
        QTreeWidgetItem* item = tree->currentItem();
        if (item == nullptr) {
            item = tree->topLevelItem(0);
        }
        // The highlighted row may be scrolled out of view. Its visible part is then empty, and the
        // middle of the list is clicked instead.
        QRect r = item ? tree->visualItemRect(item).intersected(tree->viewport()->rect())
                       : tree->viewport()->rect();
        if (r.isEmpty()) {
            r = tree->viewport()->rect();
        }
        click_widget(*driver_, w, control, tree->viewport(), r.center());
    } else if (auto* b = qobject_cast<QAbstractButton*>(c.widget)) {
        click_widget(*driver_, w, control, b, button_point(b), Qt::LeftButton, Gesture::press_away);
    } else if (auto* cb = qobject_cast<QComboBox*>(c.widget); cb && !cb->isEditable()) {
        // A click opens the list; Escape closes it and leaves the focus there.
        click_widget(*driver_, w, control, cb, centre(cb));
        if (QApplication::activePopupWidget() != nullptr) {
            send_key(keys::escape);
        }
    } else if (auto* tabs = qobject_cast<QTabWidget*>(c.widget)) {
        QTabBar* bar = tabs->tabBar();
        // Clicking the tab that is already current gives the sheet the focus without changing the
        // page.
        click_widget(*driver_, w, control, bar, bar->tabRect(bar->currentIndex()).center());
    } else if (QWidget* e = edit_widget(c);
               e && e->focusPolicy() != Qt::NoFocus && e->focusPolicy() != Qt::TabFocus) {
        click_widget(*driver_, w, control, e, centre(e));
    } else {
        refuse(w, control, "takes no focus from a click");
    }
    driver_->run();
}

namespace {

// Also true when the focus lies inside the holder, as with the line edit within a spin box.
bool holds_focus(const QWidget* holder) {
    QWidget* f = QApplication::focusWidget();
    return f != nullptr && (f == holder || holder->isAncestorOf(f));
}

// Clicks into an edit to type into it: the click must give the focus to `holder` (the edit,
// or the control it is part of).
void click_to_type(Driver& driver, const WindowImpl& w, int control, QWidget* edit,
                   const QWidget* holder) {
    close_menus(driver);
    click_widget(driver, w, control, edit, centre(edit));
    // Without this check the text would go to whichever control has the focus, and the test would
    // fail later in a puzzling way.
    if (!holds_focus(holder)) {
        refuse(w, control,
               "did not take the focus when clicked: " + describe(QApplication::focusWidget()) +
                   " has it");
    }
}

} // namespace

// Replaces the text and leaves the control with Tab, since leaving is what makes an entry accept
// its text. Use type_enter to accept it with Enter and keys to type without replacing.
void WindowProbe::type(int control, std::string_view text) {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, control);
    QWidget* e = edit_widget(c);
    if (!qobject_cast<QLineEdit*>(e) && !qobject_cast<QPlainTextEdit*>(e)) {
        refuse(w, control, "takes no typing");
    }
    click_to_type(*driver_, w, control, e, c.widget);
    retype(text);
    driver_->run();
    // Leaving the control, as a person does, with Tab.
    if (holds_focus(c.widget)) {
        // Sent only while the control still has the focus. If the program has moved it already, a
        // Tab would leave some other control.
        send_key(Qt::Key_Tab, {}, QStringLiteral("\t"));
    }
    driver_->run();
}

// Ends with Enter and sends no Tab, so where the focus goes afterwards is the program's decision.
// Multi-line edits are refused, since Enter only starts a new line there.
void WindowProbe::type_enter(int control, std::string_view text) {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, control);
    auto* le = qobject_cast<QLineEdit*>(edit_widget(c));
    if (le == nullptr) {
        refuse(w, control, "is not an entry");
    }
    click_to_type(*driver_, w, control, le, le);
    retype(text);
    send_key(Qt::Key_Return, {}, QStringLiteral("\r"));
    driver_->run();
}

void WindowProbe::press(int control) {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, control);
    auto* b = qobject_cast<QAbstractButton*>(c.widget);
    if (b == nullptr) {
        refuse(w, control, "is not a button");
    }
    close_menus(*driver_);
    // The point comes from button_point because the middle of a wide check box may lie beyond its
    // text, where a click does nothing.
    click_widget(*driver_, w, control, b, button_point(b));
}

void WindowProbe::key(KeyCode key) {
    driver_->run(); // what the screen shows has settled before a person types
    // Looked up after the run, since that run may have closed the window.
    WindowImpl& w = window_or_throw(handle_);
    close_menus(*driver_);
    require_keyboard(w);
    send_key(key);
    driver_->run();
}

// Types into whatever has the focus in the window and does not select or clear anything first,
// unlike type.
void WindowProbe::keys(std::string_view text) {
    driver_->run();
    WindowImpl& w = window_or_throw(handle_);
    close_menus(*driver_);
    require_keyboard(w);
    send_text(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
    driver_->run();
}

void WindowProbe::menu(int item) {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, item);
    if (c.action == nullptr ||
        (c.desc.kind != ControlKind::menu_item && c.desc.kind != ControlKind::menu)) {
        refuse(w, item, "is not a menu item");
    }
    close_menus(*driver_);
    // For a menu the call opens it and closes it again, which gives the program its opening event
    // and chooses nothing.
    if (c.desc.kind == ControlKind::menu) {
        open_menu(*driver_, w, item, c.menu);
        close_menus(*driver_); // a menu opened and closed again
        return;
    }
    open_menus(*driver_, w, item, c.action);
    QMenuBar* bar = nullptr;
    std::vector<QMenu*> path = menu_path(c.action, &bar);
    QMenu* holder = path.back();
    // Checked again with the menu open, because the program may have changed the item when the
    // menu opened.
    if (!c.action->isVisible() || !c.action->isEnabled()) {
        close_menus(*driver_);
        require_item(w, item, c.action);
    }
    QRect r = holder->actionGeometry(c.action);
    if (r.isEmpty()) {
        close_menus(*driver_);
        refuse(w, item, "is not shown in its menu");
    }
    mouse(*driver_, holder, r.center(), Qt::LeftButton);
}

// Only moves the pointer and never clicks the item, so it gets highlighted without being chosen.
// The menus opened on the way stay open until the next action closes them.
void WindowProbe::highlight(int item) {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, item);
    if (c.action == nullptr) {
        refuse(w, item, "is not a menu item or toolbar button");
    }
    close_menus(*driver_);
    // The mouse rests on it; a menu item's menus stay open, as they would under the mouse.
    QWidget* on = nullptr;
    QPoint at;
    if (c.desc.kind == ControlKind::tool_button) {
        on = w.toolbar ? w.toolbar->widgetForAction(c.action) : nullptr;
        if (on != nullptr) {
            at = centre(on);
        }
    } else {
        QMenuBar* bar = nullptr;
        std::vector<QMenu*> path = menu_path(c.action, &bar);
        // An item on the menu bar itself is pointed at where it stands; for one deeper down, the
        // menus above it have to be opened first.
        if (path.empty() && bar != nullptr) {
            on = bar;
            at = bar->actionGeometry(c.action).center();
        } else if (!path.empty()) {
            open_menus(*driver_, w, item, c.action);
            on = path.back();
            at = path.back()->actionGeometry(c.action).center();
        }
    }
    if (on == nullptr || !on->isVisible()) {
        refuse(w, item, "is not on the screen");
    }
    QWidget* top = on->window();
    QTest::mouseMove(top->windowHandle(), on->mapTo(top, at));
    driver_->run();
}

// The text is looked up among all controls in window order, and the first match is used. If that
// is not a menu or an item, the call below refuses it.
void WindowProbe::menu(std::string_view text) {
    int id = find(text);
    if (id == 0) {
        throw std::runtime_error("no menu item \"" + std::string(text) + "\"");
    }
    menu(id);
}

void WindowProbe::toolbar(int button) {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, button);
    // The toolbar makes a widget of its own for each action, and that widget is what a person
    // clicks.
    QWidget* b = (c.action && w.toolbar) ? w.toolbar->widgetForAction(c.action) : nullptr;
    if (b == nullptr) {
        refuse(w, button, "is not a toolbar button");
    }
    close_menus(*driver_);
    click_widget(*driver_, w, button, b, centre(b));
}

namespace {

// The place of a list's row, in its viewport: the part of it in view.
QPoint row_point(const WindowImpl& w, int control, QTreeWidget* tree, int row) {
    // Rows are counted from 1 here and from 0 in the tree, so row 0 or one past the end finds no
    // item and is refused.
    QTreeWidgetItem* item = tree->topLevelItem(row - 1);
    if (item == nullptr) {
        refuse(w, control, "has no row " + std::to_string(row));
    }
    // A row half in view is clicked in its visible half: one from 20 to 39 in a viewport 30 high
    // is cut to 20 to 29. A row out of view is refused, since this does not scroll; the test has
    // to do that.
    QRect r = tree->visualItemRect(item).intersected(tree->viewport()->rect());
    if (r.isEmpty()) {
        refuse(w, control, "does not show row " + std::to_string(row));
    }
    return r.center();
}

} // namespace

void WindowProbe::pick(int control, int row) {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, control);
    close_menus(*driver_);
    if (auto* tree = qobject_cast<QTreeWidget*>(c.widget)) {
        click_widget(*driver_, w, control, tree->viewport(), row_point(w, control, tree, row));
    } else if (auto* cb = qobject_cast<QComboBox*>(c.widget)) {
        // Tested before the list is opened, so a wrong row does not leave the list hanging open.
        if (row < 1 || row > cb->count()) {
            refuse(w, control, "has no row " + std::to_string(row));
        }
        // Open the list with its arrow, then click the row.
        QStyleOptionComboBox opt;
        // The arrow is clicked because in an editable drop list a click on the text only sets the
        // cursor. A style that reports no arrow gets the click in the middle.
        opt.initFrom(cb);
        opt.editable = cb->isEditable();
        opt.subControls = QStyle::SC_All;
        QRect arrow =
            cb->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, cb);
        click_widget(*driver_, w, control, cb, arrow.isEmpty() ? centre(cb) : arrow.center());
        QAbstractItemView* view = cb->view();
        if (!view->isVisible()) {
            refuse(w, control, "did not open its list when clicked");
        }
        QModelIndex index = view->model()->index(row - 1, cb->modelColumn());
        // Unlike the rows of a list, those of an opened drop list are scrolled into view for the
        // test.
        view->scrollTo(index); // as far as the wheel would take it
        QWidget* port = view->viewport();
        QRect r = view->visualRect(index).intersected(port->rect());
        if (r.isEmpty()) {
            refuse(w, control, "does not show row " + std::to_string(row) + " in its list");
        }
        // The opened list is a top-level window of its own, so the point is mapped to that window
        // and not to the one that holds the control.
        mouse(*driver_, port->window(), port->mapTo(port->window(), r.center()), Qt::LeftButton);
    } else {
        refuse(w, control, "has no rows");
    }
}

void WindowProbe::double_click(int control, int row) {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, control);
    auto* tree = qobject_cast<QTreeWidget*>(c.widget);
    if (tree == nullptr) {
        refuse(w, control, "is not a list");
    }
    close_menus(*driver_);
    click_widget(*driver_, w, control, tree->viewport(), row_point(w, control, tree, row),
                 Qt::LeftButton, Gesture::double_click);
}

// Row 0 means the list as a whole and clicks its middle, on whatever row lies there. Controls that
// are not lists ignore the row and are clicked in the middle.
void WindowProbe::right_click(int control, int row) {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, control);
    close_menus(*driver_);
    if (auto* tree = qobject_cast<QTreeWidget*>(c.widget)) {
        QPoint at = row > 0 ? row_point(w, control, tree, row) : centre(tree->viewport());
        click_widget(*driver_, w, control, tree->viewport(), at, Qt::RightButton);
    } else {
        // A control without a widget passes a null pointer on, which reach turns into a refusal.
        click_widget(*driver_, w, control, c.widget, c.widget ? centre(c.widget) : QPoint(),
                     Qt::RightButton);
    }
}

void WindowProbe::tab(int sheet, int tab_number) {
    WindowImpl& w = window_or_throw(handle_);
    ControlImpl& c = control_or_throw(w, sheet);
    auto* tabs = qobject_cast<QTabWidget*>(c.widget);
    if (tabs == nullptr) {
        refuse(w, sheet, "is not a sheet");
    }
    QTabBar* bar = tabs->tabBar();
    // Tabs are counted from 1, hidden ones included: with the second of three hidden, the last is
    // still number 3.
    const int index = tab_number - 1;
    if (index < 0 || index >= bar->count()) {
        refuse(w, sheet, "has no tab " + std::to_string(tab_number));
    }
    if (!bar->isTabVisible(index)) {
        refuse(w, sheet, "does not show tab " + std::to_string(tab_number));
    }
    if (!bar->isTabEnabled(index)) {
        refuse(w, sheet, "has tab " + std::to_string(tab_number) + " disabled");
    }
    close_menus(*driver_);
    click_widget(*driver_, w, sheet, bar, bar->tabRect(index).center());
}

void WindowProbe::click(int x, int y, bool right) {
    WindowImpl& w = window_or_throw(handle_);
    if (!w.surface) {
        throw std::runtime_error("the window has no client area");
    }
    close_menus(*driver_);
    QWidget* surface = w.surface;
    // The place is given in the window's own units and becomes pixels here.
    QPoint local(w.base.x_pixels(x), w.base.y_pixels(y));
    if (!surface->isVisible()) {
        refuse(w, 0, "is not on the screen");
    }
    // Whatever lies at the place takes the click, as it would.
    QPoint p = local;
    // Climbs to the top-level window as reach does, but does not look for a cover, because any
    // control at the place is meant to take the click.
    QWidget* at = surface;
    for (;;) {
        if (!at->rect().contains(p)) {
            refuse(w, 0,
                   "does not show the place (" + std::to_string(x) + ", " + std::to_string(y) +
                       ")");
        }
        if (at->isWindow()) {
            break;
        }
        p = at->mapToParent(p);
        at = at->parentWidget();
    }
    mouse(*driver_, at, p, right ? Qt::RightButton : Qt::LeftButton);
}

void WindowProbe::activate() {
    WindowImpl& w = window_or_throw(handle_);
    close_menus(*driver_);
    if (w.sub) {
        if (w.sub->isMaximized()) {
            return; // a maximized child is in front already
        }
        // The click goes through reach, so a title bar wholly behind another window makes this
        // fail and does not activate by force.
        click_widget(*driver_, w, 0, w.sub, title_bar(w.sub));
        return;
    }
    if (!w.top || !w.top->isVisible()) {
        refuse(w, 0, "is not on the screen");
    }
    // The window manager's title bar: a click activates and raises the window.
    activate_on_click(w.top);
    driver_->run();
}

namespace {
// Goes through the list's own class, since rows_bar gives the bar for its rows. Any other control
// throws.
QScrollBar* rows_bar(WindowImpl& w, int list) {
    ControlImpl& c = control_or_throw(w, list);
    auto* tree = dynamic_cast<detail::ListTree*>(c.widget.data());
    if (tree == nullptr) {
        throw std::runtime_error("control " + std::to_string(list) + " is not a list");
    }
    return tree->rows_bar();
}

// A scroll bar a person can use: shown, enabled and of some size.
QScrollBar* usable_bar(WindowImpl& w, int list) {
    QScrollBar* bar = rows_bar(w, list);
    const std::string which = "the scroll bar of list " + std::to_string(list);
    // Visibility is asked relative to the window and again of the list as a control, as a bar in a
    // list that is itself hidden cannot be used.
    if (!bar->isVisibleTo(w.top) || !w.effectively_visible(*w.control(list))) {
        throw std::runtime_error(which + " is not shown");
    }
    if (bar->width() <= 0 || bar->height() <= 0) {
        throw std::runtime_error(which + " has no size");
    }
    if (!bar->isEnabled()) {
        throw std::runtime_error(which + " is disabled: the list has nowhere to scroll");
    }
    return bar;
}

// Rebuilds the option from the bar's present state, since the style works out the thumb's size and
// place from the range, the page step and the position. It must be asked for again after the list
// has scrolled.
QRect bar_part(QScrollBar* bar, QStyle::SubControl part) {
    QStyleOptionSlider o;
    o.initFrom(bar);
    o.subControls = QStyle::SC_All;
    o.orientation = bar->orientation();
    o.minimum = bar->minimum();
    o.maximum = bar->maximum();
    o.sliderPosition = bar->sliderPosition();
    o.sliderValue = bar->value();
    o.singleStep = bar->singleStep();
    o.pageStep = bar->pageStep();
    o.upsideDown = bar->invertedAppearance();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &o, part, bar);
}

} // namespace

void WindowProbe::wheel(int list, int notches) {
    WindowImpl& w = window_or_throw(handle_);
    // Called only for its check: it throws when the control is not a list, which makes the cast
    // below valid.
    rows_bar(w, list);
    close_menus(*driver_);
    auto* tree = static_cast<QTreeWidget*>(w.control(list)->widget.data());
    QWidget* area = tree->viewport();
    // The mouse rests over the list; the wheel turns there.
    const QPoint at = reach(w, list, area, area->rect().center());
    QWidget* top = area->window();
    // The event goes to the deepest widget under the pointer, as the toolkit would route a real
    // turn.
    QWidget* under = top->childAt(at);
    if (under == nullptr) {
        under = top;
    }
    // One event per notch, with the program running after each. Positive notches go towards the
    // end, which the wheel reports as a turn of -120; three notches make three such events.
    for (int i = 0; i < std::abs(notches); ++i) {
        const QPointF local = under->mapFrom(top, at);
        QWheelEvent e(local, top->mapToGlobal(QPointF(at)), QPoint(),
                      QPoint(0, notches > 0 ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&e);
        QApplication::sendEvent(under, &e);
        driver_->run();
    }
}

void WindowProbe::scroll_arrow(int list, bool down) {
    WindowImpl& w = window_or_throw(handle_);
    QScrollBar* bar = usable_bar(w, list);
    close_menus(*driver_);
    click_widget(
        *driver_, w, list, bar,
        bar_part(bar, down ? QStyle::SC_ScrollBarAddLine : QStyle::SC_ScrollBarSubLine).center());
}

void WindowProbe::scroll_track(int list, bool down) {
    WindowImpl& w = window_or_throw(handle_);
    QScrollBar* bar = usable_bar(w, list);
    const QRect track =
        bar_part(bar, down ? QStyle::SC_ScrollBarAddPage : QStyle::SC_ScrollBarSubPage);
    // When the thumb stands at an end there is no track on that side, so there is nothing to
    // click.
    if (track.height() <= 0) {
        throw std::runtime_error(std::string("no track ") + (down ? "below" : "above") +
                                 " the thumb of list " + std::to_string(list));
    }
    close_menus(*driver_);
    click_widget(*driver_, w, list, bar, track.center());
}

// Place runs from 0 for the top to 100 for the end; values beyond are held to that range. The
// result is the thumb's position just before it was let go, in the bar's own units and not in
// percent.
int WindowProbe::drag_thumb(int list, int place) {
    WindowImpl& w = window_or_throw(handle_);
    QScrollBar* bar = usable_bar(w, list);
    close_menus(*driver_);
    const QRect groove = bar_part(bar, QStyle::SC_ScrollBarGroove);
    const QRect slider = bar_part(bar, QStyle::SC_ScrollBarSlider);
    const QPoint from = slider.center();
    // The thumb's middle can travel only the groove less the thumb's height. A groove of 200
    // starting at 16 with a thumb of 40 leaves 160, so place 50 aims at 16 + 20 + 80 = 116.
    const int span = groove.height() - slider.height();
    QPoint to(from.x(),
              groove.top() + slider.height() / 2 + span * std::clamp(place, 0, 100) / 100);
    if (place <= 0 || place >= 100) {
        // To an end, a hand goes past it.
        to.ry() += place <= 0 ? -slider.height() : slider.height();
    }
    QWidget* top = bar->window();
    const QPoint start = reach(w, list, bar, from);
    activate_on_click(top);
    QPointer<QWindow> window = top->windowHandle();
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    driver_->run();
    // A few steps on the way, as a hand moves; the list follows meanwhile.
    constexpr int steps = 4;
    for (int i = 1; i <= steps && window; ++i) {
        QTest::mouseMove(window, bar->mapTo(top, from + (to - from) * i / steps));
        driver_->run();
    }
    // Read before the release, since the program may set the bar anew in answer to the drop.
    const int dropped = bar->sliderPosition();
    if (window) {
        QTest::mouseRelease(window, Qt::LeftButton, {}, bar->mapTo(top, to));
    }
    driver_->run();
    return dropped;
}

// A disabled bar has nowhere to scroll and gives -1, which cannot be mistaken for the top.
int WindowProbe::thumb(int list) const {
    QScrollBar* bar = rows_bar(window_or_throw(handle_), list);
    return bar->isEnabled() ? bar->value() : -1;
}

// Asks for the close and lets the program answer, so the window may still be open afterwards;
// is_open tells.
void WindowProbe::close() {
    WindowImpl& w = window_or_throw(handle_);
    close_menus(*driver_);
    if (w.sub) {
        QWidget* on = nullptr;
        QPoint at = close_box(w.sub, &on);
        click_widget(*driver_, w, 0, on, at);
        return;
    }
    if (w.top) {
        // The window manager's close box.
        if (QWindow* window = w.top->windowHandle()) {
            // The decoration of a top-level window belongs to the window manager and cannot be
            // clicked here, so the native window is asked to close, which sends the usual close
            // event.
            window->close();
        }
    }
    driver_->run();
}

namespace {
// Swallows the timer events of each QTimer whose parent is a top-level widget, so that such timers
// do not fire by the clock. Timers with another parent, and those that are no QTimer, pass
// through.
class TimerFilter final : public QObject {
protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::Timer) {
            if (auto* timer = qobject_cast<QTimer*>(receiver)) {
                auto* owner = qobject_cast<QWidget*>(timer->parent());
                return owner != nullptr && owner->isWindow();
            }
        }
        return false;
    }
};
} // namespace

ManualTimers::ManualTimers()
    : filter_(std::make_unique<TimerFilter>()) {
    ensure_application();
    // A filter on the application object sees the events of every object in its thread, so timers
    // made later are covered too.
    QCoreApplication::instance()->installEventFilter(filter_.get());
}

ManualTimers::~ManualTimers() {
    // The application object may already have gone when this one is destroyed.
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(filter_.get());
    }
}

} // namespace platform::ui::testing

// ---- What a window shows ------------------------------------------------------------------

namespace platform::ui::testing {

namespace {

// The four numbers are left, top, width and height, so the right edge is left plus width.
PixelBox box_of(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

// The text as drawn: a single "&" marks the access key and is not shown.
QString without_mnemonic(const QString& text) {
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        // The character after the mark is copied without being looked at, so a doubled mark leaves
        // one: "Save && &Close" gives "Save & Close". A mark at the very end is kept.
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
        }
        out += text[i];
    }
    return out;
}

bool label_fits(const QLabel* label) {
    const QRect room = label->contentsRect();
    const QFontMetrics m(label->font());
    QString text = label->text();
    // A label treats the mark as an access key only when it has a buddy; otherwise the mark is
    // shown and takes up room.
    if (label->buddy() != nullptr) {
        text = without_mnemonic(text);
    }
    const QRect need =
        label->wordWrap()
            ? m.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, text)
            : QRect(QPoint(0, 0), detail::text_size(label->font(), text));
    return need.width() <= room.width() && need.height() <= room.height();
}

bool button_fits(const QAbstractButton* b) {
    const QString text = without_mnemonic(b->text());
    if (text.isEmpty()) {
        return true;
    }
    const QFontMetrics m(b->font());
    int need = m.horizontalAdvance(text);
    if (qobject_cast<const QPushButton*>(b) != nullptr) {
        QStyleOptionButton o;
        o.initFrom(b);
        // A text of 60 pixels with a margin of 6 and a frame of 2 needs 60 + 6 + 4 = 70, so a
        // button 64 wide cuts it.
        need += b->style()->pixelMetric(QStyle::PM_ButtonMargin, &o, b) +
                2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, b);
        if (!b->icon().isNull()) {
            need += b->iconSize().width() + 4;
        }
    } else {
        need = b->sizeHint().width(); // indicator, spacing and text
    }
    return need <= b->width() && m.height() <= b->height();
}

// Notes a header that is too narrow and the first cell in each column that does not fit. Hidden
// columns are passed over.
void cut_cells(const QTreeWidget* tree, std::vector<std::string>& cut) {
    const QHeaderView* header = tree->header();
    for (int k = 0; k < tree->columnCount(); ++k) {
        if (tree->isColumnHidden(k)) {
            continue;
        }
        // A caption of several lines is reported by its last line only.
        const QString caption = tree->headerItem()->text(k).section('\n', -1);
        if (!tree->isHeaderHidden() && header->sectionSize(k) < header->sectionSizeHint(k)) {
            cut.push_back("header " + caption.toStdString());
        }
        QStyleOptionViewItem o;
        o.initFrom(tree);
        o.font = tree->font();
        o.fontMetrics = tree->fontMetrics();
        const int icon = tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree);
        o.decorationSize = tree->iconSize().isValid() ? tree->iconSize() : QSize(icon, icon);
        o.features = QStyleOptionViewItem::HasDisplay;
        for (int r = 0; r < tree->topLevelItemCount(); ++r) {
            const QModelIndex index = tree->model()->index(r, k);
            // The delegate that draws the cell is asked for the width it wants, so margins and an
            // icon count along with the text.
            const int need = tree->itemDelegate()->sizeHint(o, index).width();
            if (need > header->sectionSize(k)) {
                cut.push_back("cell " + caption.toStdString() + ": " +
                              tree->topLevelItem(r)->text(k).toStdString());
                // One cell is enough to show that the column is too narrow; the others would only
                // repeat it.
                break;
            }
        }
    }
}

// Picks the measure that suits the widget's class, since each kind draws its text with margins of
// its own. Kinds without a branch, such as entries, report nothing.
std::vector<std::string> cut_texts(const WindowImpl& w, const ControlImpl& c) {
    std::vector<std::string> cut;
    QWidget* widget = c.widget;
    auto note = [&cut](const QString& text) { cut.push_back(text.toStdString()); };
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (!label->text().isEmpty() && !label_fits(label)) {
            note(label->text());
        }
    } else if (auto* b = qobject_cast<QAbstractButton*>(widget)) {
        if (!button_fits(b)) {
            note(b->text());
        }
    } else if (auto* g = dynamic_cast<detail::GroupFrame*>(widget)) {
        const QFontMetrics m(g->font());
        const QString title = without_mnemonic(g->title());
        // The title starts about one character in from the left edge, and a few pixels are left
        // after it.
        if (m.averageCharWidth() + m.horizontalAdvance(title) + 4 > g->width()) {
            note(g->title());
        }
    } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        const QTabBar* bar = tabs->tabBar();
        const QFontMetrics m(bar->font());
        const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
        for (int i = 0; i < bar->count(); ++i) {
            const int need = m.horizontalAdvance(without_mnemonic(bar->tabText(i))) + space;
            // A tab is cut in two ways: it is narrower than its text, or it runs past the sheet's
            // right edge.
            if (bar->isTabVisible(i) &&
                (bar->tabRect(i).width() < need || bar->tabRect(i).right() >= tabs->width())) {
                note(bar->tabText(i));
            }
        }
    } else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
        cut_cells(tree, cut);
    }
    (void)w;
    return cut;
}

// Where a frame has room for what it holds, in its own coordinates.
QRect room_inside(QWidget* widget) {
    if (auto* g = dynamic_cast<detail::GroupFrame*>(widget)) {
        // The title line takes the height of one line of text at the top, and the frame takes two
        // pixels on the other sides.
        return g->rect().adjusted(2, QFontMetrics(g->font()).height(), -2, -2);
    }
    if (auto* g = qobject_cast<QGroupBox*>(widget)) {
        QStyleOptionGroupBox o;
        o.initFrom(g);
        o.text = g->title();
        o.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        o.lineWidth = 1;
        // A flat box without a title draws neither frame nor caption, so all of it is room.
        return g->title().isEmpty() && g->isFlat()
                   ? g->rect()
                   : g->style()->subControlRect(QStyle::CC_GroupBox, &o,
                                                QStyle::SC_GroupBoxContents, g);
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        QWidget* page = tabs->currentWidget();
        return page ? QRect(page->mapTo(tabs, QPoint(0, 0)), page->size()) : tabs->rect();
    }
    if (auto* frame = qobject_cast<QFrame*>(widget)) {
        return frame->contentsRect();
    }
    return widget->rect();
}

// The group, option group, panel or sheet a control stands in (a tab stands for its sheet).
int holder_of(const WindowImpl& w, const ControlImpl& c) {
    // Tabs are no holders of their own here: a control on a tab is reported with the sheet the tab
    // belongs to.
    const ControlImpl* p = w.control(c.parent);
    if (p != nullptr && p->desc.kind == ControlKind::tab) {
        return p->parent;
    }
    return c.parent;
}

} // namespace

PixelBox client_area(const WindowProbe& window) {
    WindowImpl& w = window_or_throw(window.handle());
    // Controls are placed on the surface, so its size is what they have to fit in; a window
    // without one is measured by its top-level widget.
    QWidget* client = w.surface ? static_cast<QWidget*>(w.surface.data()) : w.top.data();
    return client ? PixelBox{0, 0, client->width(), client->height()} : PixelBox{};
}

PixelBox outer_area(const WindowProbe& window) {
    WindowImpl& w = window_or_throw(window.handle());
    if (w.sub) {
        // A child's place is relative to the area inside the frame and compares with
        // frame_client_area. A top-level window's place is on the screen, decoration included, and
        // compares with screen_area.
        return box_of(w.sub->geometry());
    }
    return w.top ? box_of(w.top->frameGeometry()) : PixelBox{};
}

PixelBox frame_client_area() {
    WindowImpl* f = detail::frame_window();
    return f && f->mdi ? box_of(f->mdi->viewport()->rect()) : PixelBox{};
}

PixelBox screen_area() {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? box_of(s->availableGeometry()) : PixelBox{};
}

bool resizable(const WindowProbe& window) {
    return window_or_throw(window.handle()).desc.resizable;
}

bool maximized(const WindowProbe& window) {
    WindowImpl& w = window_or_throw(window.handle());
    return w.top && w.top->isMaximized();
}

bool in_frame(const WindowProbe& window) {
    return window_or_throw(window.handle()).sub != nullptr;
}

// Counts the tabs in view only, so with hidden tabs the result can be lower than the highest
// number WindowProbe::tab accepts.
int tab_count(const WindowProbe& window, int sheet) {
    WindowImpl& w = window_or_throw(window.handle());
    auto* tabs = qobject_cast<QTabWidget*>(control_or_throw(w, sheet).widget);
    if (tabs == nullptr) {
        return 0;
    }
    int n = 0;
    for (int i = 0; i < tabs->count(); ++i) {
        n += tabs->isTabVisible(i) ? 1 : 0;
    }
    return n;
}

// Lists the visible controls in window order, with boxes in the pixels of the surface, so that
// they can be compared with each other and with client_area.
std::vector<ShownControl> shown_controls(const WindowProbe& window) {
    WindowImpl& w = window_or_throw(window.handle());
    std::vector<ShownControl> out;
    for (int id : w.order) {
        const ControlImpl& c = w.controls.at(id);
        // These kinds have no box of their own on the surface: they live in the menu bar, in the
        // toolbar or as pages of a sheet.
        switch (c.desc.kind) {
        case ControlKind::tab:
        case ControlKind::menu:
        case ControlKind::menu_item:
        case ControlKind::tool_button:
        case ControlKind::tool_prompt:
            continue;
        default:
            break;
        }
        if (!c.widget || !w.surface || !w.effectively_visible(c) ||
            !c.widget->isVisibleTo(w.surface)) {
            continue;
        }
        ShownControl s;
        s.control = id;
        s.kind = c.desc.kind;
        s.text = w.widget_text(c);
        const QPoint at = c.widget->mapTo(w.surface, QPoint(0, 0));
        s.box = box_of(QRect(at, c.widget->size()));
        // The room is worked out in the widget's own coordinates and moved to the surface, so it
        // can be set against the boxes of the controls inside.
        s.inner = box_of(room_inside(c.widget).translated(at));
        s.holder = holder_of(w, c);
        s.cut = cut_texts(w, c);
        out.push_back(std::move(s));
    }
    return out;
}

// The column is counted from 0, unlike the rows of a list.
PixelBox column_area(const WindowProbe& window, int list, int column) {
    WindowImpl& w = window_or_throw(window.handle());
    const ControlImpl* c = w.control(list);
    auto* tree = c != nullptr ? qobject_cast<QTreeView*>(c->widget.data()) : nullptr;
    if (tree == nullptr || !w.surface) {
        throw std::runtime_error("control " + std::to_string(list) + " is no list");
    }
    QHeaderView* header = tree->header();
    const QPoint at =
        header->viewport()->mapTo(w.surface, QPoint(header->sectionViewportPosition(column), 0));
    return box_of(QRect(at, QSize(header->sectionSize(column), header->height())));
}

// Looks at the last open box only; a pop-up menu or no box at all gives an empty result.
std::vector<std::string> cut_box_texts(const Driver&) {
    auto open = detail::open_boxes();
    if (open.empty() || open.back()->is_popup || !open.back()->box) {
        return {};
    }
    QWidget* box = open.back()->box;
    std::vector<std::string> cut;
    // A title bar holds the caption and its buttons in the title font.
    QFont title_font = QApplication::font();
    title_font.setBold(true);
    // Room for three buttons as wide as the title bar is high, and 16 pixels besides: with a bar
    // of 24, a caption needs its own width plus 88.
    const int buttons = 3 * box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box);
    if (QFontMetrics(title_font).horizontalAdvance(box->windowTitle()) + buttons + 16 >
        box->width()) {
        cut.push_back("caption " + box->windowTitle().toStdString());
    }
    for (QLabel* label : box->findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty() && !label_fits(label)) {
            cut.push_back(label->text().toStdString());
        }
    }
    for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) {
        if (b->isVisible() && !button_fits(b)) {
            cut.push_back(b->text().toStdString());
        }
    }
    return cut;
}

// ---- Sizing a window with the mouse -------------------------------------------------------

void maximize(Driver& driver, const WindowProbe& window) {
    WindowImpl& w = window_or_throw(window.handle());
    if (w.sub) {
        const QPoint at = title_bar_part(w.sub, QStyle::SC_TitleBarMaxButton).center();
        // The pointer over the button tells the window what a click there does; a click
        // the window took for the start of a move is tried again, as a person would.
        QWidget* top = w.sub->window();
        for (int attempt = 0; attempt < 2 && !w.sub->isMaximized(); ++attempt) {
            // Worked out anew for each try, and it fails if something covers the button.
            const QPoint p = reach(w, 0, w.sub, at);
            // The pointer goes to the middle of the window and then to the button, so the window
            // sees it arrive there before the press.
            QTest::mouseMove(top->windowHandle(),
                             w.sub->mapTo(top, QPoint(w.sub->width() / 2, w.sub->height() / 2)));
            QTest::mouseMove(top->windowHandle(), p);
            mouse(driver, top, p, Qt::LeftButton);
        }
    } else if (w.top && (w.desc.resizable || w.desc.maximize_box)) {
        w.top->showMaximized(); // a fixed dialog offers no way to maximize it
    }
    driver.run();
}

void restore(Driver& driver, const WindowProbe& window) {
    WindowImpl& w = window_or_throw(window.handle());
    if (w.sub && w.sub->isMaximized()) {
        // A maximized child's buttons stand at the right end of the frame's menu bar.
        WindowImpl* f = detail::frame_window();
        QWidget* corner = f && f->menubar ? f->menubar->cornerWidget(Qt::TopRightCorner) : nullptr;
        if (corner != nullptr) {
            QStyleOptionComplex o;
            o.initFrom(corner);
            o.subControls =
                QStyle::SC_MdiMinButton | QStyle::SC_MdiNormalButton | QStyle::SC_MdiCloseButton;
            // The point is in the corner widget's coordinates, which is why reach is given that
            // widget and not the child window.
            const QPoint at =
                corner->style()
                    ->subControlRect(QStyle::CC_MdiControls, &o, QStyle::SC_MdiNormalButton, f->mdi)
                    .center();
            QWidget* top = corner->window();
            const QPoint p = reach(w, 0, corner, at);
            QTest::mouseMove(top->windowHandle(), p);
            mouse(driver, top, p, Qt::LeftButton);
        }
    } else if (w.top && w.top->isMaximized()) {
        w.top->showNormal();
    }
    driver.run();
}

void drag_size(Driver& driver, const WindowProbe& window, int dx, int dy) {
    WindowImpl& w = window_or_throw(window.handle());
    if (w.sub) {
        // The window's lower right corner, pressed and moved by so much.
        QWidget* top = w.sub->window();
        // Two pixels in from the corner still lies on the border that sizes the window, while the
        // corner point itself would be just outside.
        const QPoint corner = reach(w, 0, w.sub, QPoint(w.sub->width() - 2, w.sub->height() - 2));
        activate_on_click(top);
        QWindow* handle = top->windowHandle();
        QTest::mouseMove(handle, corner);
        QTest::mousePress(handle, Qt::LeftButton, {}, corner);
        driver.run();
        QTest::mouseMove(handle, corner + QPoint(dx, dy));
        // The window is pressed, moved and let go with the program running after the press, as in
        // any other gesture.
        QTest::mouseRelease(handle, Qt::LeftButton, {}, corner + QPoint(dx, dy));
    } else if (w.top && w.desc.resizable) {
        // The edges of a top-level window belong to the window manager, so it is given its new
        // size directly; a window described as fixed is left alone.
        w.top->resize(w.top->size() + QSize(dx, dy));
    }
    driver.run();
}

} // namespace platform::ui::testing

#pragma once
// The widgets behind a Window. Only the ui layer and its test driver include this.

#include "platform/ui/detail/widgets.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <deque>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QStatusBar;
class QTimer;
class QToolBar;
class QWidget;
class QMainWindow;

namespace platform::ui::detail {

class Surface;
class Overlay;

struct ControlImpl {
    int id = 0;
    ControlDesc desc; // children emptied; see `children`
    int parent = 0;   // containing group, tab or sheet; 0 the window
    std::vector<int> children;
    QPointer<QWidget> widget;
    QPointer<QWidget> label;   // a group's caption etc. (unused by most)
    QAction* action = nullptr; // menu items, toolbar buttons
    QMenu* menu = nullptr;     // menus
    MenuDesc menu_desc;
    std::vector<ListRow> rows;
    int tab_index = -1; // tabs: index in their sheet
    bool hidden = false;
    bool disabled = false;
    // The text last read from the edit was refused by its picture: why, and the value the
    // variable kept (a pattern's refused text stays shown until the variable changes).
    bool refused = false;
    std::string refusal;
    Value refused_value;
};

// Dialog units of one font: a horizontal unit is a quarter of its average character width, a
// vertical unit an eighth of its height.
struct DialogBase {
    double x = 6, y = 12; // pixels
    int x_pixels(int units) const;
    int y_pixels(int units) const;
    int x_units(int pixels) const;
    int y_units(int pixels) const;
    QRect pixels(const Rect& r) const;
};
DialogBase dialog_base(const QFont& font);

struct DrawnText {
    int x = 0, y = 0; // dialog units
    QString text;
    QFont font;
    QColor colour;
};

struct Queued {
    Event event;
    bool pull = false; // read the control into its variable when the event is taken
};

class WindowImpl {
public:
    WindowHandle handle = 0;
    runtime::ThreadId owner = 0;
    WindowDesc desc;
    QFont font;
    DialogBase base; // the units of `font`, in which the description places everything

    QPointer<QWidget> top; // the frame's main window, the child's sub-window, the dialog
    QPointer<QMdiSubWindow> sub;
    QPointer<QMainWindow> main;
    QPointer<QMdiArea> mdi;
    QPointer<QMenuBar> menubar;
    QPointer<QToolBar> toolbar;
    QPointer<QStatusBar> status;
    QPointer<Surface> surface;
    QPointer<Overlay> overlay;
    QPointer<QTimer> timer;

    std::map<int, ControlImpl> controls;
    std::vector<int> order; // control numbers in description order, menus and toolbar last
    std::deque<Queued> queue;
    bool timer_pending = false;
    int timer_hundredths = 0;

    std::vector<DrawnText> drawn;
    QPoint mouse{0, 0}; // dialog units
    std::set<KeyCode> alerts;

    bool opened = false;
    bool closed = false;
    bool closing = false;          // our own close: let the toolkit's close event through
    int blocked = 0;               // thread-modal: boxes or newer windows of this thread
    int updating = 0;              // programmatic changes: widgets' signals post nothing
    bool closing_children = false; // a frame waiting for the other threads' windows
    bool announced = false;        // open_window has been queued
    QSize reported_size;           // the client size the last sized event (or the opening) told
    int focus_control = 0;         // the control last reported as selected
    QPointer<QWidget> saved_focus; // the focus while the window is blocked, given back after
    // The window's place and client size when it is neither maximized nor iconized, and
    // whether a child is maximized only because it opened while another one was.
    QRect normal_place;
    QSize normal_client;
    bool normal_pending = false; // a place given while maximized, taken when restored
    bool joined_maximized = false;
    bool placing = false; // a window of its own placed before its decoration was known

    Window::Layout layout;

    // The queue, blocking, visibility and what controls show (window_impl.cpp).
    void post(const Event& e, bool pull = false);
    ControlImpl* control(int id);
    const ControlImpl* control(int id) const;
    void set_blocked(bool on);
    void apply_visibility();
    bool effectively_visible(const ControlImpl& c) const;
    // What a control shows, as the Window API and the test driver read it.
    std::string widget_text(const ControlImpl& c) const;
    double control_value(const ControlImpl& c) const; // check 1/0, tab number, spin, progress,
                                                      // option number, row
    bool control_hidden(const ControlImpl& c) const;  // itself, its group or its tab hidden
    int focused_control() const;                      // the control with the focus; 0 none
    int default_button() const;
    void tick();
    QWidget* dialog_parent() const;

    // Variables and controls (binding.cpp).
    void push(ControlImpl& c); // variable -> widget
    bool pull(ControlImpl& c); // widget -> variable

    // Lists and drop lists (lists.cpp).
    void fill_rows(ControlImpl& c);
    // A list's headers and column widths, measured in its font.
    void fit_columns(ControlImpl& c);

    // Places (placement.cpp).
    // Puts the widget at the control's place; a width or height of 0 takes the natural one.
    void place(ControlImpl& c);
    // Moves a control, and what it holds by as much.
    void move_control(int id, const Rect& at);
    void place_texts_over(int list); // after the list's columns moved
    void apply_layout();             // the controls' places for the client area's size now
    void note_normal_place();
    // Once the decoration is known, a window placed before is pulled onto the screen with it.
    void settle_on_screen();
};

// Every live window, by handle; a Window enters itself when it is made and leaves when it
// goes.
std::map<WindowHandle, WindowImpl*>& registry();
WindowImpl* find_window(WindowHandle handle);
std::vector<WindowImpl*> all_windows();
std::vector<WindowImpl*> windows_of(runtime::ThreadId thread); // oldest first, open only
WindowImpl* frame_window();
// The window and control a widget belongs to (walking up its parents).
WindowImpl* window_of(const QObject* object, int* control = nullptr);
// A maximized child with a blank title leaves the frame its own title: the toolkit would
// keep the one of the child maximized before it.
void keep_frame_title(WindowImpl& child);
// The row highlighted in a list or drop list, from 1; 0 none.
int selected_row(const ControlImpl& c);

QFont map_font(const FontSpec& wanted, const QFont& base);
QColor to_qcolor(Colour c);
Qt::Alignment to_qt(Align a);
// A key code's key without its modifiers, and its modifiers, as the toolkit's key events carry
// them.
int bare_key(KeyCode key);
Qt::KeyboardModifiers modifiers_of(KeyCode key);
// The artwork compiled in under a name the descriptions use ("VCRFIRST.ICO"): its path in
// the first of the folders that has it, empty when none does.
QString resource_file(std::string_view resource, std::initializer_list<const char*> folders);
QIcon load_icon(std::string_view resource);
QPixmap load_picture(std::string_view resource);
QString menu_text(const std::string& text);
QString lines(std::string_view text); // "|" -> newline
void wake_scheduler();                // make the event loop run ready threads soon
bool scheduler_pending();             // a run of ready threads is queued
void raise_window(QWidget* top);      // where the platform can stack windows
// Makes the window the active one: a child window becomes the frame's active child.
void activate_window(WindowImpl& w);
// Activates a top-level window, and keeps it active when the window manager would hand
// the keyboard elsewhere a moment later.
void give_keyboard(QWidget* top);
// The top-level window that was active last (it may have gone since).
QWidget* last_active();
// A window that had the keyboard goes: the window active before it gets the keyboard back.
// Called while `gone` is still on the screen.
void hand_back_keyboard(QWidget* gone);
// The frame's status line: a control's help text, dropped when its window or control goes.
void show_status(const WindowImpl& w, const QString& text);
void drop_status(const WindowImpl* w); // null: whichever control's help is shown

// Message boxes that are showing, oldest first (the test driver reads and answers them).
struct BoxRecord {
    QPointer<QWidget> box;
    runtime::ThreadId owner = 0;
    std::string caption;
    std::string text;
    Icon icon = Icon::none;
    Buttons choices = 0;
    Buttons default_button = 0;
    Buttons answer = 0;
    bool answered = false;
    std::vector<std::string> items; // pop-up menus: their items
    bool is_popup = false;
};
std::vector<BoxRecord*> open_boxes();
extern int beeps_sounded; // for the test driver: a sound leaves nothing else to look at

} // namespace platform::ui::detail

class QPrinter;
namespace platform::ui::detail {
// The help window, when it is showing, and the topic it shows.
QWidget* help_widget();
std::string help_topic_shown();
} // namespace platform::ui::detail

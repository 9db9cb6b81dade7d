#pragma once
// The test driver: drives windows as an operator would, through the toolkit's own mouse and
// keyboard events, on the offscreen platform.
//
//   platform::ui::testing::Driver driver;
//   driver.start([] { my_procedure(); });  // a program thread, as a menu starts one
//   driver.run();                          // until every thread waits for something
//   auto w = driver.window("Scheduler Setup File");
//   w.type(3, "12/24/2026");               // types into control 3 and leaves it
//   w.press(7);                            // clicks a button
//   ASSERT_TRUE(driver.box());             // a message box is showing ...
//   EXPECT_EQ(driver.box()->text, "Posting completed");
//   driver.answer(platform::ui::buttons::ok); // ... answer it
//   driver.screenshot("setup-form");       // $HALVORIN_TEST_OUTPUT/setup-form.png
//
// Every action runs the program threads until they all wait again, so a test reads the
// result right after the action. A click goes to the control's place in its window and a
// key to the window that has the keyboard, so an action a person could not do fails the
// test with the reason: a control hidden, disabled, covered, outside its window or of no
// size, a menu item greyed, a key pressed while the window looked at is not the active one. Timers
// never fire by themselves during run(): tick() delivers one timer event to each window that has a
// timer, so tests need no clock. The driver owns no window: windows belong to the procedures that
// open them. When the driver goes, threads still alive are ended (their waits throw
// ThreadCancelled).

#include "platform/runtime/runtime.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class QObject;

namespace platform::ui::testing {

class Driver;

// A message box, printer dialog or pop-up menu that is showing.
struct BoxInfo {
    std::string caption;
    std::string text; // with "|" already turned into line breaks ("\n")
    Icon icon = Icon::none;
    Buttons buttons = 0;
    Buttons default_button = 0;
    runtime::ThreadId thread = 0; // the thread that waits for the answer
    bool popup = false;           // a pop-up menu: see items, answer with choose()
    std::vector<std::string> items;
    bool file_chooser = false; // a file chooser: answer with answer_file() or Cancel
    std::string folder;        // the folder it shows
    std::string file_name;     // the name it proposes
};

// One open window, found by its title. Control numbers are the window's own.
class WindowProbe {
public:
    WindowProbe(Driver& driver, WindowHandle handle)
        : driver_(&driver)
        , handle_(handle) {}

    WindowHandle handle() const { return handle_; }
    bool is_open() const;
    std::string title() const;
    runtime::ThreadId thread() const;
    bool accepts_input() const; // false while its thread waits for a box or a newer window
    bool is_active() const;     // the frame's active child, or the active top-level window

    // What the controls show.
    int find(std::string_view text) const; // control or menu item number by its text; 0
    std::string text(int control) const;   // entries: the text typed or displayed
    double value(int control) const;       // check 1/0, tab number, spin, progress, option
    bool enabled(int control) const;
    bool hidden(int control) const; // not shown (itself, its group or its tab hidden)
    bool read_only(int control) const;
    std::vector<std::vector<std::string>> rows(int control) const; // cells as shown
    std::vector<std::string> row_icons(int control) const;
    std::vector<std::string> headers(int control) const;
    int selection(int control) const; // row from 1, 0 none
    int focused() const;
    std::string tip(int control) const;
    std::string status_text() const;                     // the frame's status line
    std::vector<std::string> drawn_texts() const;        // texts drawn on the window, in order
    std::vector<std::string> menu_items(int menu) const; // texts of a menu's items as shown

    // What an operator does. Each runs the program threads until they wait again.
    // Click into the control, select its text, type, then leave it with Tab.
    void type(int control, std::string_view text);
    void type_enter(int control, std::string_view text); // ... and press Enter instead
    void focus(int control);          // click it (a button: press and let go off it)
    void press(int control);          // click a button, check box or radio
    void key(KeyCode key);            // a key, while this window is the active one
    void keys(std::string_view text); // typed as keys into the control with the focus
    void menu(int item);              // click the item's menus open and the item
    void menu(std::string_view text);
    void highlight(int item); // the mouse rests on a menu item or toolbar button (a menu stays
                              // open until the next action): its status help shows
    void toolbar(int button);
    void pick(int control, int row); // list: click the row; drop list: open it, click the row
    void double_click(int control, int row);
    void right_click(int control, int row = 0); // a list's row (0: its middle), or the control
    void tab(int sheet, int tab_number);
    void click(int x, int y, bool right = false); // press and release at a window position
    void close();                                 // the close box
    void activate(); // click its title bar: it comes to the front and takes the keyboard

    // A list's scroll bar and the mouse wheel over the list. The bar's verbs throw when it is
    // of no use to a person (hidden, disabled or of no size); the wheel when the list is.
    void wheel(int list, int notches);      // positive: turned towards the person (down)
    void scroll_arrow(int list, bool down); // a click on the bar's arrow
    void scroll_track(int list, bool down); // a click on the track below (above) the thumb
    int drag_thumb(int list, int place);    // the thumb dragged to a place, 0 top to 100;
                                            // returns where the bar took it to be let go
    int thumb(int list) const;              // where the thumb stands, 0 to 100; -1 disabled

private:
    Driver* driver_;
    WindowHandle handle_;
};

class Driver {
public:
    Driver();
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    runtime::ThreadId start(std::function<void()> procedure, std::size_t stack = 0);
    // Runs toolkit events and ready threads until nothing is left to do.
    void run();
    // One timer event to every window that has a timer, then run().
    void tick();

    std::vector<std::string> titles() const; // open windows, oldest first
    bool has_window(std::string_view title) const;
    WindowProbe window(std::string_view title); // the newest open window with this title;
                                                // throws std::runtime_error when none

    std::optional<BoxInfo> box() const; // the newest box showing
    std::vector<BoxInfo> boxes() const; // oldest first
    void answer(Buttons button);        // clicks the button of the newest box, then run()
    void answer(std::string_view caption, Buttons button);
    void answer_file(std::string_view name); // types a name into the file chooser, Enter
    void choose(int item); // clicks an item of the newest pop-up menu (from 1); 0: Escape
    // A key on the keyboard: it goes to an open pop-up menu, else to the active window.
    void key(KeyCode key);

    int beeps() const; // warning sounds so far

    bool help_showing() const;
    std::string help_topic() const;
    std::vector<std::string> help_contents() const; // the help window's contents list, as shown
    void help_choose(std::string_view entry);       // click that entry of the contents list

    // Saves the screen as the operator would see it (the frame, its child windows and every
    // dialog and box above it) to $HALVORIN_TEST_OUTPUT/<name>.png; returns the path.
    std::string screenshot(std::string_view name) const;
};

// While it lives, the windows' own timers do not fire: only Driver::tick() moves timed work
// on, so a report or process never runs to its end inside run() on a slow machine.
class ManualTimers {
public:
    ManualTimers();
    ~ManualTimers();
    ManualTimers(const ManualTimers&) = delete;
    ManualTimers& operator=(const ManualTimers&) = delete;

private:
    std::unique_ptr<QObject> filter_;
};

// ---- What a window shows, for checks of its layout (read only) ----------------------------

// A rectangle in pixels.
struct PixelBox {
    int x = 0, y = 0, width = 0, height = 0;
};

// One control as it shows now.
struct ShownControl {
    int control = 0;
    ControlKind kind = ControlKind::string;
    std::string text; // its caption or the text it shows
    PixelBox box;     // where it stands in the window's client area
    PixelBox inner;   // a frame's room for what it holds: inside its border and caption
    int holder = 0;   // the group, option group, panel or sheet it stands in; 0 the window
    // Texts it shows that its room cannot hold in its font: a fixed text, a button's or a
    // group's caption, a tab's, a column header, a cell of a list.
    std::vector<std::string> cut;
};

// The window's client area (x and y are 0).
PixelBox client_area(const WindowProbe& window);
// The window's outer place on the screen (or in the frame's client area for a child window).
PixelBox outer_area(const WindowProbe& window);
// The frame's client area that holds the child windows, and the screen's available area.
PixelBox frame_client_area();
PixelBox screen_area();
// Whether a person can make the window larger, whether it is maximized now, and whether it
// is a child window inside the frame.
bool resizable(const WindowProbe& window);
bool maximized(const WindowProbe& window);
bool in_frame(const WindowProbe& window);
// The number of tabs a sheet shows.
int tab_count(const WindowProbe& window, int sheet);
// Every control that shows now, in the window's order.
std::vector<ShownControl> shown_controls(const WindowProbe& window);
// A list's column header (from 0), where it stands in the window's client area.
PixelBox column_area(const WindowProbe& window, int list, int column);
// The texts of the newest box that do not fit it: its caption, its message, its buttons.
std::vector<std::string> cut_box_texts(const Driver& driver);

// ---- Sizing a window as a person does with the mouse ---------------------------------------

// Maximizes the window: a click on a child window's maximize button, or what a window
// manager does for a plain window that can be maximized. Then runs the program threads.
void maximize(Driver& driver, const WindowProbe& window);
// Puts a maximized window back to its place and size: a click on a child window's restore
// button in the frame's menu bar, or what a window manager does for a plain window.
void restore(Driver& driver, const WindowProbe& window);
// Drags the lower right corner of a window that can be resized by so many pixels.
void drag_size(Driver& driver, const WindowProbe& window, int dx, int dy);

} // namespace platform::ui::testing

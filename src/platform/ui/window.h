#pragma once
// Windows built from descriptions, owned by the program thread that creates them.
//
// Program code never touches a widget: it opens the window, takes its events one at a time
// with next_event() (which gives up the runtime-wide lock while the queue is empty) and
// reads and sets control properties by control number. Every call must come from the
// thread that created the window, except post() and the free functions marked otherwise.

#include "platform/runtime/runtime.h"
#include "platform/ui/description.h"
#include "platform/ui/event.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QImage;

namespace platform::ui {

namespace detail {
class WindowImpl;
}

// Identifies an open window across threads; 0 names none.
using WindowHandle = std::uint64_t;

// One row of a list or drop list: cell values formatted through the column pictures.
struct ListRow {
    std::vector<Value> cells;
    std::string icon; // resource name; shown in the first column of a list with icons
};

class Window {
public:
    explicit Window(const WindowDesc& description);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    WindowHandle handle() const;
    runtime::ThreadId owner() const;

    // Shows the window and queues its open_window event. Other open windows of this
    // thread are disabled until it closes: a thread works in its newest window.
    void open();
    // Hides and destroys the widgets; next_event() then returns nothing.
    void close();
    bool is_open() const;
    // Open and drawn on the screen; a window manager may take a moment to show a new window.
    bool exposed() const;
    // Queues close_window, as the close box does.
    void request_close();

    // Waits for the next event of this window, giving up the lock meanwhile. An accepted
    // entry's text is read into its variable here, in program code; when its picture cannot
    // read the text the event comes as rejected and the variable keeps its value.
    // Returns nothing once the window is closed.
    std::optional<Event> next_event();
    // Posts an event to this window's queue; callable from any thread.
    void post(const Event& event);
    bool has_pending_events() const;

    // Pushes the variables to the controls (all, or one) and repaints at once.
    void display(int control = 0);
    // Reads one control's text into its variable, as accepting it does, without an event.
    // False (and the variable unchanged) when the picture cannot read the text.
    bool update(int control);
    // Why the control's picture refused the text last read from it, in words for the
    // operator; blank when the text was taken (or the picture has no words for it). Text
    // a pattern refused stays in the control until the variable changes.
    std::string refusal(int control) const;
    std::string picture(int control) const; // the picture the control shows its variable in
    // The control numbers with a variable, in description order.
    std::vector<int> bound_controls() const;

    std::string title() const;
    void set_title(std::string_view title);
    void set_icon(std::string_view resource);

    // Controls by number; menu items by their negative numbers; toolbar items by theirs.
    bool has_control(int control) const;
    ControlKind kind(int control) const;
    int find(std::string_view text) const; // first control or menu item with this text; 0
    std::string text(int control) const;   // what the control shows now
    void set_text(int control, std::string_view text);      // caption of a static control, button,
                                                            // tab, menu item, toolbar prompt
    void set_edit_text(int control, std::string_view text); // an edit's text, no event
    bool enabled(int control) const;
    void enable(int control, bool on = true);
    void disable(int control) { enable(control, false); }
    bool hidden(int control) const;
    void hide(int control, bool on = true);
    void unhide(int control) { hide(control, false); }
    bool read_only(int control) const;
    void set_read_only(int control, bool on);
    void set_colour(int control, std::optional<Colour> text,
                    std::optional<Colour> background = std::nullopt);
    void set_tip(int control, std::string_view tip);
    // A control's place in dialog units. Moving a group, panel, option group, sheet or tab
    // moves the controls inside it by as much.
    Rect position(int control) const;
    void set_position(int control, const Rect& at);
    // The places of the controls for a client area of so many dialog units, holders first.
    using Layout = std::function<std::vector<std::pair<int, Rect>>(int width, int height)>;
    // Lays the controls out by `layout` whenever the client area changes size, at once, also
    // while this window's thread waits in another of its windows. `layout` runs inside the
    // toolkit: it only computes. An empty one stops it.
    void set_layout(Layout layout);
    void set_font(int control, const FontSpec& font);

    // Focus.
    void select(int control); // move the focus to the control (queues selected)
    int focused() const;      // the control with the focus; 0 none
    // Presses a key into the control with the focus (End, Enter ...), as typing would.
    void press_key(KeyCode key);

    // Check boxes, sheets (tab number from 1), spin boxes, progress bars, option groups.
    double value(int control) const;
    void set_value(int control, double value);

    // Lists and drop lists.
    void set_rows(int control, std::vector<ListRow> rows);
    const std::vector<ListRow>& rows(int control) const;
    int selection(int control) const; // row number from 1; 0 none
    void set_selection(int control, int row);
    int visible_rows(int control) const; // rows that fit in the list's height
    // A list's scroll bar: where its thumb stands (0 top to 100 bottom), and whether there is
    // anywhere to scroll. The bar and the wheel come back as scrolled events.
    void set_scroll(int control, int place, bool scrolls);
    void set_column_header(int control, int column, std::string_view header);

    // Plain text drawn on the window at a position (dialog units), kept across repaints
    // until an erase covers its place. Uses the window's font unless one is given.
    void draw_text(int x, int y, std::string_view text, std::optional<FontSpec> font = {});
    // Removes drawn text whose starting point lies in the area.
    void erase(int x, int y, int width, int height);
    // Shows a picture made at run time (a report page) in a region, scrollable when it is
    // larger than the region; an empty image clears it.
    void set_picture(int control, const QImage& picture);
    bool has_picture(int control) const;

    // The position of the last mouse button press or release on the window, dialog units.
    int mouse_x() const;
    int mouse_y() const;

    // Keys that come to this window as alert_key events wherever the focus is.
    void alert(KeyCode key);
    void unalert(KeyCode key = 0); // 0: all

    // A timer event every `hundredths` (0 stops it); at most one is ever waiting.
    void set_timer(int hundredths);
    int timer() const;

    // Geometry in dialog units, as halvorin.ini keeps it: a child window's place in the
    // frame, a window of its own's client area on the screen; the size is the client area's.
    Rect geometry() const;
    // A place that would leave the window off the screen (a child: outside the frame) is
    // pulled back onto it. A maximized child keeps the place for when it is restored.
    void set_geometry(const Rect& at);
    // What the window's settings keep: its place when it is not maximized, and whether it is
    // maximized for itself (a child that opened maximized because another one was is not).
    Rect normal_geometry() const;
    bool keeps_maximized() const;
    bool maximized() const;
    bool iconized() const;
    void maximize();
    void iconize();
    void restore();
    bool resizable() const;

    std::string help_topic() const;

    // Cut, copy and paste on the control with the focus.
    void cut();
    void copy();
    void paste();

    // Shows a pop-up menu at the last mouse position and waits for the choice: the number
    // of the chosen item (from 1), 0 when dismissed. Items follow the menu text rules;
    // "-" is a separator, a leading "~" disables an item.
    int popup(const std::vector<std::string>& items);

    detail::WindowImpl& impl() { return *impl_; }
    const detail::WindowImpl& impl() const { return *impl_; }

private:
    std::unique_ptr<detail::WindowImpl> impl_;
};

// Posts an event to an open window of any thread; false when the window is gone.
bool post(WindowHandle window, const Event& event);
// Posts to the newest open window of a thread; false when it has none.
bool post_to_thread(runtime::ThreadId thread, const Event& event);
// The frame's active child window; 0 when none.
WindowHandle active_child();
runtime::ThreadId owner_of(WindowHandle window);

// The program-wide default icon for windows whose description names none.
void set_default_icon(std::string_view resource);

} // namespace platform::ui

#pragma once
// Events of windows and controls, in the order a person caused them.

#include "platform/ui/keys.h"

#include <cstdint>
#include <string_view>

namespace platform::ui {

enum class EventKind {
    // Control events.
    accepted,      // an entry left after its text changed, or Enter; a button pressed; a
                   // menu item or toolbar button chosen; a check box, spin or drop list changed
    rejected,      // what was typed cannot be read through the control's picture
    selected,      // the control got the focus (a menu: it was opened)
    new_selection, // a list's highlight moved, a sheet's tab changed, an entry's text changed
    double_click,
    mouse_down,
    mouse_up,
    scrolled, // a list's scroll bar or the mouse wheel over it: see `scroll` for key and data
    // Window events.
    open_window,  // the window was opened; the first event of its loop
    close_window, // a close was asked (close box, the standard close, request_close)
    timer,
    alert_key,
    gain_focus, // a child window became the frame's active child
    lose_focus, // a child window stopped being the active child
    moved,
    sized,
    maximized,
    iconized,
    restored,
    // Posted by program code for its own purposes.
    user,
};

std::string_view event_name(EventKind kind);

// What a scrolled event asks for (its key), and how far (its data).
namespace scroll {
inline constexpr KeyCode rows = 1;   // data: rows, positive towards the end (arrows, wheel)
inline constexpr KeyCode pages = 2;  // data: pages, positive towards the end (the track)
inline constexpr KeyCode thumb = 3;  // data: where the thumb was dragged, 0 (top) to 100
inline constexpr KeyCode top = 4;    // the scroll bar's own "Top"
inline constexpr KeyCode bottom = 5; // and "Bottom"
} // namespace scroll

struct Event {
    EventKind kind = EventKind::user;
    int control = 0;       // 0 for window events
    KeyCode key = 0;       // alert_key: the key that was pressed
    std::int64_t data = 0; // user events: anything the poster wants to pass
};

} // namespace platform::ui

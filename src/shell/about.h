#pragma once
// The About windows: `aboutproc` (the frame's Help menu) and `adminabout` (the
// administrative menu). The two windows are the same; each keeps its geometry in the
// settings section named after it, opens no file and ends with "Close" or its close box.

#include "platform/ui/description.h"

namespace halvorin::shell {

// Control numbers of the window, in description order.
namespace about_controls {
inline constexpr int text_panel = 1;
inline constexpr int name_line = 2;
inline constexpr int version_line = 3;
inline constexpr int contact_line = 4;
inline constexpr int maker_line = 5;
inline constexpr int rights_line_1 = 6;
inline constexpr int rights_line_2 = 7;
inline constexpr int close_button = 8;
} // namespace about_controls

inline constexpr const char* about_title = "About Halvorin";

// The window: title, size, icon, font and controls.
platform::ui::WindowDesc about_description();

// Run the window on the calling thread until it closes; leave PendingResponse set.
void aboutproc();
void adminabout();

// Registers "aboutproc" and "adminabout".
void register_about_windows();

} // namespace halvorin::shell

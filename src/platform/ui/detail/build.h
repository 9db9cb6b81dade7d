#pragma once
// Building a window's widgets from its description (build.cpp).

#include "platform/ui/description.h"

namespace platform::ui::detail {

class WindowImpl;

// Makes the window's widgets, controls, menus and toolbar; `w` has its handle, owner, font
// and units already.
void build_window(WindowImpl& w, const WindowDesc& description);

} // namespace platform::ui::detail

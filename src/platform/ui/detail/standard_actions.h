#pragma once
// What the standard menu items do (standard_actions.cpp).

#include "platform/ui/description.h"

class QMdiArea;
class QMenu;

namespace platform::ui::detail {

class WindowImpl;

// The frame's Window menu: its entries for the open child windows, renewed as it opens.
void fill_window_list(QMenu* menu);
void arrange_icons(QMdiArea* area);
void run_standard_action(WindowImpl& w, StandardAction action);

} // namespace platform::ui::detail

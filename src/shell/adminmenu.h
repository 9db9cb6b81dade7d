#pragma once
// `AdminMenu`: the administrators' window. It has no controls, only a menu bar whose items
// start the set-up browses, the full-access slot browse, reports, the delete-all and
// key-rebuild functions, the import and the export, each on a new thread of its own by name
// through the procedure registry (shell/procedures.h). The menu keeps no record of what it
// started: choosing an item again starts another instance, and closing the menu leaves them
// all open. Unlike other windows it keeps no geometry in the settings file and opens no file.

#include "platform/ui/description.h"

#include <cstddef>

namespace halvorin::shell {

// The stack every procedure started from the menu asks for.
inline constexpr std::size_t admin_menu_stack = 25000;

// The window: title, size, icon, wallpaper, help topic and menus.
platform::ui::WindowDesc admin_menu_description();

// Runs the menu on the calling thread until it is closed. Leaves PendingResponse set.
void AdminMenu();

// Registers "AdminMenu", which the administrative gate runs by name.
void register_admin_menu();

} // namespace halvorin::shell

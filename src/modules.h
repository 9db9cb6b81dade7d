#pragma once
// Every module's procedures, registered by name before the main program runs: menus and
// gates start them by name, so the shell needs no header of the modules it starts.

namespace halvorin {

void register_modules();

} // namespace halvorin

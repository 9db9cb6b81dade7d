#pragma once
// The program's entry into the toolkit, and the conversions every window shares.

#include "platform/ui/description.h"

#include <functional>

namespace platform::ui {

// Creates the application, starts `main_procedure` on a program thread, runs the event loop
// until that procedure has returned and every other thread has ended, and returns 0.
int run_application(int argc, char** argv, std::function<void()> main_procedure);

// Makes sure an application object exists and the runtime's hooks are installed (the test
// driver and run_application call this).
void ensure_application();

// Dialog units: a horizontal unit is a quarter of the default font's average character
// width, a vertical unit an eighth of its height. One conversion for every window.
int units_to_pixels_x(int units);
int units_to_pixels_y(int units);
int pixels_to_units_x(int pixels);
int pixels_to_units_y(int pixels);

} // namespace platform::ui

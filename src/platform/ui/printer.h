#pragma once
// The printer every report prints on; the printer set-up dialog changes it.

#include <QPrinter>

namespace platform::ui {

QPrinter& shared_printer();

} // namespace platform::ui

#pragma once
// Report fields through the format layer's pictures.

#include "platform/report/layout.h"

namespace platform::report {

// Formats text values with Picture::format_text and numbers with Picture::format; each
// picture is parsed once. A string that is no picture shows the value as it is.
Formatter picture_formatter();

} // namespace platform::report

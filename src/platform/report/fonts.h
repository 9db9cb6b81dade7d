#pragma once
// The report fonts on this system and the measures the engine lays text out with.
//
// Arial is printed in Liberation Sans, Times New Roman in Liberation Serif, Courier in
// Liberation Mono: same metrics, so texts fit where the layouts place them. Measuring needs
// a QGuiApplication (offscreen is enough); without one an estimate from the size is used.

#include "platform/report/layout.h"

#include <QFont>
#include <string>
#include <string_view>
#include <vector>

namespace platform::report {

// The installed family that prints a layout's family.
QString font_family(std::string_view family);

// A QFont for a painter that draws in thousandths of an inch (its pixel size is in them).
QFont qt_font(const Font& font);

// Height of one text line of `font`, in thousandths of an inch.
int line_spacing(const Font& font);

// Width of `text` in `font`, in thousandths of an inch.
int text_width(const Font& font, std::string_view text);

// The lines of `text` word-wrapped to `width` that fit in `height` (all lines when height
// is 0 or less; no wrapping when width is 0 or less). A word wider than the box is broken.
std::vector<std::string> fit_lines(std::string_view text, const Font& font, int width, int height);

} // namespace platform::report

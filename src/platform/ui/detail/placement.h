#pragma once
// Where windows stand on the screen and in the frame (placement.cpp). The places of controls
// are WindowImpl's: place(), move_control(), apply_layout().

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace platform::ui::detail {

// Above zero while the layer itself maximizes and restores children to hand the frame's
// maximized mode from one to another: those changes are not the windows' own.
extern int arranging;
// `place` (a window's client rect on the screen) moved so that the window with its
// decoration lies on the screen, as far as it fits.
QRect on_screen(QRect place, const QWidget* window);
// `r` moved into `area` as far as it fits, its top left corner first.
QRect pulled_into(QRect r, const QRect& area);
// The room a text takes in a font: its widest line, and the font's height for each line.
QSize text_size(const QFont& font, const QString& text);

} // namespace platform::ui::detail

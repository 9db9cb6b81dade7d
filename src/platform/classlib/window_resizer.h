#pragma once
// Lays a resizable window's controls out again when the window changes size, and keeps the
// window from becoming smaller than its designed size.
//
// The layout follows the designed positions: every control keeps its place relative to the
// window's size (positions scale), and the controls that show more when larger (lists,
// text boxes, sheets, groups, panels, boxes) grow with the window. Only the controls at the
// top level of the description move; the controls inside a group or sheet stay in it.

#include "platform/classlib/window_controller.h"

#include <map>

namespace platform::classlib {

class WindowResizer : public WindowCompanion {
public:
    explicit WindowResizer(const ui::WindowDesc& description);

    // The controls' rectangles for a window of this size (dialog units).
    std::map<int, ui::Rect> layout(int width, int height) const;
    // The window's designed size: the smallest it may get.
    int min_width() const { return width_; }
    int min_height() const { return height_; }

    void after_geometry(WindowController& controller) override;
    Level take_event(WindowController& controller, const ui::Event& event) override;

private:
    struct Item {
        ui::Rect at;
        bool grows = false;
    };
    void resize(WindowController& controller);

    int width_ = 0;
    int height_ = 0;
    std::map<int, Item> items_;
};

} // namespace platform::classlib

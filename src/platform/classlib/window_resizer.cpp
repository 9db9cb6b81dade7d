/*
 * Keeps a designed rectangle and a grow flag for each top-level control and works out from them
 * where the control belongs at a given window size. The constructor records them once, layout
 * calculates from them, and resize applies the result to an open window; after_geometry and the
 * size events both end there. Because layout starts from the designed rectangles and not the
 * current ones, rounding does not add up over many resizes.
 */
#include "platform/classlib/window_resizer.h"

#include <algorithm>

namespace platform::classlib {
namespace {

bool grows(ui::ControlKind kind) {
    switch (kind) {
    case ui::ControlKind::list:
    case ui::ControlKind::text:
    case ui::ControlKind::sheet:
    case ui::ControlKind::group:
    case ui::ControlKind::panel:
    case ui::ControlKind::box:
        return true;
    default:
        return false;
    }
}

// Numbers controls as the window does: one number each, depth first, unless given.
void count(const ui::ControlDesc& c, int& next) {
    ++next;
    for (const ui::ControlDesc& child : c.children) {
        count(child, next);
    }
}

// Rounds to the nearest unit by adding half the divisor: 10 at width 250, designed 200, gives
// (2500 + 100) / 200 = 13. A designed size of zero leaves the value alone.
int scale(int value, int now, int designed) {
    return designed > 0 ? (value * now + designed / 2) / designed : value;
}

} // namespace

WindowResizer::WindowResizer(const ui::WindowDesc& description)
    : width_(std::max(description.at.width, description.min_width))
    , height_(std::max(description.at.height, description.min_height)) {
    int next = 0;
    for (const ui::ControlDesc& c : description.controls) {
        // count also walks the nested children, so the next unnumbered control comes after their
        // numbers: a group with two children takes 1 and the control after it 4.
        int id = c.id != 0 ? c.id : next + 1;
        items_[id] = Item{c.at, grows(c.kind)};
        count(c, next);
    }
}

std::map<int, ui::Rect> WindowResizer::layout(int width, int height) const {
    width = std::max(width, width_);
    height = std::max(height, height_);
    std::map<int, ui::Rect> out;
    for (const auto& [id, item] : items_) {
        ui::Rect r = item.at;
        if (item.grows) {
            // Keep the margins to the right and bottom edges; the control takes the rest.
            r.width = std::max(item.at.width, width - (width_ - item.at.width));
            r.height = std::max(item.at.height, height - (height_ - item.at.height));
        } else {
            r.x = scale(item.at.x, width, width_);
            r.y = scale(item.at.y, height, height_);
        }
        out[id] = r;
    }
    return out;
}

void WindowResizer::after_geometry(WindowController& controller) {
    resize(controller);
}

Level WindowResizer::take_event(WindowController& controller, const ui::Event& event) {
    switch (event.kind) {
    case ui::EventKind::sized:
    case ui::EventKind::maximized:
    case ui::EventKind::restored:
        resize(controller);
        break;
    default:
        break;
    }
    return Level::benign;
}

void WindowResizer::resize(WindowController& controller) {
    ui::Window& w = controller.window();
    if (!w.is_open() || w.iconized()) {
        return;
    }
    ui::Rect g = w.geometry();
    if (!w.maximized() && w.resizable() && (g.width < width_ || g.height < height_)) {
        w.set_geometry({g.x, g.y, std::max(g.width, width_), std::max(g.height, height_)});
        // Read back, so the layout follows the size the window really took.
        g = w.geometry();
    }
    for (const auto& [id, at] : layout(g.width, g.height)) {
        if (w.has_control(id) &&
            !(w.position(id).x == at.x && w.position(id).y == at.y &&
              w.position(id).width == at.width && w.position(id).height == at.height)) {
            w.set_position(id, at);
        }
    }
}

} // namespace platform::classlib

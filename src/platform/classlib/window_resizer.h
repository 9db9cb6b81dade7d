#pragma once
// Lays a resizable window's controls out again when the window changes size, and keeps the
// window from becoming smaller than its designed size.
//
// The controls that show more when larger (lists, text boxes, pictures, sheets, and the
// groups and panels that hold one) grow with the window. Every other control keeps its place
// relative to the edge it belongs to: right of or below a growing control it moves with that
// control's far edge; before it, it stays; under or over it, it keeps to its nearer edge;
// elsewhere on the window it keeps to the window's nearer edge, and inside a sheet or group
// it stays; always together with the controls of its row or column that stand close to it.
// So no two controls that were apart at the designed size ever overlap when the window grows.

#include "platform/classlib/window_controller.h"

#include <map>
#include <utility>
#include <vector>

namespace platform::classlib {

class WindowResizer : public WindowCompanion {
public:
    explicit WindowResizer(const ui::WindowDesc& description);

    // The controls' rectangles for a window of this size (dialog units).
    std::map<int, ui::Rect> layout(int width, int height) const;
    // The window's designed size: the smallest it may get.
    int min_width() const { return width_; }
    int min_height() const { return height_; }

    // Lays the window's controls out for its size now and at every change of size after;
    // `keep_size` first makes a window smaller than its designed size that large. Windows
    // without a controller call this themselves.
    void lay_out(ui::Window& window, bool keep_size = true) const;

    void after_geometry(WindowController& controller) override;
    Level take_event(WindowController& controller, const ui::Event& event) override;
    void teardown(WindowController& controller) override;

private:
    // How a control follows the growth of what holds it, along one axis.
    struct Follow {
        bool moves = false; // by the whole growth
        bool grows = false; // by the whole growth
    };
    struct Item {
        int id = 0;
        ui::ControlKind kind = ui::ControlKind::string;
        ui::Rect at;
        int holder = -1;   // the item whose growth this one shares; -1 the window
        int siblings = -1; // the items laid out together: same holder, same tab
        bool shows_more = false;
        Follow x, y;
    };
    void add(const ui::ControlDesc& c, int holder, int siblings, int& next);
    bool mark_growers(int index);
    void decide(int siblings);
    void separate(int siblings);
    std::vector<ui::Rect> rects(int width, int height) const;
    std::vector<std::pair<int, ui::Rect>> places(int width, int height) const;

    int width_ = 0;
    int height_ = 0;
    std::vector<Item> items_; // in description order: holders before what they hold
};

} // namespace platform::classlib

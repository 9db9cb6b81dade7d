/*
 * Carries toolbar presses from the frame to the active child window, and button hints from the
 * child back to the frame. A press passes take_accepted twice: the frame's router posts it to the
 * child's thread, and the child's router gives it to active_target. For hints, publish stores the
 * child's in the shared registry and posts an event, on which the frame's take_event has
 * apply_hints set the tooltips. A router must be attached, as a frame's or as a child's, before it
 * does either.
 */
#include "platform/classlib/toolbar_router.h"

#include "platform/classlib/window_controller.h"

#include <algorithm>

namespace platform::classlib {
namespace {

// The frame and the hints each child window published, by window. Touched only by program
// threads, one at a time.
struct Registry {
    // 0 while no frame is attached; hints are still stored then, but no event is posted.
    ui::WindowHandle frame = 0;
    std::map<ui::WindowHandle, std::map<int, std::string>> hints;
};

Registry& registry() {
    static Registry r;
    return r;
}

void tell_frame() {
    if (ui::WindowHandle f = registry().frame) {
        ui::post(f, ui::Event{ui::EventKind::user, toolbar_button::hints_event});
    }
}

} // namespace

ToolbarRouter::~ToolbarRouter() {
    detach();
}

void ToolbarRouter::attach(ui::Window& window) {
    detach();
    window_ = &window;
    frame_ = false;
}

void ToolbarRouter::attach_frame(ui::Window& frame, const ui::ToolbarDesc& buttons) {
    detach();
    window_ = &frame;
    frame_ = true;
    defaults_.clear();
    for (const ui::ToolButtonDesc& b : buttons.buttons) {
        defaults_[b.id] = b.tip;
    }
    // Starting equal to defaults_, shown_ lets apply_hints call set_tip only where a tooltip
    // differs.
    shown_ = defaults_;
    registry().frame = frame.handle();
}

void ToolbarRouter::detach() {
    if (window_ == nullptr) {
        return;
    }
    Registry& r = registry();
    if (frame_) {
        // Another frame may have attached since; its handle must stay.
        if (r.frame == window_->handle()) {
            r.frame = 0;
        }
    } else if (r.hints.erase(window_->handle()) != 0) {
        // erase returns 0 for a window that never published, and the frame then has nothing to
        // redo.
        tell_frame();
    }
    window_ = nullptr;
}

void ToolbarRouter::add_target(ToolbarTarget& target) {
    // The pointer is kept, so a target must be removed before it is destroyed. Order matters: the
    // first added is the fallback of active_target.
    if (std::find(targets_.begin(), targets_.end(), &target) == targets_.end()) {
        targets_.push_back(&target);
    }
    // A window not yet open publishes later, when it gains the focus.
    if (window_ != nullptr && window_->is_open()) {
        publish();
    }
}

void ToolbarRouter::remove_target(ToolbarTarget& target) {
    targets_.erase(std::remove(targets_.begin(), targets_.end(), &target), targets_.end());
    if (window_ != nullptr && window_->is_open()) {
        publish();
    }
}

ToolbarTarget* ToolbarRouter::active_target() const {
    if (targets_.empty()) {
        return nullptr;
    }
    const int focused = window_ != nullptr ? window_->focused() : 0;
    for (ToolbarTarget* t : targets_) {
        if (t->claims(focused)) {
            return t;
        }
    }
    return targets_.front();
}

Level ToolbarRouter::take_accepted(int control) {
    if (!toolbar_button::is_button(control) || window_ == nullptr) {
        return Level::benign;
    }
    if (frame_) {
        // The child's own router acts on it, on the child's thread.
        if (ui::WindowHandle active = ui::active_child()) {
            ui::post_to_thread(ui::owner_of(active), ui::Event{ui::EventKind::accepted, control});
        }
        // Also reached with no active child: the press is dropped but counts as handled.
        return Level::notice;
    }
    if (ToolbarTarget* t = active_target(); t != nullptr && t->offers(control)) {
        // The action's own level is not passed on; the press counts as handled whatever it did.
        t->take_action(control);
    }
    return Level::notice;
}

void ToolbarRouter::take_event(const ui::Event& event) {
    if (window_ == nullptr) {
        return;
    }
    if (frame_) {
        if (event.kind == ui::EventKind::user && event.control == toolbar_button::hints_event) {
            apply_hints();
        }
        return;
    }
    if (event.kind == ui::EventKind::gain_focus) {
        publish();
    }
}

void ToolbarRouter::publish() {
    if (window_ == nullptr || frame_) {
        return;
    }
    std::map<int, std::string> hints;
    if (ToolbarTarget* t = active_target()) {
        for (int b = toolbar_button::first; b <= toolbar_button::last; ++b) {
            if (t->offers(b)) {
                // A blank hint is left out, so the frame's own tip shows for that button.
                if (std::string h = t->hint(b); !h.empty()) {
                    hints[b] = std::move(h);
                }
            }
        }
    }
    // Stored even when empty, which clears the hints of an earlier target.
    registry().hints[window_->handle()] = std::move(hints);
    tell_frame();
}

void ToolbarRouter::apply_hints() {
    const Registry& r = registry();
    const std::map<int, std::string>* hints = nullptr;
    // When the active child has no entry, hints stays null and the loop puts the frame's own tips
    // back.
    if (auto it = r.hints.find(ui::active_child()); it != r.hints.end()) {
        hints = &it->second;
    }
    // Walking the frame's own buttons means a hint for one it lacks is ignored.
    for (const auto& [button, own] : defaults_) {
        std::string tip = own;
        if (hints != nullptr) {
            if (auto h = hints->find(button); h != hints->end()) {
                tip = h->second;
            }
        }
        if (shown_[button] != tip) {
            window_->set_tip(button, tip);
            shown_[button] = tip;
        }
    }
}

std::string ToolbarRouter::tip(int button) const {
    auto it = shown_.find(button);
    return it != shown_.end() ? it->second : std::string();
}

// --- FormToolbarTarget ---------------------------------------------------------------------

FormToolbarTarget::FormToolbarTarget(WindowController& form, int help_button, bool offer_insert)
    : form_(form)
    , help_button_(help_button)
    , offer_insert_(offer_insert) {}

bool FormToolbarTarget::offers(int button) const {
    switch (button) {
    case toolbar_button::bottom:
    case toolbar_button::top:
    case toolbar_button::page_down:
    case toolbar_button::page_up:
    case toolbar_button::down:
    case toolbar_button::up:
        return true;
    case toolbar_button::insert:
        return offer_insert_;
    case toolbar_button::history:
        return form_.has_history();
    case toolbar_button::help:
        return help_button_ != 0;
    // change, erase, select and locate come here: a form does not offer them.
    default:
        return false;
    }
}

std::string FormToolbarTarget::hint(int button) const {
    switch (button) {
    case toolbar_button::down:
        return "Save changes and go to next record";
    case toolbar_button::up:
        return "Save changes and go to previous record";
    case toolbar_button::top:
        return "Save changes and go to first record";
    case toolbar_button::bottom:
        return "Save changes and go to last record";
    case toolbar_button::page_down:
        return "Save changes and page down to record";
    case toolbar_button::page_up:
        return "Save changes and page up to record";
    case toolbar_button::insert:
        return "Save this record and add a new one";
    // history and help keep the frame's own tip.
    default:
        return {};
    }
}

Level FormToolbarTarget::take_action(int button) {
    if (!offers(button)) {
        return Level::benign;
    }
    switch (button) {
    case toolbar_button::history:
        return form_.recall_field(form_.window().focused());
    case toolbar_button::help:
        // Posted, not handled here, so the form takes it from its event queue like a press of the
        // button itself.
        form_.window().post(ui::Event{ui::EventKind::accepted, help_button_});
        return Level::notice;
    default:
        // offers has let only the navigation buttons and insert through to here.
        return form_.complete_from_toolbar(button);
    }
}

} // namespace platform::classlib

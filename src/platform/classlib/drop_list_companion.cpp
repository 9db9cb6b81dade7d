#include "platform/classlib/drop_list_companion.h"

namespace platform::classlib {

DropListCompanion::DropListCompanion(DropList& list, int add_form)
    : list_(list)
    , add_form_(add_form) {}

Level DropListCompanion::setup(WindowController& controller) {
    controller_ = &controller;
    if (auto* combo = dynamic_cast<DropCombo*>(&list_)) {
        combo->set_add_form(add_form_ != 0 ? this : nullptr, add_form_);
        // The lambda holds the controller by reference, so teardown has to clear it before the
        // controller goes away.
        combo->set_completing([&controller] { return controller.in_completion_pass(); });
    }
    return Level::benign;
}

void DropListCompanion::after_open(WindowController&) {
    list_.load();
}

Level DropListCompanion::take_event(WindowController& controller, const ui::Event& event) {
    // Back in the window, or into the list: it shows what the file holds now.
    if ((event.kind == ui::EventKind::gain_focus ||
         (event.kind == ui::EventKind::selected && event.control == list_.control())) &&
        !controller.in_completion_pass()) {
        list_.reload_if_changed();
    }
    return list_.take_event(event) == 5 ? Level::notice : Level::benign;
}

void DropListCompanion::refresh(WindowController&) {
    list_.load();
}

void DropListCompanion::teardown(WindowController&) {
    if (auto* combo = dynamic_cast<DropCombo*>(&list_)) {
        combo->set_add_form(nullptr, 0);
        combo->set_completing({});
    }
    controller_ = nullptr;
}

int DropListCompanion::call_form(int number, int request) {
    if (controller_ == nullptr) {
        return responses::none;
    }
    keep_record_for_next_insert();
    return ControllerFormHost::call_form(number, request);
}

} // namespace platform::classlib

#pragma once
// Lets the browse pieces (ListBrowser, DropCombo) reach a window controller through their
// FormHost: form calls and closing with a response go to the controller.

#include "platform/classlib/list_browser_host.h"
#include "platform/classlib/window_controller.h"

#include <cstdint>

namespace platform::classlib {

class ControllerFormHost final : public FormHost {
public:
    explicit ControllerFormHost(WindowController& controller)
        : controller_(controller) {}
    int call_form(int number, int form_request) override {
        return controller_.call_form(number, static_cast<std::uint8_t>(form_request));
    }
    void close_with(int close_response) override {
        controller_.close_with(static_cast<std::uint8_t>(close_response));
    }

private:
    WindowController& controller_;
};

} // namespace platform::classlib

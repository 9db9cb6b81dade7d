/*
 * Passes a list's form calls and close requests on to the window controller; while controller_ is
 * null, they answer none or do nothing.
 */
#include "platform/classlib/controller_form_host.h"

namespace platform::classlib {

int ControllerFormHost::call_form(int number, int request) {
    return controller_ ? controller_->call_form(number, static_cast<std::uint8_t>(request))
                       : responses::none;
}

void ControllerFormHost::close_with(int response) {
    if (controller_) {
        controller_->close_with(static_cast<std::uint8_t>(response));
    }
}

} // namespace platform::classlib

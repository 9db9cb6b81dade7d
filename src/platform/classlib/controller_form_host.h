#pragma once
// The forms of a list set up in a window: run through its window controller, while the
// companion that plugs the list in is set up (controller_ set in setup, cleared in teardown).

#include "platform/classlib/list_browser_host.h"
#include "platform/classlib/window_controller.h"

namespace platform::classlib {

class ControllerFormHost : public FormHost {
public:
    int call_form(int number, int request) override;
    void close_with(int response) override;

protected:
    WindowController* controller_ = nullptr;
};

} // namespace platform::classlib

#pragma once
// Plugs a ListBrowser into its window controller: the browse gets the events after the
// controller, runs its forms through the controller's call_form with the controller's
// record-navigation request, and is the list's toolbar target.

#include "platform/classlib/controller_form_host.h"
#include "platform/classlib/list_browser.h"
#include "platform/classlib/toolbar_router.h"
#include "platform/classlib/window_controller.h"

namespace platform::classlib {

class ListBrowserCompanion : public WindowCompanion,
                             public ControllerFormHost,
                             public ToolbarTarget {
public:
    // `help_button`: the window's help button, pressed by the toolbar's help; 0 shows the
    // window's help topic.
    explicit ListBrowserCompanion(ListBrowser& browser, int help_button = 0);

    // WindowCompanion
    Level setup(WindowController& controller) override;
    void after_open(WindowController& controller) override;
    Level take_event(WindowController& controller, const ui::Event& event) override;
    void refresh(WindowController& controller) override;
    void teardown(WindowController& controller) override;

    // ToolbarTarget
    bool offers(int button) const override;
    Level take_action(int button) override;
    bool claims(int control) const override;

    ListBrowser& browser() { return browser_; }

private:
    ListBrowser& browser_;
    int help_button_;
};

} // namespace platform::classlib

#pragma once
// Plugs a DropList or DropCombo into its window controller: filled when the window opens
// and on every refresh, read again when the window or the list gets the focus after its file
// changed, events after the controller's, a combo's add form run through the
// controller's call_form with the typed text kept in the fresh record, and nothing done by
// a combo while the controller's completion pass runs.

#include "platform/classlib/controller_form_host.h"
#include "platform/classlib/drop_list.h"
#include "platform/classlib/window_controller.h"

namespace platform::classlib {

class DropListCompanion : public WindowCompanion, public ControllerFormHost {
public:
    // `add_form`: the form number a combo's add action calls (0: no adding).
    explicit DropListCompanion(DropList& list, int add_form = 0);

    Level setup(WindowController& controller) override;
    void after_open(WindowController& controller) override;
    Level take_event(WindowController& controller, const ui::Event& event) override;
    void refresh(WindowController& controller) override;
    void teardown(WindowController& controller) override;

    // The form keeps the record the combo primed with the typed text.
    int call_form(int number, int request) override;

private:
    DropList& list_;
    int add_form_;
};

} // namespace platform::classlib

#pragma once
// What the maintenance forms share: one primary file written on OK,
// every bound control with history (Ctrl+'), "Cancel" closing cancelled, a help button, a
// resizer, and a title set by the request when the event loop starts. The browses take their
// window's frame from here too.

#include "platform/classlib/window_controller.h"
#include "platform/classlib/window_resizer.h"
#include "platform/ui/description.h"
#include "platform/ui/window.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace halvorin::maintenance {

// A maintenance window: a resizable child in the program's font that cannot be made smaller
// than it opens.
platform::ui::WindowDesc child_window(std::string title, std::string help_topic, int width,
                                      int height);

// Titles by request: `adding` for an insert, `changing` for a change, the description's for
// any other.
std::function<std::string(std::uint8_t request)> request_titles(std::string adding,
                                                                std::string changing);

struct FormButtons {
    int first_field = 0; // the control with the focus when the window opens
    int ok = 0;
    int cancel = 0;
    int help = 0;
};

class RecordForm : public platform::classlib::WindowController {
public:
    // `title` gives the window's title for a request; blank keeps the description's.
    RecordForm(platform::ui::Window& window, platform::classlib::WindowResizer& resizer,
               std::string procedure, platform::classlib::FileRelations& file, FormButtons buttons,
               std::function<std::string(std::uint8_t request)> title);

    platform::classlib::Level setup() override;
    platform::classlib::Level on_window_event(const platform::ui::Event& event) override;
    platform::classlib::Level on_accepted(int control) override;

    // Runs the form on the calling thread, the toolbar's help pressing its help button.
    static void run_form(RecordForm& form);

private:
    platform::classlib::FileRelations& file_;
    platform::classlib::WindowResizer& resizer_;
    FormButtons buttons_;
    std::function<std::string(std::uint8_t)> title_;
};

// Opens `description` and runs a `Form` made with (window, resizer, more...) in it.
template <class Form = RecordForm, class... More>
void run_record_form(const platform::ui::WindowDesc& description, More&&... more) {
    platform::ui::Window window(description);
    platform::classlib::WindowResizer resizer(description);
    Form form(window, resizer, std::forward<More>(more)...);
    RecordForm::run_form(form);
}

} // namespace halvorin::maintenance

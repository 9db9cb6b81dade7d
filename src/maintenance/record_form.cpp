/*
 * Holds the window frame and the controller that the maintenance forms share. setup registers the
 * file, history, buttons and resizer before the base setup runs; the opening event then sets the
 * title, and run_form adds the toolbar for the length of the run.
 */
#include "maintenance/record_form.h"

#include "platform/classlib/toolbar_router.h"
#include "platform/ui/dialogs.h"

#include <utility>

namespace halvorin::maintenance {

namespace cl = platform::classlib;
namespace ui = platform::ui;
using cl::Level;

ui::WindowDesc child_window(std::string title, std::string help_topic, int width, int height) {
    ui::WindowDesc d;
    d.title = std::move(title);
    d.kind = ui::WindowKind::child;
    d.at = {0, 0, width, height};
    d.font = ui::font("MS Sans Serif", 8);
    d.help_topic = std::move(help_topic);
    d.resizable = true;
    // The opening size is also the smallest: a 364 by 195 window can only grow.
    d.min_width = width;
    d.min_height = height;
    return d;
}

std::function<std::string(std::uint8_t)> request_titles(std::string adding, std::string changing) {
    // The closure owns both strings, so it can outlive the call that made it.
    return [adding = std::move(adding), changing = std::move(changing)](std::uint8_t request) {
        switch (request) {
        case cl::requests::insert:
            return adding;
        case cl::requests::change:
            return changing;
        default:
            return std::string();
        }
    };
}

RecordForm::RecordForm(ui::Window& window, cl::WindowResizer& resizer, std::string procedure,
                       cl::FileRelations& file, FormButtons buttons,
                       std::function<std::string(std::uint8_t)> title)
    : WindowController(window, std::move(procedure))
    , file_(file)
    , resizer_(resizer)
    , buttons_(buttons)
    , title_(std::move(title)) {}

Level RecordForm::setup() {
    first_field = buttons_.first_field;
    add_update_file(file_.access());
    history_key = ui::keys::ctrl + ui::keys::apostrophe;
    add_history_fields();
    add_close_button(buttons_.cancel, cl::responses::cancelled);
    set_primary(file_, buttons_.ok);
    add_companion(resizer_);
    return WindowController::setup();
}

Level RecordForm::on_window_event(const ui::Event& event) {
    // An empty title function is skipped, since calling one would throw.
    if (event.kind == ui::EventKind::open_window && title_) {
        if (std::string t = title_(request); !t.empty()) {
            window().set_title(t);
        }
    }
    return WindowController::on_window_event(event);
}

Level RecordForm::on_accepted(int control) {
    Level level = WindowController::on_accepted(control);
    // An unset help button is 0 and must not match control 0. The base class has already handled
    // the press by now.
    if (control != 0 && control == buttons_.help) {
        ui::show_help(window().help_topic());
        return Level::notice;
    }
    return level;
}

void RecordForm::run_form(RecordForm& form) {
    // The form's toolbar is given this local, so it is made before the run and lasts until the run
    // ends.
    cl::FormToolbarTarget toolbar(form, form.buttons_.help);
    form.toolbar().add_target(toolbar);
    form.run();
}

} // namespace halvorin::maintenance

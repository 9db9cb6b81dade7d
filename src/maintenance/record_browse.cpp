/*
 * Hands a browse window's file, close button, list companion and resizer to the window controller
 * before the controller's own setup runs.
 */
#include "maintenance/record_browse.h"

namespace halvorin::maintenance {

namespace cl = platform::classlib;

RecordBrowse::RecordBrowse(platform::ui::Window& window, std::string procedure,
                           cl::FileRelations& file, cl::BrowseParts<>& parts, Controls controls)
    : WindowController(window, std::move(procedure))
    , file_(file)
    , parts_(parts)
    , controls_(controls) {}

cl::Level RecordBrowse::setup() {
    // These calls come before the base setup, which then starts with all of them in place.
    first_field = controls_.first_field;
    add_close_button(controls_.close_button, cl::responses::cancelled);
    use_file(file_);
    add_companion(parts_.companion);
    add_companion(parts_.resizer);
    return WindowController::setup();
}

} // namespace halvorin::maintenance

#include "shell/main_frame.h"

#include "data/files.h"
#include "platform/ui/window.h"
#include "shell/globals.h"

namespace halvorin::shell {

namespace {

platform::ui::WindowDesc frame_description() {
    platform::ui::WindowDesc d;
    d.title = "Halvorin";
    d.kind = platform::ui::WindowKind::frame;
    d.icon = "Clkcal.ico";
    d.font = platform::ui::font("Times New Roman", 8);
    d.background = "hvlogo2.bmp";
    d.resizable = true;
    d.maximize_box = true;
    return d;
}

} // namespace

void Main() {
    AppErrors.push_procedure("Main");
    PendingRequest() = 0;
    PendingResponse() = 0;

    // The frame's thread keeps these two open until it closes.
    bool files_opened = false;
    if (data::DatesRelations->open(0) == platform::classlib::Level::benign &&
        data::OperatorsRelations->open(0) == platform::classlib::Level::benign)
        files_opened = true;

    if (files_opened) {
        platform::ui::Window window(frame_description());
        window.open();
        platform::ui::set_default_icon("Clkcal.ico");
        while (auto event = window.next_event()) {
            if (event->kind == platform::ui::EventKind::close_window) {
                window.close();
                break;
            }
        }
    }

    if (files_opened) {
        data::DatesRelations->close();
        data::OperatorsRelations->close();
    }
    AppErrors.pop_procedure();
    PendingResponse() = 2;
}

} // namespace halvorin::shell

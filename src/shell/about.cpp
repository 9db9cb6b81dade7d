#include "shell/about.h"

#include "platform/classlib/window_controller.h"
#include "platform/ui/window.h"
#include "shell/procedures.h"

#include <string>
#include <utility>

#ifndef HALVORIN_VERSION
// Used when the build defines no value of its own. It must be a string literal, because it is
// joined to the neighbouring literals in the version line at compile time.
#define HALVORIN_VERSION "0.1"
#endif

namespace halvorin::shell {

namespace {

namespace ui = platform::ui;
namespace cl = platform::classlib;
using namespace about_controls;

constexpr ui::Colour red{255, 0, 0};

class AboutWindow final : public cl::WindowController {
public:
    AboutWindow(ui::Window& window, std::string procedure)
        : WindowController(window, std::move(procedure)) {}

    cl::Level setup() override {
        // Close ends the window with the cancelled response; it is found by its number, which
        // depends on the order of the controls below.
        add_close_button(close_button, cl::responses::cancelled);
        return WindowController::setup();
    }
};

void run_about(const char* procedure) {
    // The window is declared first so that it outlives the controller that refers to it.
    ui::Window window(about_description());
    AboutWindow about(window, procedure);
    about.run();
}

} // namespace

ui::WindowDesc about_description() {
    ui::WindowDesc d;
    d.title = about_title;
    d.kind = ui::WindowKind::dialog;
    d.at = {0, 0, 145, 92};
    d.icon = "Clkcal.ico";
    d.font = ui::font("Arial", 10, true);
    d.font.colour = red;
    ui::FontSpec small; // the window's font in a smaller size
    small.points = 8;
    // The layer gives a window's font no colour of its own, so each text carries it.
    auto text = [](std::string caption, int x, int y, int w, int h) {
        return ui::string(std::move(caption)).at_(x, y, w, h).colour_(red);
    };
    d.controls = {
        ui::panel().at_(9, 4, 129, 67),
        text("Halvorin", 16, 9, 114, 9),
        text("Version " HALVORIN_VERSION "  December 2026", 14, 18, 120, 10),
        text("Support: 555-0100", 18, 31, 78, 11).font_(small),
        text("Halvorin Software, 2026", 11, 42, 125, 10),
        // The two lines stand close, one line of their small font apart.
        text("Licensed software. Do not sell", 13, 54, 124, 7).font_(ui::font("Arial", 8)),
        text("or copy. All rights reserved.", 12, 61, 124, 8).font_(ui::font("Arial", 8)),
        ui::button("Close").at_(57, 75, 35, 14),
    };
    return d;
}

void aboutproc() {
    run_about("aboutproc");
}

void adminabout() {
    run_about("adminabout");
}

void register_about_windows() {
    register_procedure("aboutproc", aboutproc);
    register_procedure("adminabout", adminabout);
}

} // namespace halvorin::shell

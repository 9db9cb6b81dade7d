#include "shell/program.h"

#include "data/files.h"
#include "platform/classlib/window_controller_context.h"
#include "platform/runtime/runtime.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "shell/gates.h"
#include "shell/globals.h"
#include "shell/main_frame.h"
#include "shell/procedures.h"

#include <chrono>

namespace halvorin::shell {

namespace {

void close_files_at_halt() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    platform::runtime::on_halt([] { data::close_all_files(); });
}

// Nothing to do before the settings' bookkeeping is written.
void before_settings_shut_down() {}

// Every module's procedures, by name, before the frame can start any of them.
void register_procedures() {
    register_access_procedures();
}

// The window procedures use the program's request state, reporter and settings file.
void set_up_frame_context() {
    platform::classlib::set_frame_context({[] {
                                               return platform::classlib::RequestRefs{
                                                   PendingRequest(), PendingResponse(),
                                                   PendingVcrRequest()};
                                           },
                                           &AppErrors, &AppSettings});
}

} // namespace

void main_program() {
    close_files_at_halt();
    platform::ui::set_help_file("halvorin.hlp");
    AppErrors.set_up();
    AppSettings.set_up("halvorin.ini");
    data::datafilesinit(AppErrors);
    set_up_frame_context();
    register_procedures();

    Main();

    // Windows still open on other threads use the file objects until they close.
    while (platform::runtime::live_threads() > 1)
        platform::runtime::pause_for(std::chrono::milliseconds(50));

    before_settings_shut_down();
    AppSettings.shut_down();
    data::datafileskill();
    AppErrors.shut_down();
}

int run_program(int argc, char** argv) {
    load_globals();
    close_files_at_halt();
    platform::ui::run_application(argc, argv, [] { main_program(); });
    data::close_all_files();
    return 0;
}

} // namespace halvorin::shell

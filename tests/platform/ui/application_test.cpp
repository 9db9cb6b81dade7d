// The program's entry: the event loop runs until the main procedure and every thread it
// started have ended.

#include "platform/runtime/runtime.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"

#include <gtest/gtest.h>

namespace ui = platform::ui;
namespace runtime = platform::runtime;

TEST(Application, RunsUntilTheMainProcedureAndItsThreadsHaveEnded) {
    std::vector<std::string> order;
    bool main_done = false;
    char name[] = "halvorin";
    char* argv[] = {name, nullptr};
    int result = ui::run_application(1, argv, [&] {
        runtime::start([&] {
            ui::WindowDesc d;
            d.title = "Other";
            ui::Window w(d);
            w.open();
            w.request_close();
            while (auto e = w.next_event()) {
                if (e->kind == ui::EventKind::close_window) {
                    break;
                }
            }
            while (!main_done) { // outlives the main procedure
                runtime::pause_for(std::chrono::milliseconds(1));
            }
            order.push_back("other ended");
        });
        ui::WindowDesc d;
        d.title = "Main";
        d.kind = ui::WindowKind::frame;
        ui::Window frame(d);
        frame.open();
        frame.set_timer(1);
        while (auto e = frame.next_event()) {
            if (e->kind == ui::EventKind::timer) {
                break; // the first real timer event ends the frame
            }
        }
        order.push_back("main ended");
        main_done = true;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(order, (std::vector<std::string>{"main ended", "other ended"}));
    EXPECT_EQ(runtime::live_threads(), 0u);
}

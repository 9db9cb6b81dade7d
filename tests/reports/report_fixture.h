#pragma once
// What the report tests share: the program started over real data files in a temporary
// working folder, a driver for its windows, timers that only the test moves on, and the
// documents a report hands its preview.

#include "data/files.h"
#include "platform/classlib/preview_window.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/classlib/window_controller_context.h"
#include "platform/report/render.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/testing/driver.h"
#include "shell/globals.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstddef>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorin::reports_test {

inline constexpr const char* progress_title = "Progress...";
inline constexpr const char* query_title = "Query by Example";

inline std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    while (!s.empty() && s.front() == ' ')
        s.erase(s.begin());
    return s;
}

// Keeps the windows' own timers from firing, so that only Driver::tick() moves a report on
// and a test can act between two slices of a pass.
using platform::ui::testing::ManualTimers;

// The globals, the error and settings files, the data files and the frame's context, as the
// program sets them up in the working folder.
inline void start_program() {
    namespace cl = platform::classlib;
    shell::load_globals();
    shell::AppErrors.set_up();
    shell::AppSettings.set_up("halvorin.ini");
    data::datafilesinit(shell::AppErrors);
    cl::set_frame_context({[] {
                               return cl::RequestRefs{shell::PendingRequest(),
                                                      shell::PendingResponse(),
                                                      shell::PendingVcrRequest()};
                           },
                           &shell::AppErrors, &shell::AppSettings});
}

// Closes what start_program() opened and puts the globals back.
inline void stop_program() {
    data::close_all_files();
    data::datafileskill();
    shell::AppSettings.shut_down();
    shell::AppErrors.shut_down();
    platform::classlib::set_frame_context({});
    shell::load_globals();
}

// A report test: the working folder, the driver, the timers and the documents shown, each
// one as the report's observer hands it over (`Shown`).
template <class Shown = platform::report::Document>
class ReportTest : public ::testing::Test {
protected:
    // Ticks the progress windows until a preview or a box shows, or no report runs.
    void tick_to_end() {
        for (int i = 0; i < 10000 && driver.has_window(progress_title) && !driver.box() &&
                        !driver.has_window(platform::classlib::preview_title);
             ++i)
            driver.tick();
    }

    // Runs the report now starting to its end and leaves the preview: what it showed.
    std::optional<Shown> finish_report() {
        namespace cl = platform::classlib;
        const std::size_t before = documents.size();
        tick_to_end();
        if (driver.has_window(cl::preview_title))
            driver.window(cl::preview_title).press(cl::preview::close);
        if (documents.size() == before)
            return std::nullopt;
        return documents.back();
    }

    // Fills one field of the query window that `button` opens and completes it.
    void query(platform::ui::testing::WindowProbe& browse, int button, int fields, int field,
               std::string_view text) {
        browse.press(button);
        ASSERT_TRUE(driver.has_window(query_title));
        auto q = driver.window(query_title);
        q.type(3 * field + 3, text);
        q.press(3 * fields + 3);
        EXPECT_FALSE(driver.has_window(query_title));
    }

    std::vector<std::string> column_of(platform::ui::testing::WindowProbe& w, int list,
                                       std::size_t column) {
        std::vector<std::string> out;
        for (const auto& row : w.rows(list))
            out.push_back(trimmed(row.at(column)));
        return out;
    }

    void expect_box(std::string_view caption, std::string_view text) {
        ASSERT_TRUE(driver.box());
        EXPECT_EQ(driver.box()->caption, caption);
        EXPECT_EQ(driver.box()->text, text);
        driver.answer(platform::ui::buttons::ok);
    }

    classlib_test::WorkFolder folder;
    std::unique_ptr<platform::ui::testing::Driver> driver_owner =
        std::make_unique<platform::ui::testing::Driver>();
    platform::ui::testing::Driver& driver = *driver_owner;
    ManualTimers timers;
    std::vector<Shown> documents;
};

} // namespace halvorin::reports_test

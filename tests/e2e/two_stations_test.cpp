// Two stations on one working folder. The other station (a second process) adds a record
// to every data file and changes it, over and over; this one meanwhile opens and closes
// every file and opens and closes the window of every file. Nothing here may end the
// program, and no box may show: every moment the other station's commits lock a file is
// waited out.
//
// HALVORIN_SOAK_SECONDS makes the run longer (script/soak); the figures are printed.

#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "modules.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/classlib/window_controller_context.h"
#include "platform/runtime/runtime.h"
#include "platform/ui/testing/driver.h"
#include "shell/globals.h"
#include "shell/procedures.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace halvorin;
namespace cl = platform::classlib;
namespace db = platform::db;
using Clock = std::chrono::steady_clock;

constexpr const char* owner_password = "TESTPW";

std::vector<db::File*> data_files() {
    return {&data::dates_file(),     &data::setups_file(),  &data::people_file(),
            &data::resources_file(), &data::reasons_file(), &data::operators_file(),
            &data::holiday_file()};
}

// Every field of the buffer from one number: texts its digits (cut to the field's width),
// numbers the number itself, so that each record's unique keys are its own.
void fill_record(db::File& file, std::int64_t n) {
    const db::Layout& layout = file.layout();
    file.clear_record();
    const std::string digits = std::to_string(70000 + n);
    for (int f = 0; f < static_cast<int>(layout.fields().size()); ++f) {
        if (layout.is_text(f))
            layout.set_text(f, file.record(), digits);
        else
            layout.set_number(f, file.record(), 70000 + n);
    }
}

// The other station, in the child process: until `stop` is readable, adds a record to
// each file and changes it. Writes its count of writes to `report`; exits 0 when every
// statement succeeded.
[[noreturn]] void other_station(int stop, int report) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL); // ends with this station, however that ends
    data::operators_file().set_owner(owner_password);
    for (db::File* f : data_files())
        if (!f->open())
            std::_Exit(90);
    long writes = 0;
    for (std::int64_t n = 1;; ++n) {
        pollfd p{stop, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0) // a stop, or this station gone
            break;
        for (db::File* f : data_files()) {
            fill_record(*f, n);
            const db::Status added = f->add();
            fill_record(*f, n + 500000);
            const db::Status changed = added ? f->put() : added;
            if (!added || !changed) {
                std::fprintf(stderr, "other station: %s: %s\n", f->name().c_str(),
                             std::string(db::last_error().text()).c_str());
                std::_Exit(91);
            }
            writes += 2;
        }
        ::usleep(1000);
    }
    if (::write(report, &writes, sizeof writes) != sizeof writes)
        std::_Exit(92);
    std::_Exit(0);
}

TEST(TwoStations, OpeningFilesAndWindowsBesideAnotherStationWritingNeverFails) {
    static const bool guarded = [] {
        // A fatal error ends the process with code 0, which would pass for success.
        platform::runtime::on_halt([] {
            std::fprintf(stderr, "a fatal error ended the program\n");
            std::_Exit(1);
        });
        return true;
    }();
    (void)guarded;
    const char* soak = std::getenv("HALVORIN_SOAK_SECONDS");
    const auto run_for = std::chrono::seconds(soak ? std::max(1, std::atoi(soak)) : 3);

    classlib_test::WorkFolder folder;
    ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", owner_password, 1);
    data::operators_file().set_owner(owner_password);
    for (db::File* f : data_files()) {
        ASSERT_TRUE(f->create()) << f->name();
        ASSERT_TRUE(f->open());
        fill_record(*f, 0);
        ASSERT_TRUE(f->add());
        ASSERT_TRUE(f->close());
    }

    // The other station starts before this one has a window or a connection to share.
    int stop[2], report[2];
    ASSERT_EQ(::pipe(stop), 0);
    ASSERT_EQ(::pipe(report), 0);
    const pid_t other = ::fork();
    if (other == 0) {
        ::close(stop[1]);
        ::close(report[0]);
        other_station(stop[0], report[1]);
    }
    ::close(stop[0]);
    ::close(report[1]);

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
    register_modules();

    std::vector<std::string> problems;
    long windows = 0;
    long opens = 0;
    {
        platform::ui::testing::Driver driver;
        // Runs the threads until `done` holds (their lock waits are paused, not blocked).
        auto run_until = [&](const std::function<bool()>& done) {
            const auto deadline = Clock::now() + std::chrono::seconds(30);
            driver.run();
            while (!done() && Clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                driver.run();
            }
            return done();
        };
        const char* const procedures[] = {"Browsedates",  "masterdate",    "Browsesetup",
                                          "BrowsePeople", "BrowseReasons", "updateresources",
                                          "brwholiday",   "BrowseOpid"};
        cl::FileRelations* const relations[] = {data::DatesRelations,   data::SetupsRelations,
                                                data::PeopleRelations,  data::ResourcesRelations,
                                                data::ReasonsRelations, data::OperatorsRelations,
                                                data::HolidayRelations};
        const auto end = Clock::now() + run_for;
        while (Clock::now() < end && problems.empty()) {
            driver.start([&] {
                // Each open here is a new connection to the file, checked against its
                // declaration (the enciphered operators file costs a key derivation each).
                for (int round = 0; round < 20; ++round) {
                    for (cl::FileRelations* r : relations) {
                        if (round > 0 && r == data::OperatorsRelations)
                            continue;
                        if (r->open(0) == cl::Level::benign)
                            ++opens;
                        r->close();
                    }
                }
            });
            if (!run_until([] { return platform::runtime::live_threads() == 0; }))
                problems.push_back("the opens did not end");
            for (const char* name : procedures) {
                const auto before = driver.titles();
                shell::start_procedure(name, 50000);
                std::string title;
                run_until([&] {
                    for (const std::string& t : driver.titles())
                        if (std::find(before.begin(), before.end(), t) == before.end())
                            title = t;
                    return !title.empty() || driver.box();
                });
                if (driver.box()) {
                    problems.push_back(std::string(name) + ": " + driver.box()->caption + ": " +
                                       driver.box()->text);
                    break;
                }
                if (title.empty()) {
                    problems.push_back(std::string(name) + ": no window");
                    break;
                }
                ++windows;
                driver.window(title).close();
                if (!run_until([] { return platform::runtime::live_threads() == 0; }))
                    problems.push_back(std::string(name) + ": did not close");
            }
        }
        while (driver.box())
            driver.answer(platform::ui::buttons::ok);
        run_until([] { return platform::runtime::live_threads() == 0; });
    }

    char c = 's';
    EXPECT_EQ(::write(stop[1], &c, 1), 1);
    long writes = 0;
    const bool reported = ::read(report[0], &writes, sizeof writes) == sizeof writes;
    int status = 0;
    ::waitpid(other, &status, 0);
    ::close(stop[1]);
    ::close(report[0]);

    data::close_all_files();
    data::datafileskill();
    cl::set_frame_context({});
    shell::AppSettings.shut_down();
    shell::AppErrors.shut_down();
    shell::clear_procedures();
    ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");

    std::printf("two stations: %ld windows and %ld file opens here, %ld writes by the other "
                "station, %zu failures\n",
                windows, opens, writes, problems.size());
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other station failed";
    EXPECT_TRUE(reported);
    EXPECT_GT(windows, 0);
    EXPECT_GT(writes, 0);
}

} // namespace

// The procedure registry: names to procedures, started on threads of their own.

#include "platform/runtime/runtime.h"
#include "platform/ui/testing/driver.h"
#include "shell/procedures.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace shell = halvorin::shell;
namespace ui = platform::ui;
namespace rt = platform::runtime;

// The registry is shared by the whole process, so it is emptied before and after each test. The
// observer notes the name and stack size of every start, which lets a test tell a start from a
// plain run.
class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        shell::clear_procedures();
        shell::set_start_observer([this](const std::string& name, std::size_t stack) {
            starts.emplace_back(name, stack);
        });
    }
    void TearDown() override { shell::clear_procedures(); }

    ui::testing::Driver driver;
    std::vector<std::pair<std::string, std::size_t>> starts;
};

TEST_F(Registry, AStartedProcedureRunsLaterOnItsOwnThreadWhateverTheLetterCase) {
    std::vector<rt::ThreadId> ran_on;
    shell::register_procedure("Browsedates", [&] { ran_on.push_back(rt::current_thread()); });
    rt::ThreadId caller = 0;
    rt::ThreadId started = 0;
    driver.start([&] {
        caller = rt::current_thread();
        // Registered in one letter case and started in another; the observer must still get the
        // name as the caller spelled it, as checked below.
        started = shell::start_procedure("BROWSEDATES", 50000);
        // Not yet: the caller goes on without waiting.
        EXPECT_TRUE(ran_on.empty());
    });
    driver.run();
    // The size is asserted before the first entry is read.
    ASSERT_NE(started, 0u);
    ASSERT_EQ(ran_on.size(), 1u);
    EXPECT_EQ(ran_on[0], started);
    EXPECT_NE(ran_on[0], caller);
    EXPECT_EQ(starts, (std::vector<std::pair<std::string, std::size_t>>{{"BROWSEDATES", 50000}}));
    EXPECT_TRUE(shell::procedure_registered("browsedates"));
    EXPECT_FALSE(driver.box());
}

TEST_F(Registry, RunningOnTheCallingThreadAndRegisteringAgainReplaces) {
    std::vector<std::string> log;
    shell::register_procedure("DateHistory", [&] { log.push_back("first"); });
    // The names differ only in letter case, so this takes the place of the first entry and "first"
    // must never reach the log.
    shell::register_procedure("datehistory", [&] { log.push_back("second"); });
    bool ran = false;
    rt::ThreadId caller = 0, inside = 0;
    shell::register_procedure("AdminMenu", [&] { inside = rt::current_thread(); });
    driver.start([&] {
        caller = rt::current_thread();
        ran = shell::run_procedure("DateHistory");
        shell::run_procedure("AdminMenu");
    });
    driver.run();
    EXPECT_TRUE(ran);
    EXPECT_EQ(log, std::vector<std::string>{"second"});
    EXPECT_EQ(inside, caller);
    // run_procedure calls the procedure directly, so the observer hears nothing.
    EXPECT_TRUE(starts.empty());
}

TEST_F(Registry, AnUnregisteredNameShowsProcedureNotDefinedWithTheName) {
    struct Case {
        bool on_new_thread;
        const char* name;
    };
    for (const Case c : {Case{false, "changeappts"}, Case{true, "usersel"}}) {
        SCOPED_TRACE(c.name);
        bool returned = false;
        // Starts as true so that a false can only have come from run_procedure.
        bool result = true;
        driver.start([&] {
            if (c.on_new_thread) {
                shell::start_procedure(c.name, 25000);
            } else {
                result = shell::run_procedure(c.name);
            }
            returned = true;
        });
        driver.run();
        // The box must be up before its text is read, and it is answered before the next case
        // starts.
        ASSERT_TRUE(driver.box());
        EXPECT_EQ(driver.box()->caption, "Procedure not defined");
        EXPECT_EQ(driver.box()->text,
                  std::string("The Procedure ") + c.name + " has not been defined.");
        driver.answer(ui::buttons::ok);
        EXPECT_FALSE(driver.box());
        EXPECT_TRUE(returned);
        // start_procedure does not touch result, which is then still true.
        if (!c.on_new_thread) {
            EXPECT_FALSE(result);
        }
    }
    // The failed start must not have entered the name in the registry.
    EXPECT_FALSE(shell::procedure_registered("usersel"));
}

} // namespace

// The access gates over every operator state, with stand-ins registered for the procedures
// they protect; the built-in operator guard over a real operators file.

#include "data/files.h"
#include "data/installation.h"
#include "data/records.h"
#include "data/text.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/classlib/window_controller_context.h"
#include "platform/runtime/runtime.h"
#include "platform/ui/testing/driver.h"
#include "shell/gates.h"
#include "shell/globals.h"
#include "shell/logon.h"
#include "shell/procedures.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace halvorin;
namespace cl = platform::classlib;
namespace ui = platform::ui;
namespace runtime = platform::runtime;
using ui::testing::Driver;

// Exercises the access procedures by starting them by name on their own threads and letting a UI
// driver carry them to their end. The gate tests flatten the outcome into a list of strings, boxes
// first and then the protected procedures that ran, and compare it with the list expected for an
// operator's name and admin flag. The guard can end the whole process, so the tests where that
// matters run it in a child and judge its exit code and stderr. Procedure registry, operator
// globals and environment are process-wide, so the fixtures set them up before a test and undo
// them afterwards.
const char* const protected_procedures[] = {"Browsedates", "OpenResources", "changeappts",
                                            "DateHistory", "AdminMenu"};

// Registers a stand-in for each protected procedure that notes its name and thread.
class Gates : public ::testing::Test {
protected:
    // The thread is kept beside the name so that through() can check that the gate called the
    // procedure directly instead of starting a further thread.
    struct Ran {
        std::string name;
        runtime::ThreadId thread;
    };

    // The test that expects a refusal before any log_on relies on load_globals() leaving the
    // operator name blank.
    void SetUp() override {
        shell::load_globals();
        shell::clear_procedures();
        shell::register_access_procedures();
        for (const char* name : protected_procedures) {
            // The pointer captured as name refers to a string literal, so it stays valid after the
            // loop. The captured fixture does not live that long, which is why TearDown clears the
            // registry.
            shell::register_procedure(name, [this, name] {
                ran.push_back({name, runtime::current_thread()});
            });
        }
    }
    void TearDown() override {
        shell::clear_procedures();
        shell::load_globals();
    }

    void log_on(const char* name, const char* admin) {
        shell::assign(shell::OperatorRealName, name);
        shell::assign(shell::OperatorAdmin, admin);
    }

    // Starts the gate as the frame does and tells what happened: "run Browsedates" for a
    // procedure run on the gate's own thread, "caption|text" for each box (answered OK).
    std::vector<std::string> through(const char* gate) {
        // Several gates are started in one test, so runs left from the previous call must not show
        // up in this result.
        ran.clear();
        std::vector<std::string> seen;
        const runtime::ThreadId thread = shell::start_procedure(gate, 25000);
        driver.run();
        // One gate can show boxes in succession, and the next appears only after the answer. With
        // a blank name and "N", historygate gives m2 first and then m3.
        while (auto box = driver.box()) {
            std::string text = box->text;
            for (char& c : text)
                if (c == '\n')
                    c = '|';
            EXPECT_EQ(box->icon, ui::Icon::none);
            EXPECT_EQ(box->buttons, ui::buttons::ok);
            seen.push_back(box->caption + "|" + text);
            driver.answer(ui::buttons::ok);
        }
        // Runs are appended after all boxes whatever the real order was, so the result does not
        // tell whether a procedure ran before or after a box.
        for (const Ran& r : ran) {
            EXPECT_EQ(r.thread, thread) << r.name << " ran on another thread";
            seen.push_back("run " + r.name);
        }
        EXPECT_FALSE(runtime::is_alive(thread)); // the thread ends with the gate
        return seen;
    }

    std::vector<Ran> ran;
    Driver driver;
};

using Seen = std::vector<std::string>;
// m1 and m2 differ by a single blank before the second bar. Dates and appointment changes expect
// m1, resources and history expect m2, and the comparison is exact. The first bar parts caption
// from text; later ones were line breaks.
const std::string m1 = "Access Denied|An incorrect password was entered.|Please exit Halvorin "
                       "and try again.";
const std::string m2 = "Access Denied|An incorrect password was entered. |Please exit Halvorin "
                       "and try again.";
const std::string m3 = "Access Denied.|You must be an Administrator to enter this screen.";
const std::string m4 = "No Access|  Sorry. You can not access the Administrative Menu.";

// The five lists follow the order in which the test starts the gates. An empty list means the gate
// ends with neither a box nor a run.
struct GateCase {
    const char* label;
    const char* name; // OperatorRealName
    const char* admin;
    Seen dates, resources, change, history, admin_menu;
};

// GoogleTest finds this overload through the parameter's namespace and uses it in failure output;
// otherwise it would fall back to a dump of the object's bytes.
void PrintTo(const GateCase& c, std::ostream* os) {
    *os << c.label;
}

class GateCases : public Gates, public ::testing::WithParamInterface<GateCase> {};

// A single log_on serves all five gates, so the expectations also require that no gate alters the
// operator state for those after it.
TEST_P(GateCases, RunTheirProcedureOrSayWhyNot) {
    const GateCase& c = GetParam();
    log_on(c.name, c.admin);
    EXPECT_EQ(through("opendatesgate"), c.dates);
    EXPECT_EQ(through("openresourcesgate"), c.resources);
    EXPECT_EQ(through("changeapptsgate"), c.change);
    EXPECT_EQ(through("historygate"), c.history);
    EXPECT_EQ(through("adminmenugate"), c.admin_menu);
}

// Name and flag act separately. A blank name with "Y" is refused by four gates yet still runs
// AdminMenu, which looks at the flag alone. With both blank, that gate stays silent because the
// flag is neither "Y" nor "N".
INSTANTIATE_TEST_SUITE_P(
    OperatorStates, GateCases,
    ::testing::Values(
        GateCase{"Nobody", "", "", {m1}, {m2}, {m1}, {m2}, {}},
        GateCase{"Clerk",
                 "Chris Clerk",
                 "N",
                 {"run Browsedates"},
                 {"run OpenResources"},
                 {"run changeappts"},
                 {m3},
                 {m4}},
        GateCase{"Administrator",
                 "Pat Admin",
                 "Y",
                 {"run Browsedates"},
                 {"run OpenResources"},
                 {"run changeappts"},
                 {"run DateHistory"},
                 {"run AdminMenu"}},
        // Only the capitals count: a lower-case flag is neither "Y" nor "N".
        GateCase{"LowerCaseFlag",
                 "Lee Lower",
                 "y",
                 {"run Browsedates"},
                 {"run OpenResources"},
                 {"run changeappts"},
                 {},
                 {}},
        GateCase{"LowerCaseNo",
                 "Nia Lower",
                 "n",
                 {"run Browsedates"},
                 {"run OpenResources"},
                 {"run changeappts"},
                 {},
                 {}},
        // A record with a blank name counts as nobody logged on.
        GateCase{"BlankNameClerk", "", "N", {m1}, {m2}, {m1}, {m2, m3}, {m4}},
        GateCase{"BlankNameAdministrator", "", "Y", {m1}, {m2}, {m1}, {m2}, {"run AdminMenu"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Gates, AGateWaitsForItsBrowseAndCopiesRunSideBySide) {
    log_on("Pat Admin", "Y");
    shell::register_procedure("Browsedates", [] {
        ui::WindowDesc d;
        d.title = "Open Dates";
        d.at = {0, 0, 100, 40};
        d.controls = {ui::button("Close").at_(4, 4, 40, 14)};
        ui::Window window(d);
        window.open();
        while (auto e = window.next_event()) {
            if (e->kind == ui::EventKind::accepted || e->kind == ui::EventKind::close_window)
                break;
        }
        window.close();
    });
    const runtime::ThreadId first = shell::start_procedure("opendatesgate", 50000);
    const runtime::ThreadId second = shell::start_procedure("opendatesgate", 50000);
    driver.run();
    ASSERT_EQ(driver.titles(), (std::vector<std::string>{"Open Dates", "Open Dates"}));
    EXPECT_TRUE(runtime::is_alive(first));
    EXPECT_TRUE(runtime::is_alive(second));
    driver.window("Open Dates").press(1);
    EXPECT_EQ(driver.titles().size(), 1u);
    // Both windows have the same title, so the test does not assume which one was closed. Unequal
    // results mean exactly one gate thread has ended.
    EXPECT_NE(runtime::is_alive(first), runtime::is_alive(second));
    driver.window("Open Dates").press(1);
    EXPECT_FALSE(runtime::is_alive(first));
    EXPECT_FALSE(runtime::is_alive(second));
    EXPECT_FALSE(driver.box());
}

TEST_F(Gates, ReadTheStateWhenTheyRun) {
    EXPECT_EQ(through("opendatesgate"), Seen{m1});
    log_on("Chris Clerk", "N"); // a later logon does not reopen a refused gate
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(through("opendatesgate"), Seen{"run Browsedates"});
}

TEST_F(Gates, AreRegisteredUnderTheirNames) {
    for (const char* name : {"hvsplash", "opendatesgate", "openresourcesgate", "changeapptsgate",
                             "historygate", "adminmenugate", "builtinoperatorguard"})
        EXPECT_TRUE(shell::procedure_registered(name)) << name;
}

// --- the built-in operator guard, over a real operators file -------------------------------

constexpr const char* owner_password = "TESTPW";

class Guard : public ::testing::Test {
protected:
    void SetUp() override {
        // The fast style forks the process as it stands, so the child inherits the operators file,
        // settings and registry made here. A fork copies just the calling thread, hence guard_over
        // starts its own inside the child.
        GTEST_FLAG_SET(death_test_style, "fast");
        ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", owner_password, 1);
        ::setenv("HALVORIN_BUILT_IN_OPERATOR_LOGON", "Installer1", 1);
        platform::db::File file(data::operators_definition());
        file.set_owner(owner_password);
        ASSERT_TRUE(file.create());
        ASSERT_TRUE(file.open());
        // The two records differ in logon name alone. A different outcome for them therefore
        // cannot come from the real name or the admin flag.
        for (const char* logon : {"Installer1", "Clerk1"}) {
            auto& op = file.record_as<data::Operators>();
            data::assign(op.operatorlogonname, logon);
            data::assign(op.operatorrealname, "Someone");
            data::assign(op.admin, "Y");
            ASSERT_TRUE(file.add());
        }
        file.close();
        // The error object is set up before the data layer and the frame context receive it.
        // TearDown shuts the data layer down first, while that object is still usable.
        shell::AppErrors.set_up();
        data::datafilesinit(shell::AppErrors);
        cl::set_frame_context({{}, &shell::AppErrors, nullptr});
        shell::register_access_procedures();
    }
    void TearDown() override {
        shell::clear_procedures();
        data::datafileskill();
        shell::AppErrors.shut_down();
        cl::set_frame_context({});
        ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
        ::unsetenv("HALVORIN_BUILT_IN_OPERATOR_LOGON");
    }

public:
    // Reads the operator with this logon (exact) into the calling thread's buffer.
    static void read_operator(const char* logon) {
        // The relation stays open on success so that the caller can work with the buffer and close
        // it afterwards. A failed assertion leaves this function only; the caller carries on.
        ASSERT_EQ(data::OperatorsRelations->open(), cl::Level::benign);
        ASSERT_EQ(data::OperatorsAccess->set(platform::db::physical_order), cl::Level::benign);
        while (data::OperatorsAccess->next() == cl::Level::benign) {
            if (data::clipped(data::operators_record().operatorlogonname) == logon)
                return;
        }
        FAIL() << logon << " not found";
    }

protected:
    // Members are built before SetUp and destroyed after TearDown, so the folder outlasts all file
    // work in the fixture.
    classlib_test::WorkFolder folder;
    Driver driver;
};

TEST_F(Guard, StartedOnANewThreadItFindsABlankBufferAndReturns) {
    // The browse's thread holds the built-in record while the guard runs.
    runtime::ThreadId browse = 0;
    bool guard_returned = false, browse_ended = false;
    // Replaces the registered guard with a wrapper around the real one, so that starting it by
    // name also reports its return. The flag is set before the wake because the waiting thread
    // tests it when woken.
    shell::register_procedure("builtinoperatorguard", [&] {
        shell::builtinoperatorguard();
        guard_returned = true;
        runtime::wake(browse);
    });
    driver.start([&] {
        browse = runtime::current_thread();
        read_operator("Installer1");
        shell::start_procedure("builtinoperatorguard", 25000);
        runtime::wait_until([&] { return guard_returned; });
        // The built-in logon is still in this thread's buffer, yet the guard returned. Had it seen
        // this buffer, the test process itself would have ended, since no child is used here.
        EXPECT_TRUE(data::is_built_in_operator_logon(
            data::clipped(data::operators_record().operatorlogonname)));
        data::OperatorsRelations->close();
        browse_ended = true;
    });
    driver.run();
    EXPECT_TRUE(guard_returned);
    EXPECT_TRUE(browse_ended);
    EXPECT_FALSE(driver.box());
}

// Runs the guard on a thread whose own buffer holds `logon`, in a child process. A logon
// that no record has is put into the buffer over the record read.
void guard_over(Driver& driver, const char* logon, const char* record = nullptr) {
    driver.start([logon, record] {
        Guard::read_operator(record != nullptr ? record : logon);
        // Without a separate record this writes back the logon just read. With one, only the
        // buffer changes and the file keeps its own value.
        data::assign(data::operators_record().operatorlogonname, logon);
        shell::builtinoperatorguard();
        std::fprintf(stderr, "returned\n");
        data::OperatorsRelations->close();
    });
    driver.run();
    std::fprintf(stderr, "boxes: %zu\n", driver.boxes().size());
    // Reached only if the guard returned, so 7 tells that case from the guard's own exit with 0.
    // Leaving at once also keeps the child from running on into the rest of the test.
    std::_Exit(7);
}

TEST_F(Guard, OverTheBuiltInRecordItEndsTheProgramWithoutAMessage) {
    EXPECT_EXIT(guard_over(driver, "Installer1"), ::testing::ExitedWithCode(0), "^$");
}

TEST_F(Guard, OverAnyOtherRecordItReturns) {
    EXPECT_EXIT(guard_over(driver, "Clerk1"), ::testing::ExitedWithCode(7),
                "^returned\nboxes: 0\n$");
    // Letter case counts; trailing blanks do not.
    EXPECT_EXIT(guard_over(driver, "installer1", "Installer1"), ::testing::ExitedWithCode(7),
                "^returned\nboxes: 0\n$");
    // The record read is Clerk1, but the buffer says "Installer1" plus three blanks, and the
    // program ends. The guard thus goes by the buffer, not by the stored record.
    EXPECT_EXIT(guard_over(driver, "Installer1   ", "Clerk1"), ::testing::ExitedWithCode(0), "^$");
}

TEST_F(Guard, WithoutTheSettingItNeverEndsTheProgram) {
    ::unsetenv("HALVORIN_BUILT_IN_OPERATOR_LOGON");
    ::setenv("HALVORIN_INSTALLATION", (folder.path() / "none.ini").c_str(), 1);
    // Both variables are changed in the parent beforehand because the child inherits its
    // environment at the fork. The installation path names a file this test does not create, so
    // the setting is not found there either, and even the Installer1 record lets the guard return.
    EXPECT_EXIT(guard_over(driver, "Installer1"), ::testing::ExitedWithCode(7),
                "^returned\nboxes: 0\n$");
    ::unsetenv("HALVORIN_INSTALLATION");
}

} // namespace

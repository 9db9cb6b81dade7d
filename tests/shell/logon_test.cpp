// The logon window over a real, enciphered operators file in a temporary working folder,
// driven as an operator would. Cases that end the program run in a child process.

#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/classlib/window_controller_context.h"
#include "platform/ui/testing/driver.h"
#include "shell/gates.h"
#include "shell/globals.h"
#include "shell/logon.h"
#include "shell/procedures.h"
#include "shell/program.h"

#include <QApplication>
#include <QLineEdit>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace halvorin;
namespace cl = platform::classlib;
namespace ui = platform::ui;
using classlib_test::WorkFolder;
using ui::testing::Driver;
using namespace shell::logon_controls;

constexpr const char* owner_password = "TESTPW";

struct OperatorRow {
    const char* logon;
    const char* name;
    const char* admin;
};

// The operators the installation supplies for these tests.
const std::vector<OperatorRow> operators = {
    {"Installer1", "Built In", "Y"},
    {"ABC", "Pat Admin", "Y"},
    {"Clerk1", "Chris Clerk", "N"},
    {"Secret9x", "Sam Secret", "N"},
};

// The password entry's widget in the open logon window: what the screen shows of it.
QLineEdit* password_widget() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->windowTitle().toStdString() == shell::logon_title) {
            auto edits = top->findChildren<QLineEdit*>();
            return edits.size() == 1 ? edits.front() : nullptr;
        }
    }
    return nullptr;
}

// The control with the focus once the window is active again, as it is when the window
// manager gives the activation back after a box closed.
int focus_when_active(ui::testing::WindowProbe& w) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->windowTitle().toStdString() == w.title()) {
            QApplication::setActiveWindow(top);
        }
    }
    return w.focused();
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::string operator_name() {
    return std::string(shell::clipped(shell::OperatorRealName));
}
std::string operator_admin() {
    return std::string(shell::clipped(shell::OperatorAdmin));
}

// The operators the installation supplies, enciphered with the owner password.
void supply_operators_file() {
    platform::db::File file(data::operators_definition());
    file.set_owner(owner_password);
    ASSERT_TRUE(file.create());
    ASSERT_TRUE(file.open());
    for (const OperatorRow& row : operators) {
        auto& op = file.record_as<data::Operators>();
        data::assign(op.operatorlogonname, row.logon);
        data::assign(op.operatorrealname, row.name);
        data::assign(op.admin, row.admin);
        ASSERT_TRUE(file.add());
    }
    file.close();
}

class Logon : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "fast"); // the child keeps this working folder
        ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", owner_password, 1);
        ::setenv("HALVORIN_BUILT_IN_OPERATOR_LOGON", "Installer1", 1);
        shell::load_globals();
        supply_operators_file();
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

    void TearDown() override {
        data::datafileskill();
        shell::AppSettings.shut_down();
        shell::AppErrors.shut_down();
        cl::set_frame_context({});
        shell::load_globals();
        ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
        ::unsetenv("HALVORIN_BUILT_IN_OPERATOR_LOGON");
    }

    // Opens the logon window on a program thread, as the frame does.
    ui::testing::WindowProbe open_logon() {
        driver.start([] { shell::logon_window(); });
        driver.run();
        return driver.window(shell::logon_title);
    }

    WorkFolder folder;
    Driver driver;
};

TEST_F(Logon, TheWindowAsItOpens) {
    auto w = open_logon();
    EXPECT_EQ(w.title(), "            Enter Your Operator Password");
    EXPECT_EQ(w.text(ok_button), "&OK");
    EXPECT_EQ(w.text(password_prompt), "Operator Password:");
    EXPECT_EQ(w.text(cancel_button), "&Cancel");
    EXPECT_EQ(w.focused(), ok_button); // the operator clicks or tabs into the entry
    EXPECT_EQ(w.tip(password_entry), "Be sure your cursor is in box before typing.\n"
                                     "If you enter an incorrect password, choose\n"
                                     "ignore, and re-enter the correct password.\n"
                                     "Be sure to type the correct case of the letters.");
    w.type(password_entry, "Clerk1");
    EXPECT_FALSE(driver.box());
    QLineEdit* shown = password_widget();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->displayText().toStdString(), "******");
    driver.screenshot("logon-window");
    w.press(cancel_button);
    EXPECT_FALSE(driver.has_window(shell::logon_title));
}

// What the operator does, in order, and what the program answers.
struct Step {
    enum Kind { type, enter, ok, cancel } kind;
    std::string text; // type/enter: the text typed
    // A box that shows after the step, answered at once: "" none, "incorrect", "stop".
    std::string box;
};

struct LogonCase {
    const char* name;
    std::vector<Step> steps;
    std::string real_name; // the operator state afterwards
    std::string admin;
};

void PrintTo(const LogonCase& c, std::ostream* os) {
    *os << c.name;
}

class LogonCases : public Logon, public ::testing::WithParamInterface<LogonCase> {};

TEST_P(LogonCases, LeaveTheOperatorStateAsExpected) {
    const LogonCase& c = GetParam();
    auto w = open_logon();
    for (const Step& s : c.steps) {
        SCOPED_TRACE(std::to_string(s.kind) + " " + s.text);
        switch (s.kind) {
        case Step::type:
            w.type(password_entry, s.text);
            break;
        case Step::enter:
            w.type_enter(password_entry, s.text);
            break;
        case Step::ok:
            w.press(ok_button);
            break;
        case Step::cancel:
            w.press(cancel_button);
            break;
        }
        if (s.box.empty()) {
            ASSERT_FALSE(driver.box()) << driver.box()->text;
            continue;
        }
        ASSERT_TRUE(driver.box());
        const ui::testing::BoxInfo box = *driver.box();
        if (s.box == "incorrect") {
            EXPECT_EQ(box.caption, "Incorrect Password");
            EXPECT_EQ(box.text, "You have entered an incorrect password.\nPlease try again.");
            EXPECT_EQ(box.icon, ui::Icon::none);
            EXPECT_EQ(box.buttons, ui::buttons::ok);
            driver.answer(ui::buttons::ok);
            // The cursor is back in the entry, its text selected for typing over.
            EXPECT_EQ(focus_when_active(w), password_entry);
            ASSERT_TRUE(password_widget());
            EXPECT_TRUE(password_widget()->hasSelectedText());
            EXPECT_TRUE(w.is_open());
        } else {
            EXPECT_EQ(box.caption, "Stop");
            EXPECT_EQ(box.text, "Incorrect password. Access denied. Use \"Ignore\" to retry.");
            EXPECT_EQ(box.icon, ui::Icon::stop);
            EXPECT_EQ(box.buttons, ui::buttons::abort | ui::buttons::ignore);
            driver.answer(ui::buttons::ignore);
        }
    }
    EXPECT_FALSE(driver.has_window(shell::logon_title)); // OK and Cancel always close it
    EXPECT_EQ(operator_name(), c.real_name);
    EXPECT_EQ(operator_admin(), c.admin);
}

using S = Step;
INSTANTIATE_TEST_SUITE_P(
    Logon, LogonCases,
    ::testing::Values(
        LogonCase{"Exact", {{S::type, "Clerk1", ""}, {S::ok, "", ""}}, "Chris Clerk", "N"},
        LogonCase{"ExactAdministrator", {{S::type, "ABC", ""}, {S::ok, "", ""}}, "Pat Admin", "Y"},
        LogonCase{"EnterThenOk", {{S::enter, "ABC", ""}, {S::ok, "", ""}}, "Pat Admin", "Y"},
        // The key ignores case, so the lookup passes silently; OK compares exactly.
        LogonCase{"OtherCase", {{S::type, "abc", ""}, {S::ok, "", "stop"}}, "", ""},
        LogonCase{"Unknown", {{S::type, "nobody", "incorrect"}, {S::ok, "", "stop"}}, "", ""},
        // A failed lookup clears what an earlier lookup found.
        LogonCase{"FoundThenUnknown",
                  {{S::type, "Clerk1", ""}, {S::type, "nobody", "incorrect"}, {S::ok, "", "stop"}},
                  "",
                  ""},
        LogonCase{"UnknownThenExact",
                  {{S::type, "nobody", "incorrect"}, {S::type, "Clerk1", ""}, {S::ok, "", ""}},
                  "Chris Clerk",
                  "N"},
        LogonCase{"Blank", {{S::ok, "", ""}}, "", ""},
        // The cleared buffer is blank like a new thread's: a blank OK then logs on nobody.
        LogonCase{"UnknownThenBlank",
                  {{S::type, "nobody", "incorrect"}, {S::type, "", ""}, {S::ok, "", ""}},
                  "",
                  ""},
        LogonCase{"Cancel", {{S::type, "Clerk1", ""}, {S::cancel, "", ""}}, "", ""},
        // Accepting the found text again logs on before OK; Cancel then leaves it so.
        LogonCase{"AcceptedTwiceThenCancel",
                  {{S::type, "Clerk1", ""}, {S::enter, "Clerk1", ""}, {S::cancel, "", ""}},
                  "Chris Clerk",
                  "N"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Logon, CancelLeavesAnEarlierOperatorStateAlone) {
    shell::assign(shell::OperatorRealName, "Earlier Person");
    shell::assign(shell::OperatorAdmin, "Y");
    auto w = open_logon();
    w.type(password_entry, "Clerk1");
    w.press(cancel_button);
    EXPECT_EQ(operator_name(), "Earlier Person");
    EXPECT_EQ(operator_admin(), "Y");
}

TEST_F(Logon, AFunctionStartedBeforeOkFindsNobodyLoggedOn) {
    auto w = open_logon();
    w.type(password_entry, "ABC");
    EXPECT_EQ(operator_name(), "");
    w.press(ok_button);
    EXPECT_EQ(operator_name(), "Pat Admin");
}

TEST_F(Logon, ARejectedEntryShowsTheStopBoxAndSelectsTheEntryAgain) {
    auto w = open_logon();
    w.type(password_entry, "abc");
    const int beeps = driver.beeps();
    ASSERT_TRUE(ui::post(w.handle(), ui::Event{ui::EventKind::rejected, password_entry}));
    driver.run();
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Stop");
    driver.answer(ui::buttons::ignore);
    EXPECT_TRUE(w.is_open());
    EXPECT_EQ(focus_when_active(w), password_entry);
    EXPECT_EQ(driver.beeps(), beeps + 1);
    // With the exact text there is no stop box, only the sound.
    w.type(password_entry, "ABC");
    ASSERT_TRUE(ui::post(w.handle(), ui::Event{ui::EventKind::rejected, password_entry}));
    driver.run();
    EXPECT_FALSE(driver.box());
    EXPECT_EQ(driver.beeps(), beeps + 2);
    w.press(cancel_button);
}

TEST_F(Logon, ThePasswordIsWrittenToNoFile) {
    {
        auto w = open_logon();
        w.type(password_entry, "Secret9x");
        w.press(ok_button);
        ASSERT_EQ(operator_name(), "Sam Secret");
    }
    {
        auto w = open_logon();
        w.type(password_entry, "Wrong7q");
        ASSERT_TRUE(driver.box());
        driver.answer(ui::buttons::ok);
        w.press(ok_button);
        driver.answer(ui::buttons::ignore);
    }
    data::datafileskill();
    shell::AppSettings.shut_down(); // writes the settings back
    data::datafilesinit(shell::AppErrors);
    shell::AppSettings.set_up("halvorin.ini");

    const std::string ini = read_file(folder.path() / "halvorin.ini");
    EXPECT_NE(ini.find("[hvsplash]"), std::string::npos) << ini; // its geometry is kept
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        const std::string bytes = read_file(entry.path());
        EXPECT_EQ(bytes.find("Secret9x"), std::string::npos) << entry.path();
        EXPECT_EQ(bytes.find("Wrong7q"), std::string::npos) << entry.path();
    }
    EXPECT_GE(files, 2); // the settings and the operators file at least
}

// Answers the stop box with Abort in a child process; the parent checks the folder.
void abort_at_the_stop_box(Driver& driver, bool rejected) {
    driver.start([] { shell::logon_window(); });
    driver.run();
    auto w = driver.window(shell::logon_title);
    shell::AppSettings.put("Browsedates", "Maximize", "No"); // a window closed before
    w.type(password_entry, "abc");
    if (rejected) {
        ui::post(w.handle(), ui::Event{ui::EventKind::rejected, password_entry});
        driver.run();
    } else {
        w.press(ok_button);
    }
    if (driver.box()) {
        std::fprintf(stderr, "[%s|%s]\n", driver.box()->caption.c_str(),
                     driver.box()->text.c_str());
        driver.answer(ui::buttons::abort);
    }
    std::fprintf(stderr, "still running\n");
    std::_Exit(7);
}

TEST_F(Logon, AbortAtOkEndsTheProgramWithoutTheSettingsBookkeeping) {
    EXPECT_EXIT(abort_at_the_stop_box(driver, false), ::testing::ExitedWithCode(0),
                "\\[Stop\\|Incorrect password. Access denied. Use \"Ignore\" to retry.\\]\n$");
    const std::string ini = read_file(folder.path() / "halvorin.ini");
    EXPECT_NE(ini.find("[Browsedates]"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("Sectors"), std::string::npos) << ini;
}

TEST_F(Logon, AbortAfterARejectedEntryEndsTheProgram) {
    EXPECT_EXIT(abort_at_the_stop_box(driver, true), ::testing::ExitedWithCode(0),
                "\\[Stop\\|Incorrect password. Access denied. Use \"Ignore\" to retry.\\]\n$");
    EXPECT_EQ(read_file(folder.path() / "halvorin.ini").find("Sectors"), std::string::npos);
}

// hvsplash runs in a child process: its once-per-run rule lasts for the process.
void open_twice(Driver& driver) {
    driver.start([] { shell::hvsplash(); });
    driver.run();
    auto w = driver.window(shell::logon_title);
    w.type(password_entry, "nobody");
    driver.answer(ui::buttons::ok);
    w.press(cancel_button);
    std::fprintf(stderr, "open after cancel: %d\n", driver.has_window(shell::logon_title));
    bool returned = false;
    driver.start([&] {
        shell::hvsplash();
        returned = true;
    });
    driver.run();
    std::fprintf(stderr, "second call returned: %d, open: %d, operator: '%s'\n", returned,
                 driver.has_window(shell::logon_title), operator_name().c_str());
    std::_Exit(0);
}

TEST_F(Logon, OpensOncePerRun) {
    EXPECT_EXIT(open_twice(driver), ::testing::ExitedWithCode(0),
                "open after cancel: 0\nsecond call returned: 1, open: 0, operator: ''\n");
}

// --- from the program's start -----------------------------------------------------------

class FromTheFrame : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process: no logon yet this run
        ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", owner_password, 1);
        shell::load_globals();
        supply_operators_file();
    }
    void TearDown() override { ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD"); }

    WorkFolder folder;
};

// The whole program in a child process: the frame opens the logon window, the operator logs
// on, and the frame's gates then let the operator through as far as the flag allows.
void log_on_through_the_frame(const char* password) {
    Driver driver;
    shell::register_access_procedures();
    for (const char* name : {"Browsedates", "AdminMenu"})
        shell::register_procedure(name, [name] { std::fprintf(stderr, "ran %s\n", name); });
    driver.start([] { shell::main_program(); });
    driver.run();
    auto frame = driver.window("Halvorin");
    auto w = driver.window(shell::logon_title);
    w.type(password_entry, password);
    w.press(ok_button);
    std::fprintf(stderr, "logged on: %s %s\n", operator_name().c_str(), operator_admin().c_str());
    const int admin_item = frame.find("Go To Admin Menu");
    try {
        frame.menu(admin_item);
    } catch (const std::runtime_error&) {
        std::fprintf(stderr, "admin item greyed when chosen\n");
    }
    while (driver.box()) {
        std::fprintf(stderr, "[%s|%s]\n", driver.box()->caption.c_str(),
                     driver.box()->text.c_str());
        driver.answer(ui::buttons::ok);
    }
    std::fprintf(stderr, "admin item enabled: %d\n", frame.enabled(admin_item) ? 1 : 0);
    frame.menu(frame.find("Open Dates and Times\tF5 Key"));
    frame.close();
    std::_Exit(driver.has_window("Halvorin") ? 3 : 0);
}

// Opening the Administration menu disables the item for "N" before it can be chosen.
TEST_F(FromTheFrame, AClerkLogsOnAndIsKeptOutOfTheAdministrativeMenu) {
    EXPECT_EXIT(log_on_through_the_frame("Clerk1"), ::testing::ExitedWithCode(0),
                "logged on: Chris Clerk N\nadmin item greyed when chosen\nadmin item enabled: "
                "0\nran Browsedates\n");
}

TEST_F(FromTheFrame, AnAdministratorGetsTheAdministrativeMenu) {
    EXPECT_EXIT(log_on_through_the_frame("ABC"), ::testing::ExitedWithCode(0),
                "logged on: Pat Admin Y\nran AdminMenu\nadmin item enabled: 1\nran "
                "Browsedates\n");
}

} // namespace

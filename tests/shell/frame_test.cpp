// The application frame: its menus, keys and help texts, the procedures its items start,
// the clock, the Administration rule, the toolbar handed on to the active child's thread,
// the two files it keeps open and the external report printer.

#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/classlib/window_controller_context.h"
#include "platform/db/error.h"
#include "platform/format/clock.h"
#include "platform/format/date.h"
#include "platform/format/time.h"
#include "platform/runtime/runtime.h"
#include "platform/ui/testing/driver.h"
#include "shell/globals.h"
#include "shell/logon.h"
#include "shell/main_frame.h"
#include "shell/procedures.h"
#include "shell/program.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace halvorin;
namespace ui = platform::ui;
namespace cl = platform::classlib;
namespace fmt = platform::format;
namespace rt = platform::runtime;
using classlib_test::WorkFolder;

// The names the fixture registers. A procedure the frame starts that is missing here would bring
// up the "Procedure not defined" box instead of being noted in ran.
constexpr const char* every_procedure[] = {"hvsplash",        "opendatesgate", "openresourcesgate",
                                           "changeapptsgate", "historygate",   "adminmenugate",
                                           "askdate",         "usersel",       "ShortForm",
                                           "prepostcards",    "aboutproc"};

// One start as the observer saw it: the procedure's name and the stack size asked for, with 0
// where the frame names no size, as for the logon. The defaulted comparison lets whole lists of
// starts be compared at once.
struct Start {
    std::string name;
    std::size_t stack = 0;
    bool operator==(const Start&) const = default;
};

// Lets the test library print a start readably in a failure, such as askdate/25000.
std::ostream& operator<<(std::ostream& os, const Start& s) {
    return os << s.name << "/" << s.stack;
}

// Gives the whole content, or an empty string if the file cannot be opened, so a missing file
// shows up as a failed comparison.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Supplies the operators file as the installation does; the program never creates it.
void supply_operators_file() {
    // The owner is set before create, so the file is made with it; it is the same value the tests
    // put in the environment for the program to open the file with.
    platform::db::File file(data::operators_definition());
    file.set_owner("TESTPW");
    ASSERT_TRUE(file.create());
    ASSERT_TRUE(file.open());
    // Empties the record buffer first, so the fields not assigned below are not stored with
    // leftovers.
    file.clear_record();
    data::assign(file.record_as<data::Operators>().operatorlogonname, "Installer1");
    data::assign(file.record_as<data::Operators>().admin, "Y");
    ASSERT_TRUE(file.add());
    // Closed again so that the program finds the file free when it opens it for itself.
    file.close();
}

// The program's start-up up to the frame, with every procedure the frame starts replaced by
// one that notes where it ran.
class FrameTest : public ::testing::Test {
protected:
    // The order follows the real start-up: environment and operators file first, then globals,
    // error handling and settings, then the data files, which are given the error handler and so
    // need it set up. The procedures are registered last, before a test opens the frame.
    void SetUp() override {
        ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "TESTPW", 1);
        ::setenv("HALVORIN_INSTALLATION", (folder.path() / "installation.ini").c_str(), 1);
        supply_operators_file();
        shell::load_globals();
        shell::AppErrors.set_up();
        shell::AppSettings.set_up("halvorin.ini");
        data::datafilesinit(shell::AppErrors);
        // The lambda looks the request variables up when it is called, not now, so the references
        // belong to the moment of the call and not to this set-up.
        cl::set_frame_context({[] {
                                   return cl::RequestRefs{shell::PendingRequest(),
                                                          shell::PendingResponse(),
                                                          shell::PendingVcrRequest()};
                               },
                               &shell::AppErrors, &shell::AppSettings});
        // Starts from an empty register, so what runs later is known to be one of the noting
        // procedures added below.
        shell::clear_procedures();
        // Called for a start with its name and stack size. It fills starts, while the procedures
        // themselves fill ran, so a test can tell a start that was asked for from a procedure that
        // really ran.
        shell::set_start_observer([this](const std::string& name, std::size_t stack) {
            starts.push_back({name, stack});
        });
        for (const char* name : every_procedure) {
            // ran and ran_on grow together: entry i of both describes the same run. The thread is
            // noted because the tests check that procedures do not run on the frame's own.
            shell::register_procedure(name, [this, name] {
                ran.push_back(name);
                ran_on.push_back(rt::current_thread());
            });
        }
        fmt::set_fixed_clock(4, fmt::time_from_hms(9, 5)); // 1 January 1801, a Thursday
    }

    // The frame goes first, if the test left it open, and driver.run() lets its thread finish.
    // Only then are the data files and the error handler shut down, since the frame holds two of
    // those files open while it runs.
    void TearDown() override {
        if (driver.has_window("Halvorin")) {
            driver.window("Halvorin").close();
        }
        driver.run();
        data::datafileskill();
        shell::AppErrors.shut_down();
        cl::set_frame_context({});
        // The registered procedures and the context refer to this fixture and to set-up that has
        // been undone, so they are dropped before the fixture is destroyed.
        shell::clear_procedures();
        fmt::use_system_clock();
        ::unsetenv("HALVORIN_INSTALLATION");
        ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
    }

    // Runs Main on a program thread as the main program does.
    ui::testing::WindowProbe open_frame() {
        // Main does not return until the frame closes, so it gets a thread of its own and the test
        // goes on with the window. The thread number is noted before Main, so tests can compare
        // against it while the frame is open; response is read on the same thread as soon as Main
        // is back.
        driver.start([this] {
            frame_thread = rt::current_thread();
            shell::Main();
            response = shell::PendingResponse();
            returned = true;
        });
        driver.run();
        return driver.window("Halvorin");
    }

    void set_report_printer(const std::string& program) {
        // Replaces the whole file, so a second call leaves just the new program name. The stream
        // is a temporary and is closed at the end of the statement, so the setting is on disk when
        // this returns.
        std::ofstream(folder.path() / "installation.ini")
            << "[Installation]\nReportPrinterProgram=" << program << "\n";
    }

    // Declared before the driver and so destroyed after it: the folder is still there while the
    // driver is taken down.
    WorkFolder folder;
    ui::testing::Driver driver;
    std::vector<Start> starts;
    std::vector<std::string> ran;
    std::vector<rt::ThreadId> ran_on;
    rt::ThreadId frame_thread = 0;
    // Becomes true after Main has returned, and by then response holds the frame's answer; until
    // that moment response is -1.
    bool returned = false;
    int response = -1;
};

// Compares titles, menus and toolbar texts with fixed lists. Items are compared as whole vectors,
// so a missing, added or moved item fails, and the text must match down to the ampersand and the
// tab before a key name.
TEST_F(FrameTest, TheWindowHasItsTitleMenusAndToolbar) {
    auto f = open_frame();
    EXPECT_EQ(f.title(), "Halvorin");
    const std::vector<std::pair<std::string, std::vector<std::string>>> menus = {
        {"&File", {"&Print Setup ...", "E&xit"}},
        {"&Edit", {"Cu&t", "&Copy", "&Paste"}},
        {"&Scheduler",
         {"Open Dates and Times\tF5 Key", "Open Dates By Resources\tF6 Key",
          "Change Appointments\tF7 Key", "View Past Appointments\tF8 Key"}},
        {"&Reports",
         {"Print Daily Resource Schedules By Date", "Daily Schedule By User Selected Criteria",
          "Daily Schedule - Short Form", "Special Reports, Labels", "Print Post Card Labels"}},
        {"&Administration", {"Go To Admin Menu"}},
        {"&Window", {"T&ile", "&Cascade", "&Arrange Icons"}},
        {"&Help", {"&Contents", "&Search for Help On...", "&How to Use Help", "&About"}},
    };
    for (int i = 0; i < static_cast<int>(menus.size()); ++i) {
        SCOPED_TRACE(menus[i].first);
        int id = f.find(menus[i].first);
        // Menus have negative numbers. The check also catches 0, which find gives for a text it
        // does not know, before the number is used.
        ASSERT_LT(id, 0);
        EXPECT_EQ(f.menu_items(id), menus[i].second);
    }
    // The toolbar, left to right, with the frame's own tooltips.
    const std::vector<std::pair<int, std::string>> buttons = {{2005, "Go to the First Page"},
                                                              {2007, "Go to the Prior Page"},
                                                              {2009, "Go to the Prior Record"},
                                                              {2010, "Locate record"},
                                                              {2008, "Go to the Next Record"},
                                                              {2006, "Go to the Next Page"},
                                                              {2004, "Go to the Last Page"},
                                                              {2003, "Select This Record"},
                                                              {2000, "Insert a New Record"},
                                                              {2001, "Edit This Record"},
                                                              {2002, "Delete This Record"},
                                                              {2011, "Previous value"},
                                                              {2012, "Get Help"}};
    // One text serves two places: the tooltip, and the status line once the button is highlighted.
    for (const auto& [id, tip] : buttons) {
        EXPECT_EQ(f.tip(id), tip) << id;
        f.highlight(id);
        EXPECT_EQ(f.status_text(), tip) << id;
    }
}

// Highlights one entry after another and reads the status line. The last five entries are menus
// themselves, which have help texts of their own.
TEST_F(FrameTest, EveryItemShowsItsHelpText) {
    auto f = open_frame();
    const std::pair<const char*, const char*> items[] = {
        {"&Print Setup ...", "Setup printer"},
        {"E&xit", "Exit this application"},
        {"Cu&t", "Remove item to Windows Clipboard"},
        {"&Copy", "Copy item to Windows Clipboard"},
        {"&Paste", "Paste contents of Windows Clipboard"},
        {"Open Dates and Times\tF5 Key", "Find Open Dates & Times"},
        {"Open Dates By Resources\tF6 Key", "View Resources by Dates and Times"},
        {"Change Appointments\tF7 Key", "Change Previously Scheduled Appointments"},
        {"View Past Appointments\tF8 Key", "View Previous Appointments"},
        {"Print Daily Resource Schedules By Date", "Prints Daily Resource Schedules"},
        {"Daily Schedule By User Selected Criteria", "Prints appointment data by your selections"},
        {"Daily Schedule - Short Form", "Less information, daily schedule"},
        {"Special Reports, Labels", "A variety of special reports, labels"},
        {"Print Post Card Labels", "Special dual labels for postcards"},
        {"T&ile", "Make all open windows visible"},
        {"&Cascade", "Stack all open windows"},
        {"&Arrange Icons", "Align all window icons"},
        {"&Contents", "View the contents of the help file"},
        {"&Search for Help On...", "Search for help on a subject"},
        {"&How to Use Help", "How to use Windows Help"},
        {"&About", "About Halvorin"},
        {"&Scheduler", "Start Scheduling From HERE"},
        {"&Reports", "Report data"},
        {"&Administration", "Go to program administration menu"},
        {"&Window", "Create and Arrange windows"},
        {"&Help", "Windows Help"},
    };
    for (const auto& [text, help] : items) {
        int id = f.find(text);
        ASSERT_NE(id, 0) << text;
        f.highlight(id);
        EXPECT_EQ(f.status_text(), help) << text;
    }
    // This item has no help text. It is highlighted right after "&Help", whose text is "Windows
    // Help", so an empty line also shows that the previous text does not stay behind.
    f.highlight(f.find("Go To Admin Menu"));
    EXPECT_EQ(f.status_text(), "");
}

// The logon starts as the frame opens, on another thread, with 0 as its stack size.
TEST_F(FrameTest, OpeningStartsTheLogonOnceWithTheMinimumStack) {
    auto f = open_frame();
    EXPECT_EQ(starts, (std::vector<Start>{{"hvsplash", 0}}));
    ASSERT_EQ(ran, std::vector<std::string>{"hvsplash"});
    EXPECT_NE(ran_on[0], frame_thread);
    // A menu choice and a timer tick give the frame more events to handle; the count staying at 1
    // shows that the start belongs to opening and not to the event loop.
    f.menu("T&ile");
    driver.tick();
    EXPECT_EQ(starts.size(), 1u);
}

// Goes through the items that start a procedure and checks name, stack size and thread, first from
// the menu and then, where there is one, from the function key.
TEST_F(FrameTest, ItemsAndKeysStartTheirProceduresOnThreadsOfTheirOwn) {
    auto f = open_frame();
    struct Case {
        const char* item;
        // 0 marks an item without a key, and the second half of the check is skipped for it.
        ui::KeyCode key;
        Start start;
    };
    const Case cases[] = {
        {"Open Dates and Times\tF5 Key", ui::keys::f(5), {"opendatesgate", 50000}},
        {"Open Dates By Resources\tF6 Key", ui::keys::f(6), {"openresourcesgate", 25000}},
        {"Change Appointments\tF7 Key", ui::keys::f(7), {"changeapptsgate", 25000}},
        {"View Past Appointments\tF8 Key", ui::keys::f(8), {"historygate", 25000}},
        {"Print Daily Resource Schedules By Date", 0, {"askdate", 25000}},
        {"Daily Schedule By User Selected Criteria", 0, {"usersel", 25000}},
        {"Daily Schedule - Short Form", 0, {"ShortForm", 25000}},
        {"Print Post Card Labels", 0, {"prepostcards", 25000}},
        {"Go To Admin Menu", 0, {"adminmenugate", 25000}},
        {"&About", 0, {"aboutproc", 25000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Clears what the case before left, and for the first case the logon's start, so the exact
        // comparisons below count this item alone.
        starts.clear();
        ran.clear();
        ran_on.clear();
        f.menu(c.item);
        EXPECT_EQ(starts, std::vector<Start>{c.start});
        ASSERT_EQ(ran, std::vector<std::string>{c.start.name});
        EXPECT_NE(ran_on[0], frame_thread);
        if (c.key != 0) {
            f.key(c.key);
            // The key has to do just what the item did, so the same start appears twice, for
            // example opendatesgate/50000 for the item and again for F5.
            EXPECT_EQ(starts, (std::vector<Start>{c.start, c.start}));
            ASSERT_EQ(ran.size(), 2u);
            EXPECT_NE(ran_on[1], ran_on[0]); // a new thread each time
        }
    }
    // No box after the whole round means that no name was unknown, and the frame still takes
    // input, so it waited for none of the procedures.
    EXPECT_FALSE(driver.box());
    EXPECT_TRUE(f.accepts_input());
}

TEST_F(FrameTest, AProcedureNotYetBuiltShowsProcedureNotDefined) {
    // Undoes the registration made in SetUp before the frame opens, so even the logon is unknown.
    shell::clear_procedures();
    auto f = open_frame();
    // The logon itself is not registered here either.
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Procedure not defined");
    EXPECT_EQ(driver.box()->text, "The Procedure hvsplash has not been defined.");
    // The logon's box has to be answered first, or the next check would find it and not the one
    // for ShortForm.
    driver.answer(ui::buttons::ok);
    f.menu("Daily Schedule - Short Form");
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->text, "The Procedure ShortForm has not been defined.");
    // Only the thread that could not find its procedure waits for the answer.
    EXPECT_NE(driver.box()->thread, frame_thread);
    EXPECT_TRUE(f.accepts_input());
    driver.answer(ui::buttons::ok);
    EXPECT_TRUE(driver.has_window("Halvorin"));
}

// The fixture's clock stands at serial 4 and 9:05, which gives the first two texts. Hours below
// ten keep a leading blank, and seconds are dropped, not rounded: 21:59:59 shows as " 9:59PM".
TEST_F(FrameTest, TheClockShowsTheWeekdayTheDateAndTheTimeAndTicks) {
    auto f = open_frame();
    EXPECT_EQ(f.text(shell::frame_date_prompt), "Thursday, January 1, 1801");
    EXPECT_EQ(f.text(shell::frame_time_prompt), " 9:05AM");
    fmt::set_fixed_clock(fmt::date_from_mdy(12, 23, 2026), fmt::time_from_hms(21, 59, 59));
    EXPECT_EQ(f.text(shell::frame_date_prompt), "Thursday, January 1, 1801"); // until the timer
    // The prompts change on the timer, so a new clock value shows after a tick and not before.
    driver.tick();
    EXPECT_EQ(f.text(shell::frame_date_prompt), "Wednesday, December 23, 2026");
    EXPECT_EQ(f.text(shell::frame_time_prompt), " 9:59PM");
}

// Calls the two text functions directly, without a window. The seven dates fall on seven different
// weekdays, a leap day among them.
TEST(FrameClock, TextsForEachWeekdayAndTime) {
    const std::pair<fmt::DaySerial, const char*> days[] = {
        {4, "Thursday, January 1, 1801"},
        {fmt::date_from_mdy(12, 20, 2026), "Sunday, December 20, 2026"},
        {fmt::date_from_mdy(12, 21, 2026), "Monday, December 21, 2026"},
        {fmt::date_from_mdy(12, 22, 2026), "Tuesday, December 22, 2026"},
        {fmt::date_from_mdy(9, 30, 2026), "Wednesday, September 30, 2026"},
        {fmt::date_from_mdy(12, 25, 2026), "Friday, December 25, 2026"},
        {fmt::date_from_mdy(2, 29, 2020), "Saturday, February 29, 2020"},
    };
    for (const auto& [day, text] : days) {
        EXPECT_EQ(shell::clock_date_text(day), text);
    }
    // The edges of the twelve-hour clock: hours 0 and 12 are both written as 12, with AM and PM
    // telling them apart, and the last hundredth of the day is still 11:59PM.
    EXPECT_EQ(shell::clock_time_text(fmt::midnight), "12:00AM");
    EXPECT_EQ(shell::clock_time_text(fmt::time_from_hms(12, 0)), "12:00PM");
    EXPECT_EQ(shell::clock_time_text(fmt::time_from_hms(23, 59, 59, 99)), "11:59PM");
}

// Takes the flag through its three states in one frame: empty, "Y" and "N". The item is usable in
// the first two and greyed in the last.
TEST_F(FrameTest, GoToAdminMenuFollowsTheAdministratorFlag) {
    auto f = open_frame();
    // The numbers are looked up once and stay good for the whole test, also after the item is
    // greyed.
    const int item = f.find("Go To Admin Menu");
    const int menu = f.find("&Administration");
    // Nobody logged on: it stays enabled and starts the gate.
    f.menu(item);
    EXPECT_TRUE(f.enabled(item));
    // Looks at the last entry because the logon's start is still first in the list.
    EXPECT_EQ(starts.back(), (Start{"adminmenugate", 25000}));
    EXPECT_EQ(ran.back(), "adminmenugate");
    // An administrator: enabled, and the gate starts.
    shell::assign(shell::OperatorAdmin, "Y");
    starts.clear();
    f.menu(item);
    EXPECT_TRUE(f.enabled(item));
    EXPECT_EQ(starts, (std::vector<Start>{{"adminmenugate", 25000}}));
    // An operator with "N": opening the menu disables the item, for good.
    shell::assign(shell::OperatorAdmin, "N");
    starts.clear();
    // Changing the flag alone does nothing to the item; it is read when the Administration menu
    // opens, so this step is what greys it.
    f.menu(menu);
    EXPECT_FALSE(f.enabled(item));
    EXPECT_THROW(f.menu(item), std::runtime_error); // greyed: it cannot be chosen
    EXPECT_FALSE(f.enabled(item));
    // Neither opening the menu nor the refused choice started the gate.
    EXPECT_TRUE(starts.empty());
}

// Choosing the item does two things in the frame: it greys the item when the flag is "N", and it
// starts the gate regardless. Whether the operator gets in is left to the gate.
TEST_F(FrameTest, ChoosingAdminMenuWithTheFlagNDisablesItAndStillStartsTheGate) {
    auto f = open_frame();
    const int item = f.find("Go To Admin Menu");
    // The item chosen by its window event, without the menu being opened first.
    shell::assign(shell::OperatorAdmin, "N");
    // Posting the event goes straight to the frame's event loop. Choosing through the menu, as the
    // test above does, would have been refused once the item was greyed.
    ui::post(f.handle(), ui::Event{ui::EventKind::accepted, item});
    driver.run();
    EXPECT_FALSE(f.enabled(item));
    EXPECT_EQ(starts.back(), (Start{"adminmenugate", 25000}));
}

// A browse-like child window on a thread of its own: notes the accepted events it gets.
// "Browse B" stands below and right of the others, so that a part of each shows.
void child_window(const std::string& title, std::vector<std::string>& log) {
    ui::WindowDesc d;
    // Only the title "Browse B" gets the offset of 60; any other title is placed at 10.
    const int at = title == "Browse B" ? 60 : 10;
    d.title = title;
    d.kind = ui::WindowKind::child;
    d.at = {at, at, 200, 80};
    // The button gives the window a control to focus, which a test uses to make this child active.
    d.controls = {ui::button("&Close").at_(140, 60, 50, 14)};
    ui::Window w(d);
    w.open();
    while (auto e = w.next_event()) {
        if (e->kind == ui::EventKind::accepted) {
            // Writes the control and the thread that received it, so an entry such as "2008 on"
            // followed by a thread number proves where the button arrived as well as which one it
            // was.
            log.push_back(std::to_string(e->control) + " on " +
                          std::to_string(rt::current_thread()));
        }
        if (e->kind == ui::EventKind::close_window) {
            // Leaving the loop ends the function, and the window object and the thread's work end
            // with it.
            break;
        }
    }
}

// Opens two children on two threads, presses toolbar buttons on the frame and reads from the logs
// which thread got them.
TEST_F(FrameTest, ToolbarButtonsReachTheThreadOfTheActiveChild) {
    auto f = open_frame();
    std::vector<std::string> log_a, log_b;
    rt::ThreadId a = driver.start([&] { child_window("Browse A", log_a); });
    // Run between the two starts, so that Browse A is open before Browse B. That order decides
    // their numbers in the Window menu and leaves B active.
    driver.run();
    rt::ThreadId b = driver.start([&] { child_window("Browse B", log_b); });
    driver.run();
    ASSERT_TRUE(driver.window("Browse B").is_active());
    EXPECT_EQ(f.menu_items(f.find("&Window")),
              (std::vector<std::string>{"T&ile", "&Cascade", "&Arrange Icons", "&1 Browse A",
                                        "&2 Browse B"}));
    f.toolbar(2008);
    EXPECT_EQ(log_b, std::vector<std::string>{"2008 on " + std::to_string(b)});
    EXPECT_TRUE(log_a.empty());
    // Focusing a control in A makes A the active child, so the next buttons must go there and B's
    // log must stay at one entry.
    driver.window("Browse A").focus(1);
    ASSERT_TRUE(driver.window("Browse A").is_active());
    f.toolbar(2000);
    f.toolbar(2012);
    EXPECT_EQ(log_a, (std::vector<std::string>{"2000 on " + std::to_string(a),
                                               "2012 on " + std::to_string(a)}));
    EXPECT_EQ(log_b.size(), 1u);
    // The frame starts nothing for a toolbar button.
    EXPECT_EQ(starts.size(), 1u);
    // Ends both child threads while the logs they write to by reference still exist, and leaves
    // the frame without a child for the last check.
    driver.window("Browse A").close();
    driver.window("Browse B").close();
    // With no child window the buttons do nothing.
    f.toolbar(2005);
    EXPECT_TRUE(f.accepts_input());
}

TEST_F(FrameTest, TheFrameKeepsTheSlotsAndOperatorsFilesOpenUntilItCloses) {
    auto f = open_frame();
    // Another thread of the program cannot make a file new while the frame has it open.
    auto try_create = [&](platform::db::File& file) {
        // Written by the other thread and read after driver.run(), when the attempt has been made.
        platform::db::ErrorCode code{};
        driver.start([&] { code = file.create().code; });
        driver.run();
        return code;
    };
    EXPECT_EQ(try_create(data::dates_file()), platform::db::ErrorCode::AccessDenied);
    EXPECT_EQ(try_create(data::operators_file()), platform::db::ErrorCode::AccessDenied);
    // Ends Main through the menu, so the checks below see its return, its response and the files
    // let go.
    f.menu("E&xit");
    ASSERT_TRUE(returned);
    EXPECT_FALSE(driver.has_window("Halvorin"));
    EXPECT_EQ(response, cl::responses::cancelled);
    // The same create that was denied now succeeds, which ties the denial to the open frame and
    // not to the file or the thread.
    EXPECT_EQ(try_create(data::dates_file()), platform::db::ErrorCode::None);
    // No geometry is kept for the frame.
    EXPECT_FALSE(shell::AppSettings.get("Main", "Maximize"));
}

// Tries an empty program name and a path with nothing at it. In both cases the start reports
// false, and choosing the item shows no box and leaves the frame usable.
TEST_F(FrameTest, SpecialReportsWithoutItsProgramShowsNothing) {
    auto f = open_frame();
    for (const std::string& program :
         {std::string(), (folder.path() / "no-such-printer").string()}) {
        SCOPED_TRACE(program);
        set_report_printer(program);
        EXPECT_FALSE(shell::start_report_printer());
        f.menu("Special Reports, Labels");
        EXPECT_FALSE(driver.box());
        EXPECT_TRUE(f.accepts_input());
        EXPECT_EQ(starts.size(), 1u); // the logon only
    }
}

// The program to start is a small script that writes down the arguments it was given. Its path
// holds blanks and a semicolon, which must reach the system as one name.
TEST_F(FrameTest, SpecialReportsStartsTheReportPrinterWithItsArgumentsAndNoShell) {
    // A name a shell would split and run a second command from.
    const std::filesystem::path dir = folder.path() / "report writer; touch hacked";
    std::filesystem::create_directories(dir);
    const std::filesystem::path program = dir / "printer";
    // It also writes whether the operators file's password reached it: it must not.
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$PWD/args.tmp\"\n"
                              "echo \"${HALVORIN_OPERATORS_FILE_PASSWORD-withheld}\" >> "
                              "\"$PWD/args.tmp\"\n"
                              "mv \"$PWD/args.tmp\" \"$PWD/args.txt\"\n";
    // A newly written file is not executable; without this the script could not be started.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    set_report_printer(program.string());
    auto f = open_frame();
    f.menu("Special Reports, Labels");
    EXPECT_FALSE(driver.box());
    EXPECT_TRUE(f.accepts_input()); // the frame did not wait
    // The printer runs on its own; wait for what it wrote (not for a time).
    const auto args = folder.path() / "args.txt";
    // Waits at most 2000 times 10 ms, about 20 seconds, and stops as soon as the file is there.
    // The script fills args.tmp and renames it at the end, so args.txt is complete from the moment
    // it exists.
    for (int i = 0; i < 2000 && !std::filesystem::exists(args); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One argument to a line, then the script's last line: the shell writes "withheld" there only
    // if the variable is not set at all, since an empty value would give an empty line.
    EXPECT_EQ(read_file(args), "-W\npack1.txr\nwithheld\n");
    // Had a shell taken the path apart at the semicolon, the touch in it would have run and left
    // this file behind.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "hacked"));
}

// Takes one picture with a child window open and one without; the second check is just that a name
// came back.
TEST_F(FrameTest, Screenshot) {
    open_frame();
    std::vector<std::string> log;
    driver.start([&] { child_window("Open Dates and Times", log); });
    driver.run();
    const std::string shot = driver.screenshot("main-frame");
    EXPECT_TRUE(std::filesystem::exists(shot));
    driver.window("Open Dates and Times").close();
    EXPECT_FALSE(driver.screenshot("main-frame-empty").empty());
}

// The whole program, in a child process since a fatal error ends it.
TEST(FrameStartUp, WithoutTheOperatorsFileTheProgramEndsBeforeTheFrameShows) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process: Qt has threads
    WorkFolder folder;
    ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "TESTPW", 1);
    auto body = [] {
        shell::load_globals();
        ui::testing::Driver driver;
        shell::clear_procedures();
        // Counts starts during start-up. It must still be 0 when the error box is up, since the
        // logon would start with the frame.
        int started = 0;
        shell::set_start_observer([&](const std::string&, std::size_t) { ++started; });
        driver.start([] { shell::main_program(); });
        driver.run();
        // The parent compares what the child writes to stderr, so the state is printed there,
        // before a box is answered and the program goes on to end.
        std::fprintf(stderr, "frame shown: %d, started: %d\n",
                     driver.has_window("Halvorin") ? 1 : 0, started);
        // Answers the boxes one after another. The limit of four keeps a box that returns again
        // and again from holding the child forever.
        for (int i = 0; i < 4 && driver.box(); ++i) {
            std::fprintf(stderr, "[%s|%s]\n", driver.box()->caption.c_str(),
                         driver.box()->text.c_str());
            driver.answer(ui::buttons::ok);
        }
        // Reached only if answering the boxes did not end the program. The code 7 then differs
        // from the 0 expected below, so the test fails instead of passing on the text alone.
        std::_Exit(7);
    };
    // Asks for exit code 0 and, in this order, no frame and no start, the file error naming
    // opid.tps, then the Halt box.
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0),
                "frame shown: 0, started: 0\n\\[File Access Error\\|File \\(opid.tps\\) could not "
                "be opened.  Error: File Not Found.  Press OK to end this application\\].*"
                "\\[Halt\\|File Access Error\\]");
    ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
}

// The real procedures run here, not noting ones: logon, gates and frame together in one child
// process, with nobody logging on.
TEST(FrameStartUp, TheLogonOpensWithTheFrameAndTheGatesGuardTheMenus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process: Qt has threads
    WorkFolder folder;
    ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "TESTPW", 1);
    // In the threadsafe style the child runs this test again from its start up to EXPECT_EXIT, so
    // the file and the variable are set up there too before the body needs them.
    supply_operators_file();
    auto body = [] {
        shell::load_globals();
        shell::clear_procedures();
        ui::testing::Driver driver;
        bool finished = false;
        driver.start([&] {
            shell::main_program();
            finished = true;
        });
        driver.run();
        std::fprintf(stderr, "logon: %d\n", driver.has_window(shell::logon_title) ? 1 : 0);
        // Cancelling the logon closes it without an operator, the state the two gates are then
        // tried in.
        driver.window(shell::logon_title).press(shell::logon_controls::cancel_button);
        auto f = driver.window("Halvorin");
        // F5 starts the open dates gate, which answers with the Access Denied box printed below.
        f.key(ui::keys::f(5)); // nobody logged on
        for (int i = 0; i < 2 && driver.box(); ++i) {
            std::fprintf(stderr, "[%s|%s]\n", driver.box()->caption.c_str(),
                         driver.box()->text.c_str());
            driver.answer(ui::buttons::ok);
        }
        f.menu("Go To Admin Menu"); // the gate does nothing for nobody
        // "admin: 0 1" is expected: no box from the admin gate, and the item still enabled because
        // no flag has been set.
        std::fprintf(stderr, "admin: %d %d\n", driver.box() ? 1 : 0,
                     f.enabled(f.find("Go To Admin Menu")) ? 1 : 0);
        f.menu("E&xit");
        std::fprintf(stderr, "finished: %d\n", finished ? 1 : 0);
        // The exit code carries the last result: 0 if main_program returned after Exit, 3 if it
        // was still running.
        std::_Exit(finished ? 0 : 3);
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0),
                "logon: 1\n.*\\[Access Denied\\|An incorrect password was entered.\n"
                "Please exit Halvorin and try again.\\]\n.*admin: 0 1\n.*finished: 1");
    ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
}

} // namespace

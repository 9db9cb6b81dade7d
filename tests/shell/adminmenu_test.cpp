// The administrative menu inside the real frame, reached through the real administrative
// gate: its menus and status texts, the procedures its items start (small stand-ins
// registered under the real names), the ways it closes and what it leaves behind.

#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/classlib/window_controller_context.h"
#include "platform/runtime/runtime.h"
#include "platform/ui/testing/driver.h"
#include "shell/adminmenu.h"
#include "shell/gates.h"
#include "shell/globals.h"
#include "shell/main_frame.h"
#include "shell/procedures.h"

#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace halvorin;
namespace ui = platform::ui;
namespace cl = platform::classlib;
namespace rt = platform::runtime;
using classlib_test::WorkFolder;

constexpr const char* menu_title = "Administrative Functions";

// Pairs a menu text with the registry name it starts. The text must be exact, ampersand included:
// "&People File" starts BrowsePeople, while "People File" starts cleanpeople. The order of the
// table counts as well, because AnItemNotYetBuiltShowsProcedureNotDefinedNamingIt picks rows by
// index, so a row inserted near the top would shift its choices.
struct ItemCase {
    const char* item;
    const char* procedure;
};

// Every item that starts a procedure, with the procedure's name.
const ItemCase item_cases[] = {
    {"&Set Up Resource Calendars", "Browsesetup"},
    {"&Operator Passwords", "BrowseOpid"},
    {"&People File", "BrowsePeople"},
    {"&Reason File", "BrowseReasons"},
    {"R&esource Name File", "updateresources"},
    {"&Holiday File", "brwholiday"},
    {"Date File", "masterdate"},
    {"Daily Resource Schedules", "askdate"},
    {"Setups For Resources", "setsels"},
    {"User Selected Criteria", "usersel"},
    {"Dates File", "cleanints1"},
    {"Resource Setups File", "cleansetup"},
    {"Operator Passwords File", "cleanopid"},
    {"People File", "cleanpeople"},
    {"Reasons File", "cleanreason"},
    {"Resource Name File", "clearresources"},
    {"Resource SetUps Index", "buildsetup"},
    {"Dates Index", "builddate"},
    {"Resource Name Index", "buildresnames"},
    {"People Index", "buildpeople"},
    {"Reasons Index", "buildreasons"},
    {"Holiday Index", "buildholiday"},
    {"Import Data To People File", "preimportpeople"},
    {"Export Schedule Data", "WindowExportFile"},
    {"About", "adminabout"},
};

// Returns the whole file with its spaces and line ends, so two results can be compared exactly. A
// file that cannot be opened gives an empty string.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Writes the single administrator record the start-up works with. The owner text has to stay equal
// to the one SetUp exports, and a failed assertion returns to SetUp without ending it.
void supply_operators_file() {
    platform::db::File file(data::operators_definition());
    file.set_owner("TESTPW");
    ASSERT_TRUE(file.create());
    ASSERT_TRUE(file.open());
    file.clear_record();
    data::assign(file.record_as<data::Operators>().operatorlogonname, "Installer1");
    data::assign(file.record_as<data::Operators>().admin, "Y");
    ASSERT_TRUE(file.add());
    file.close();
}

// The program's start-up up to the frame, an administrator logged on, and the menu opened
// through the frame's "Go To Admin Menu".
class AdminMenuTest : public ::testing::Test {
protected:
    // A started procedure: a window of its own with one button that counts presses.
    struct StandIn {
        // The registry name the procedure was started under. Its window title is this name
        // followed by " window".
        std::string name;
        // Taken inside the procedure itself, so tests can compare it with the menu's thread and
        // ask whether it is still alive.
        rt::ThreadId thread = 0;
        int presses = 0;
        // Set after the window is closed, as the procedure's last act, so true means its event
        // loop has finished.
        bool ended = false;
    };

    void SetUp() override {
        ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "TESTPW", 1);
        ::setenv("HALVORIN_INSTALLATION", (folder.path() / "installation.ini").c_str(), 1);
        supply_operators_file();
        shell::load_globals();
        shell::AppErrors.set_up();
        shell::AppSettings.set_up("halvorin.ini");
        data::datafilesinit(shell::AppErrors);
        // The pending values are looked up when the lambda is called and not when the context is
        // set, so they are those of the moment of the call.
        cl::set_frame_context({[] {
                                   return cl::RequestRefs{shell::PendingRequest(),
                                                          shell::PendingResponse(),
                                                          shell::PendingVcrRequest()};
                               },
                               &shell::AppErrors, &shell::AppSettings});
        // The registry is shared beyond this fixture, so it is emptied before the procedures
        // wanted here are added.
        shell::clear_procedures();
        shell::register_access_procedures();
        shell::register_admin_menu();
        shell::register_procedure("hvsplash", [] {}); // logged on below instead
        // Stores the name and stack size together, which lets a test compare the whole list of
        // starts in one step.
        shell::set_start_observer([this](const std::string& name, std::size_t stack) {
            starts.emplace_back(name, stack);
        });
        shell::assign(shell::OperatorRealName, "Pat Admin");
        shell::assign(shell::OperatorAdmin, "Y");
    }

    void TearDown() override {
        // More than one box may be waiting, so they are answered until none is left, before the
        // windows behind them are closed.
        while (driver.box()) {
            driver.answer(ui::buttons::ok);
        }
        // The frame is skipped in this pass and closed after the windows that were opened from it.
        for (const std::string& title : driver.titles()) {
            if (title != "Halvorin" && driver.has_window(title)) {
                driver.window(title).close();
            }
        }
        if (driver.has_window("Halvorin")) {
            driver.window("Halvorin").close();
        }
        // Gives the closed windows' threads their chance to end while the data files and settings
        // still exist.
        driver.run();
        data::datafileskill();
        shell::AppSettings.shut_down();
        shell::AppErrors.shut_down();
        cl::set_frame_context({});
        shell::clear_procedures();
        ::unsetenv("HALVORIN_INSTALLATION");
        ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
    }

    // Registers a stand-in under each real name.
    void register_stand_ins() {
        // The name is copied into the lambda, which outlives this loop, while the fixture is held
        // by pointer.
        for (const ItemCase& c : item_cases) {
            shell::register_procedure(c.procedure, [this, name = std::string(c.procedure)] {
                stand_ins.push_back({name, rt::current_thread()});
                const std::size_t me = stand_ins.size() - 1;
                ui::WindowDesc d;
                d.title = name + " window";
                d.kind = ui::WindowKind::child;
                d.at = {0, 0, 120, 40};
                // The window's one control, so it is number 1, both in the event test below and in
                // the tests' press(1).
                d.controls = {ui::button("Work").at_(4, 4, 50, 14)};
                ui::Window w(d);
                w.open();
                // The loop ends on a close event or when next_event has nothing more to give. The
                // close event does not end the procedure by itself; the code after the loop closes
                // the window and marks the end.
                while (auto e = w.next_event()) {
                    if (e->kind == ui::EventKind::close_window) {
                        break;
                    }
                    if (e->kind == ui::EventKind::accepted && e->control == 1) {
                        ++stand_ins[me].presses;
                    }
                }
                w.close();
                stand_ins[me].ended = true;
            });
        }
    }

    void open_frame() {
        driver.start([] { shell::Main(); });
        driver.run();
        ASSERT_TRUE(driver.has_window("Halvorin"));
    }

    // The frame's "Go To Admin Menu": the gate's thread runs the menu.
    ui::testing::WindowProbe open_menu() {
        // Starts are cleared before and after the menu opens. The second clearing removes what
        // opening the menu itself reported, so tests see just the items they choose.
        starts.clear();
        driver.window("Halvorin").menu("Go To Admin Menu");
        // Another menu with this title may already be open. TwoMenusAtOnceEachOnItsOwnThread
        // counts on getting the new one here and checks that the two handles differ.
        auto m = driver.window(menu_title);
        starts.clear();
        return m;
    }

    std::vector<std::string> stand_in_titles() const {
        std::vector<std::string> v;
        for (const std::string& t : driver.titles()) {
            // " window" is 7 characters long. For "Browsesetup window", 18 characters, the
            // comparison starts at 11. The size test comes first because size() - 7 is unsigned
            // and would wrap round for a shorter title.
            if (t.size() > 7 && t.compare(t.size() - 7, 7, " window") == 0) {
                v.push_back(t);
            }
        }
        return v;
    }

    // Declared first and so destroyed last, after the driver that works with files in it.
    WorkFolder folder;
    ui::testing::Driver driver;
    std::vector<std::pair<std::string, std::size_t>> starts;
    std::vector<StandIn> stand_ins;
};

TEST_F(AdminMenuTest, MenusItemsAndStatusTexts) {
    open_frame();
    auto m = open_menu();
    EXPECT_EQ(m.title(), menu_title);
    EXPECT_TRUE(m.accepts_input());

    // Each menu with its items as shown, then the status text of each, "" for none.
    struct MenuCase {
        // The status text is what highlighting the menu itself shows. The pairs in items hold an
        // item's text and its own status text.
        const char* menu;
        const char* status;
        std::vector<std::pair<const char*, const char*>> items;
    };
    // The three submenus appear twice, as items of "File &Operations" and as rows of their own
    // after it. The rows must stay in the order of the real menu, because the loop below checks
    // the numbering against it.
    const MenuCase menus[] = {
        {"&File",
         "",
         {{"Printer Setup", ""}, {"&Close THIS Menu", ""}, {"Exit Halvorin Program", ""}}},
        {"&Set Up Files",
         "Create and Maintain Set Up  Files",
         {{"&Set Up Resource Calendars", "Set Up Resource Calendars"},
          {"&Operator Passwords", "Set Passwords"},
          {"&People File", "Set Up People File"},
          {"&Reason File", "Set Up Reason File"},
          {"R&esource Name File", "Set up resources names and types"},
          {"&Holiday File", "Set up Holidays"}}},
        {"Keymarshal's Date File",
         "Full access for keymarshals",
         {{"Date File", "Keymarshal's Date File"}}},
        {"    &Reports",
         "",
         {{"Daily Resource Schedules", "Daily Schedules"},
          {"Setups For Resources", "Print Resource Setups"},
          {"User Selected Criteria", ""}}},
        {"File &Operations",
         "",
         {{"Delete Records        .", ""}, {"Rebuild Indexes", ""}, {"Imports, Exports", ""}}},
        {"Delete Records        .",
         "",
         {{"Dates File", ""},
          {"Resource Setups File", ""},
          {"Operator Passwords File", ""},
          {"People File", ""},
          {"Reasons File", ""},
          {"Resource Name File", ""}}},
        {"Rebuild Indexes",
         "",
         {{"Resource SetUps Index", ""},
          {"Dates Index", ""},
          {"Resource Name Index", ""},
          {"People Index", ""},
          {"Reasons Index", ""},
          {"Holiday Index", ""}}},
        {"Imports, Exports",
         "",
         {{"Import Data To People File", ""}, {"Export Schedule Data", ""}}},
        {" Help",
         "",
         {{"How To Use Help", ""}, {"Contents", ""}, {"Search Help", ""}, {"About", ""}}},
    };
    // Menu numbers are negative and fall from one menu to the next, so starting at 0 lets the
    // first pass. Numbers such as -1, -5, -9 would be accepted, but -5 followed by -1 would not.
    int previous = 0;
    for (const MenuCase& c : menus) {
        SCOPED_TRACE(c.menu);
        const int id = m.find(c.menu);
        // Stops the test if the menu was not found, since the calls below need a valid number.
        ASSERT_LT(id, 0);
        // Numbered in menu order, so each menu comes after the one before.
        EXPECT_LT(id, previous);
        previous = id;
        std::vector<std::string> texts;
        for (const auto& [text, status] : c.items) {
            texts.push_back(text);
        }
        EXPECT_EQ(m.menu_items(id), texts);
        // An entry without a status text has to blank the line, not leave the last one standing.
        // Here "    &Reports" must show nothing straight after "Date File" showed "Keymarshal's
        // Date File".
        m.highlight(id);
        EXPECT_EQ(m.status_text(), c.status);
        for (const auto& [text, status] : c.items) {
            const int item = m.find(text);
            ASSERT_LT(item, 0) << text;
            m.highlight(item);
            EXPECT_EQ(m.status_text(), status) << text;
        }
    }
    EXPECT_FALSE(driver.box());
    EXPECT_TRUE(starts.empty()); // highlighting starts nothing

    // F1 opens help at the menu's topic.
    std::ofstream(folder.path() / "halvorin.hlp")
        << "<html><body><h1><a name=\"Contents\">Contents</a></h1>"
           "<h2><a name=\"Halvorin Administrative Menu\">Administrative Menu</a></h2>"
           "<p>Set up files.</p></body></html>";
    // The help file has just been written, and one of its anchors carries the topic name expected
    // below.
    m.key(ui::keys::f1);
    EXPECT_TRUE(driver.help_showing());
    EXPECT_EQ(driver.help_topic(), "Halvorin Administrative Menu");
}

// The printer set-up dialog the toolkit shows for "Printer Setup"; null when none.
QWidget* print_setup_dialog() {
    // The dialog belongs to the toolkit, so it is looked for among Qt's own widgets. Hidden ones
    // are passed over, as a closed dialog may still be in the list.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowTitle() == "Print Setup") {
            return w;
        }
    }
    return nullptr;
}

TEST_F(AdminMenuTest, TheStandardItemsStartNothingAndLeaveTheMenuOpen) {
    std::ofstream(folder.path() / "halvorin.hlp")
        << "<html><body><h1><a name=\"Contents\">Contents</a></h1></body></html>";
    open_frame();
    auto m = open_menu();
    // Makes sure that a dialog found after the choice was opened by that choice.
    ASSERT_EQ(print_setup_dialog(), nullptr);
    m.menu("Printer Setup");
    QWidget* dialog = print_setup_dialog();
    ASSERT_NE(dialog, nullptr);
    // The choice returns with the dialog still showing, so the test has to close it before going
    // on with the menu.
    dialog->close();
    driver.run();
    for (const char* item : {"How To Use Help", "Contents", "Search Help"}) {
        SCOPED_TRACE(item);
        m.menu(item);
        EXPECT_TRUE(driver.help_showing());
    }
    EXPECT_TRUE(starts.empty());
    EXPECT_FALSE(driver.box());
    EXPECT_TRUE(m.is_open());
    EXPECT_TRUE(driver.has_window("Halvorin"));
}

TEST_F(AdminMenuTest, EachChoiceStartsItsProcedureAgainOnANewThread) {
    register_stand_ins();
    open_frame();
    auto m = open_menu();
    const rt::ThreadId menu_thread = m.thread();
    for (const ItemCase& c : item_cases) {
        SCOPED_TRACE(c.item);
        starts.clear();
        // Clearing is possible here because the end of the previous pass closed that item's
        // windows.
        stand_ins.clear();
        m.menu(c.item);
        // Checked fatally, because the entries are read by index further down.
        ASSERT_EQ(stand_ins.size(), 1u);
        const std::string title = std::string(c.procedure) + " window";
        ASSERT_TRUE(driver.has_window(title));
        // Chosen again while the first is still open: a second instance beside it.
        m.menu(c.item);
        // Comparing the whole list also rules out any extra start: two choices must give exactly
        // two entries with the same name and stack size.
        EXPECT_EQ(starts, (std::vector<std::pair<std::string, std::size_t>>{{c.procedure, 25000},
                                                                            {c.procedure, 25000}}));
        ASSERT_EQ(stand_ins.size(), 2u);
        EXPECT_EQ(stand_ins[0].name, c.procedure);
        EXPECT_EQ(stand_ins[1].name, c.procedure);
        EXPECT_NE(stand_ins[0].thread, stand_ins[1].thread);
        EXPECT_NE(stand_ins[0].thread, menu_thread);
        EXPECT_NE(stand_ins[1].thread, menu_thread);
        EXPECT_FALSE(stand_ins[0].ended);
        EXPECT_FALSE(stand_ins[1].ended);
        int open = 0;
        for (const std::string& t : driver.titles()) {
            // Both instances share one title, so they are counted through the list of titles.
            open += t == title;
        }
        EXPECT_EQ(open, 2);
        // The menu does not wait for what it started.
        EXPECT_TRUE(m.accepts_input());
        // Closes one window per pass until the title is gone, which takes two passes here and
        // leaves none running for the next item.
        while (driver.has_window(title)) {
            driver.window(title).close();
        }
    }
    EXPECT_FALSE(driver.box());
    EXPECT_TRUE(driver.has_window(menu_title));
}

TEST_F(AdminMenuTest, EveryWayOfClosingClosesOnlyTheMenu) {
    register_stand_ins();
    open_frame();
    enum class Way { close_item, exit_item, close_box };
    for (Way way : {Way::close_item, Way::exit_item, Way::close_box}) {
        // The trace prints a number: 0 for the close item, 1 for the exit item, 2 for the close
        // box.
        SCOPED_TRACE(static_cast<int>(way));
        stand_ins.clear();
        auto m = open_menu();
        const rt::ThreadId menu_thread = m.thread();
        // Two windows are started before the menu closes, to show that they outlive it.
        m.menu("&Set Up Resource Calendars");
        m.menu("&People File");
        ASSERT_EQ(stand_ins.size(), 2u);
        switch (way) {
        case Way::close_item:
            m.menu("&Close THIS Menu");
            break;
        case Way::exit_item:
            // In spite of its text, this item is expected to end the menu alone, like the other
            // two ways.
            m.menu("Exit Halvorin Program");
            break;
        case Way::close_box:
            m.close();
            break;
        }
        EXPECT_FALSE(driver.has_window(menu_title));
        EXPECT_FALSE(rt::is_alive(menu_thread)); // the gate's thread ended with it
        EXPECT_FALSE(driver.box());
        // The frame and the windows started from the menu stay, and go on working.
        ASSERT_TRUE(driver.has_window("Halvorin"));
        EXPECT_TRUE(driver.window("Halvorin").accepts_input());
        // Taken by reference because presses and ended change during the loop body. Nothing is
        // started here, so the vector does not grow and the reference stays valid.
        for (StandIn& s : stand_ins) {
            SCOPED_TRACE(s.name);
            EXPECT_FALSE(s.ended);
            EXPECT_TRUE(rt::is_alive(s.thread));
            auto w = driver.window(s.name + " window");
            EXPECT_TRUE(w.accepts_input());
            w.press(1);
            w.press(1);
            EXPECT_EQ(s.presses, 2);
            w.close();
            EXPECT_TRUE(s.ended);
        }
        EXPECT_TRUE(stand_in_titles().empty());
    }
}

TEST_F(AdminMenuTest, TwoMenusAtOnceEachOnItsOwnThread) {
    register_stand_ins();
    open_frame();
    auto first = open_menu();
    auto second = open_menu();
    EXPECT_NE(first.handle(), second.handle());
    EXPECT_NE(first.thread(), second.thread());
    // Chosen in the first menu, this must leave the second both open and able to start a
    // procedure, as the lines below check.
    first.menu("Exit Halvorin Program");
    EXPECT_FALSE(first.is_open());
    ASSERT_TRUE(second.is_open());
    second.menu("Date File");
    ASSERT_EQ(stand_ins.size(), 1u);
    EXPECT_EQ(stand_ins[0].name, "masterdate");
}

TEST_F(AdminMenuTest, OpeningAndClosingAddsNothingToTheSettingsFile) {
    // A settings file that already holds another window's section.
    const std::filesystem::path ini = folder.path() / "halvorin.ini";
    { std::ofstream(ini) << "[Browsesetup]\nMaximize=No\nXPos=10\nYPos=12\n"; }
    // SetUp had already set the settings up before this file existed, so they are set up again to
    // take in its contents.
    shell::AppSettings.set_up("halvorin.ini");
    const std::string before = read_file(ini);
    open_frame();
    for (int i = 0; i < 2; ++i) {
        auto m = open_menu();
        // The first round uses the close item and the second the exit item, so both are covered.
        m.menu(i == 0 ? "&Close THIS Menu" : "Exit Halvorin Program");
        ASSERT_FALSE(driver.has_window(menu_title));
    }
    EXPECT_EQ(read_file(ini), before);
    // The file would not show an entry held in memory, so AppSettings is asked as well.
    EXPECT_TRUE(shell::AppSettings.entries("AdminMenu").empty());
    // The frame is closed and the settings shut down before the last reading, so that anything
    // written as late as that is included.
    driver.window("Halvorin").close();
    driver.run();
    ASSERT_TRUE(shell::AppSettings.shut_down());
    EXPECT_TRUE(shell::AppSettings.entries("AdminMenu").empty());
    const std::string after = read_file(ini);
    EXPECT_EQ(after.find("AdminMenu"), std::string::npos) << after;
    // A prefix test: the old text must still stand unchanged at the start, while text added after
    // it is allowed.
    EXPECT_EQ(after.rfind(before, 0), 0u) << after; // what was there stays as it was
}

TEST_F(AdminMenuTest, AnItemNotYetBuiltShowsProcedureNotDefinedNamingIt) {
    // Nothing registered under the items' names.
    open_frame();
    auto m = open_menu();
    // Picks BrowseOpid, masterdate, cleanints1, buildsetup, WindowExportFile and adminabout, which
    // lie in six different menus.
    for (const ItemCase& c : {item_cases[1], item_cases[6], item_cases[10], item_cases[16],
                              item_cases[23], item_cases[24]}) {
        SCOPED_TRACE(c.item);
        m.menu(c.item);
        // Fatal, because the box is dereferenced in the checks that follow.
        ASSERT_TRUE(driver.box());
        EXPECT_EQ(driver.box()->caption, "Procedure not defined");
        EXPECT_EQ(driver.box()->text,
                  std::string("The Procedure ") + c.procedure + " has not been defined.");
        // Only the new thread waits for the answer; the menu stays usable.
        EXPECT_NE(driver.box()->thread, m.thread());
        EXPECT_TRUE(m.accepts_input());
        // Answered before the next choice, so the box examined in the next pass belongs to that
        // item.
        driver.answer(ui::buttons::ok);
        EXPECT_FALSE(driver.box());
        EXPECT_TRUE(m.is_open());
    }
}

TEST_F(AdminMenuTest, Screenshot) {
    open_frame();
    EXPECT_TRUE(open_menu().is_open());
    // The picture is not compared with anything; the test asks just that the file named by the
    // returned path exists.
    const std::string path = driver.screenshot("admin-menu");
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
}

} // namespace

// The multi-document frame: menus, keys, status help, the Window menu, the toolbar handed on
// to the active child's thread, and how it all looks.

#include "platform/ui/application.h"
#include "platform/ui/testing/driver.h"
#include "support/ui_loop.h"

#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <functional>
#include <gtest/gtest.h>

namespace ui = platform::ui;
using halvorin::test::event_loop;
using ui::testing::Driver;

namespace {

// Runs a frame window and its child windows as procedures on separate program threads and checks
// how input, focus and window state pass between them. FrameTest starts Frame::run before each
// test body, so child procedures started there find the frame open. Event loops write what they
// receive into string logs such as "Accepted 2005", and the tests act through the driver and then
// read those logs. A toolbar press arrives at the frame's loop, which posts the event to the
// active child, so it shows in both logs.
constexpr int first_page = 2005;
// The two prompts are numbered just past the last toolbar button, 2012, so the range check in
// Frame::run leaves them out.
constexpr int date_prompt = 2013;
constexpr int time_prompt = 2014;

ui::WindowDesc frame_desc() {
    ui::WindowDesc d;
    d.title = "Halvorin";
    d.kind = ui::WindowKind::frame;
    d.icon = "Clkcal.ico";
    d.font = ui::font("Times New Roman", 8);
    d.background = "hvlogo2.bmp";
    d.at = {0, 0, 620, 400};
    // Gives the frame the timer events that Frame::run counts and uses to refresh the date and
    // time.
    d.timer = 100;
    d.menus = {
        ui::menu("&File",
                 {ui::item("&Print Setup ...", ui::StandardAction::print_setup, "Setup printer"),
                  ui::separator(),
                  ui::item("E&xit", ui::StandardAction::close_window, "Exit this application")}),
        ui::menu(
            "&Edit",
            {ui::item("Cu&t", ui::StandardAction::cut, "Remove item to Windows Clipboard"),
             ui::item("&Copy", ui::StandardAction::copy, "Copy item to Windows Clipboard"),
             ui::item("&Paste", ui::StandardAction::paste, "Paste contents of Windows Clipboard")}),
        ui::menu(
            "&Scheduler",
            {ui::item("Open Dates and Times\tF5 Key", "Find Open Dates & Times", ui::keys::f(5)),
             ui::item("Open Dates By Resources\tF6 Key", "View Resources by Dates and Times",
                      ui::keys::f(6))},
            "Start Scheduling From HERE"),
        ui::menu("&Administration", {ui::item("Go To Admin Menu")},
                 "Go to program administration menu"),
        [] {
            // Built in a lambda because window_list is a field to be set on the finished menu
            // before it joins the list.
            auto m = ui::menu(
                "&Window",
                {ui::item("T&ile", ui::StandardAction::tile, "Make all open windows visible"),
                 ui::item("&Cascade", ui::StandardAction::cascade, "Stack all open windows"),
                 ui::item("&Arrange Icons", ui::StandardAction::arrange_icons,
                          "Align all window icons")},
                "Create and Arrange windows");
            // Adds the open children below the menu's own items, numbered for the keyboard, as in
            // "&1 Child A".
            m.window_list = true;
            return m;
        }(),
        ui::menu("&Help", {ui::item("&Contents", ui::StandardAction::help_contents,
                                    "View the contents of the help file"),
                           ui::item("&About", "About Halvorin")}),
    };
    const char* icons[] = {"VCRFIRST.ICO", "VCRPRIOR.ICO", "VCRUP.ICO", "FIND.ICO",   "VCRDOWN.ICO",
                           "VCRNEXT.ICO",  "VCRLAST.ICO",  "MARK.ICO",  "INSERT.ICO", "EDIT.ICO",
                           "DELETE.ICO",   "DITTO.ICO",    "HELP.ICO"};
    // Pairs with icons by position, so both arrays and the loop's 13 must change together. The
    // numbers do not rise from left to right: the first icon has 2005 and the ninth 2000. Together
    // they fill 2000 to 2012 without a gap, which the range check in Frame::run relies on.
    int ids[] = {2005, 2007, 2009, 2010, 2008, 2006, 2004, 2003, 2000, 2001, 2002, 2011, 2012};
    for (int i = 0; i < 13; ++i) {
        d.toolbar.buttons.push_back({ids[i], icons[i], "Tip " + std::to_string(ids[i])});
    }
    d.toolbar.prompts = {date_prompt, time_prompt};
    return d;
}

// "Child B" stands below and right of the others, so that a part of each shows.
ui::WindowDesc child_desc(std::string title) {
    ui::WindowDesc d;
    // Has to be worked out before the next line moves the title away. "Child B" is placed at 60,
    // 60 and any other title at 10, 10.
    const int at = title == "Child B" ? 60 : 10;
    d.title = std::move(title);
    d.kind = ui::WindowKind::child;
    d.icon = "Clkcal.ico";
    d.font = ui::font("MS Sans Serif", 8);
    d.at = {at, at, 260, 120};
    d.resizable = true;
    // The least size equals the size the window is designed with, so a child can grow but not
    // shrink. The tiling and geometry tests depend on this.
    d.min_width = 260;
    d.min_height = 120;
    // The position in this list gives a control its number, and nested controls count too: prompt
    // 1, entry 2, the sheet and its tab 3 and 4, the list 5, Schedule 6, Close 7. The tests use
    // these numbers directly, so a control added ahead of others shifts them.
    d.controls = {
        ui::prompt("&Date:").at_(6, 8, 30, 10),
        ui::entry("@s10").at_(40, 6, 60, 12).hint_("Enter date and press tab key."),
        ui::sheet({ui::tab("Open Dates", {ui::list({ui::column("Date", 50), ui::column("Time", 40),
                                                    ui::column("Resource", 90)})
                                              .at_(10, 40, 236, 56)})})
            .at_(4, 24, 250, 76),
        ui::button("&Schedule").at_(150, 102, 50, 14).default_(),
        ui::button("&Close").at_(204, 102, 50, 14),
    };
    return d;
}

// The frame procedure: hands toolbar buttons on to the active child's thread.
struct Frame {
    std::vector<std::string> log;
    int clock = 0;
    void run() {
        ui::Window w(frame_desc());
        w.open();
        event_loop(w, log, [&](const ui::Event& e) {
            // Lets through the thirteen toolbar buttons only. Menu items have negative numbers and
            // stay with the frame.
            if (e.kind == ui::EventKind::accepted && e.control >= 2000 && e.control <= 2012) {
                // The event is passed on unchanged, so the child sees the same control number as
                // the frame: 2005 arrives as 2005.
                ui::post(ui::active_child(), e);
            }
            if (e.kind == ui::EventKind::timer) {
                ++clock;
                w.set_text(date_prompt, "Friday, December 18, 2026");
                w.set_text(time_prompt, " 9:30AM");
            }
            // Opening a menu comes as a selected event that carries the menu's number. Disabling
            // the item at that moment makes it unavailable before it can be chosen.
            if (e.kind == ui::EventKind::selected && e.control == w.find("&Administration")) {
                w.disable(w.find("Go To Admin Menu"));
            }
            return true;
        });
    }
};

// The procedure of an ordinary child window. It returns when the window's event loop ends, and log
// must outlive it, as the loop writes there.
void child(std::string title, std::vector<std::string>& log, bool ask_on_schedule = false) {
    ui::Window w(child_desc(title));
    w.open();
    // 5 is the list inside the tab, counted as in child_desc.
    w.set_rows(
        5, {{{std::string("12/18/2026"), std::string(" 9:00AM"), std::string("Dr. Ames")}, ""},
            {{std::string("12/18/2026"), std::string(" 9:30AM"), std::string("Dr. Ames")}, ""}});
    event_loop(w, log, [&](const ui::Event& e) {
        // 6 is the Schedule button. The message box is opened inside the handler, so this child's
        // loop stands still until the box is answered, while the loops of other threads keep
        // running.
        if (ask_on_schedule && e.kind == ui::EventKind::accepted && e.control == 6) {
            ui::message("An incorrect password was entered.|Please exit Halvorin and try again.",
                        "Access Denied", ui::Icon::exclamation);
        }
        return true;
    });
}

class FrameTest : public ::testing::Test {
protected:
    Driver driver;
    Frame frame;
    void SetUp() override {
        // Each test gets a new driver and a new frame, and the frame is the first window to open.
        // The title test relies on that order.
        driver.start([this] { frame.run(); });
    }
};

TEST_F(FrameTest, MenusCarryAccessKeysShortcutTextsAndStatusHelp) {
    auto f = driver.window("Halvorin");
    int f5 = f.find("Open Dates and Times\tF5 Key");
    ASSERT_LT(f5, 0); // menu items have negative numbers
    // Menu numbers count down from -1, beginning with the first menu of the bar.
    EXPECT_EQ(f.find("&File"), -1);
    EXPECT_EQ(f.menu_items(f.find("&Scheduler")),
              (std::vector<std::string>{"Open Dates and Times\tF5 Key",
                                        "Open Dates By Resources\tF6 Key"}));
    // The shortcut gives the same Accepted event as choosing the item would, with no menu opened.
    f.key(ui::keys::f(5));
    EXPECT_EQ(frame.log.back(), "Accepted " + std::to_string(f5));
    f.menu("Open Dates By Resources\tF6 Key");
    EXPECT_EQ(frame.log.back(),
              "Accepted " + std::to_string(f.find("Open Dates By Resources\tF6 Key")));
    // Highlighting an item shows its help without choosing it. For a toolbar button the status
    // line shows its tip instead.
    f.highlight(f5);
    EXPECT_EQ(f.status_text(), "Find Open Dates & Times");
    f.highlight(first_page);
    EXPECT_EQ(f.status_text(), "Tip 2005");
    // Opening a menu is an event of the menu: here it disables an item, which can then no
    // longer be chosen.
    EXPECT_THROW(f.menu("Go To Admin Menu"), std::runtime_error);
    EXPECT_FALSE(f.enabled(f.find("Go To Admin Menu")));
}

TEST_F(FrameTest, ToolbarButtonsGoToTheThreadOfTheActiveChild) {
    std::vector<std::string> log_a, log_b;
    driver.start([&] { child("Child A", log_a); });
    driver.start([&] { child("Child B", log_b); });
    auto b = driver.window("Child B");
    // The child opened last is the active one, so the first toolbar press is meant for B.
    EXPECT_TRUE(b.is_active());
    auto f = driver.window("Halvorin");
    f.toolbar(first_page);
    EXPECT_EQ(log_b.back(), "Accepted 2005");
    EXPECT_EQ(std::count(log_a.begin(), log_a.end(), "Accepted 2005"), 0);
    // Giving a control in Child A the focus also makes A the active child. The same button now
    // takes another way: frame loop, ui::active_child(), log_a.
    driver.window("Child A").focus(2);
    EXPECT_EQ(driver.window("Child A").status_text(), "Enter date and press tab key.");
    f.toolbar(first_page);
    EXPECT_EQ(log_a.back(), "Accepted 2005");
    EXPECT_NE(std::find(log_a.begin(), log_a.end(), "GainFocus"), log_a.end());
    EXPECT_NE(std::find(log_b.begin(), log_b.end(), "LoseFocus"), log_b.end());
    EXPECT_EQ(f.tip(first_page), "Tip 2005");
    EXPECT_EQ(f.status_text(), "Tip 2005"); // the mouse rests on the button
}

TEST_F(FrameTest, TheWindowMenuListsChildrenAndArrangesThem) {
    std::vector<std::string> log_a, log_b;
    driver.start([&] { child("Child A", log_a); });
    driver.start([&] { child("Child B", log_b); });
    auto f = driver.window("Halvorin");
    auto items = f.menu_items(f.find("&Window"));
    // The children follow the menu's own items in the order in which they were opened.
    EXPECT_EQ(items, (std::vector<std::string>{"T&ile", "&Cascade", "&Arrange Icons", "&1 Child A",
                                               "&2 Child B"}));
    f.menu("T&ile");
    f.menu("&Cascade");
    f.menu("&Arrange Icons");
    EXPECT_TRUE(driver.has_window("Child A"));
}

// Tiling more children than the frame holds at their least size: the frame keeps its size,
// and each child keeps its least size, its title bar inside the frame.
TEST_F(FrameTest, TilingChildrenThatCannotShrinkLeavesTheFrameItsSize) {
    // A log for each child, because the six procedures run on threads of their own. The loop
    // variable is captured by copy, since a reference would follow it as the loop goes on.
    std::vector<std::string> logs[6];
    for (int i = 0; i < 6; ++i) {
        driver.start([&, i] { child("Child " + std::to_string(i), logs[i]); });
    }
    auto f = driver.window("Halvorin");
    // Measured once all six children are open, so a difference afterwards comes from tiling alone.
    const auto before = ui::testing::outer_area(f);
    f.menu("T&ile");
    const auto after = ui::testing::outer_area(f);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
    const auto room = ui::testing::frame_client_area();
    for (int i = 0; i < 6; ++i) {
        const auto at = ui::testing::outer_area(driver.window("Child " + std::to_string(i)));
        // Only the upper left corner is held to the frame's client area. Children that keep their
        // least size may reach beyond its right or lower edge.
        EXPECT_GE(at.x, 0) << i;
        EXPECT_GE(at.y, 0) << i;
        EXPECT_LT(at.x, room.width) << i;
        EXPECT_LT(at.y, room.height) << i;
    }
}

// The status line tells the help of the control with the focus; when the focus goes
// elsewhere the help goes with it.
TEST_F(FrameTest, TheStatusLineDropsTheHelpOfAControlThatLostTheFocus) {
    const std::string hint = "Enter date and press tab key.";
    // One way for the focus to leave the entry, with a label for the failure message.
    struct Leaving {
        const char* label;
        std::function<void(Driver&)> leave;
    };
    // The hint belongs to control 2. Control 7 is the Close button, which has no hint, and neither
    // has the entry in the "Other" dialog, so the line has to become empty in all three cases.
    const Leaving cases[] = {
        {"ToAControlWithoutHelp", [](Driver& d) { d.window("Child A").focus(7); }},
        {"ByItsWindowClosing", [](Driver& d) { d.window("Child A").close(); }},
        {"ToAnotherWindow",
         [](Driver& d) {
             d.start([] {
                 std::vector<std::string> log;
                 ui::WindowDesc desc;
                 desc.title = "Other";
                 desc.kind = ui::WindowKind::dialog;
                 desc.at = {0, 0, 80, 30};
                 desc.controls = {ui::entry("@s10").at_(4, 4, 60, 12)};
                 ui::Window w(desc);
                 w.open();
                 event_loop(w, log);
             });
         }},
    };
    for (const Leaving& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> log_a;
        driver.start([&] { child("Child A", log_a); });
        auto a = driver.window("Child A");
        a.focus(2);
        // Makes sure the hint was there to begin with; without this an empty line afterwards would
        // prove nothing.
        ASSERT_EQ(a.status_text(), hint);
        c.leave(driver);
        EXPECT_EQ(driver.window("Halvorin").status_text(), "");
        // Brings each case back to the bare frame, so the next can open its own "Child A". Which
        // windows are left depends on the case: after "ByItsWindowClosing" neither is, hence the
        // question before closing.
        for (const char* title : {"Other", "Child A"}) {
            if (driver.has_window(title)) {
                driver.window(title).close();
            }
        }
    }
}

// Escape closes the active child window; in the frame itself it does nothing.
TEST_F(FrameTest, EscapeNeverEndsTheProgram) {
    std::vector<std::string> log_a;
    driver.start([&] { child("Child A", log_a); });
    driver.window("Child A").key(ui::keys::escape);
    EXPECT_FALSE(driver.has_window("Child A"));
    auto f = driver.window("Halvorin");
    f.key(ui::keys::escape);
    EXPECT_TRUE(driver.has_window("Halvorin"));
    // Counted before Exit is chosen, as that puts a CloseWindow of its own into the log.
    EXPECT_EQ(std::count(frame.log.begin(), frame.log.end(), "CloseWindow"), 0);
    f.menu("E&xit"); // Exit still ends it
    EXPECT_FALSE(driver.has_window("Halvorin"));
}

// Alt and a letter: the active child window's own access keys come first ("&Schedule"
// against the frame's "&Scheduler"); a letter only the frame has opens the frame's menu.
TEST_F(FrameTest, TheActiveChildsAccessKeysComeBeforeTheFramesMenus) {
    auto f = driver.window("Halvorin");
    // Opening a menu is logged as "Selected" with the menu's number, so the texts to look for can
    // be put together beforehand.
    const std::string scheduler_opened = "Selected " + std::to_string(f.find("&Scheduler"));
    const std::string help_opened = "Selected " + std::to_string(f.find("&Help"));
    std::vector<std::string> log_a;
    driver.start([&] { child("Child A", log_a); });
    auto a = driver.window("Child A");
    // Both windows claim S. The child's button wins, and the check on the frame's log shows that
    // the key was not handled a second time there.
    a.key(ui::keys::alt + ui::keys::letter('S'));
    EXPECT_EQ(log_a.back(), "Accepted 6") << "the child's Schedule button";
    EXPECT_EQ(std::count(frame.log.begin(), frame.log.end(), scheduler_opened), 0);
    a.key(ui::keys::alt + ui::keys::letter('D')); // the prompt "&Date:" leads to its entry
    EXPECT_EQ(a.focused(), 2);
    a.key(ui::keys::alt + ui::keys::letter('H')); // only the frame has it
    EXPECT_EQ(frame.log.back(), help_opened);
    // With the child gone nothing stands before the frame's own access keys, so the same Alt+S now
    // opens the Scheduler menu.
    a.close();
    f.key(ui::keys::alt + ui::keys::letter('S')); // no child: the frame's menu
    EXPECT_EQ(frame.log.back(), scheduler_opened);
    driver.key(ui::keys::enter); // its first item is highlighted
    EXPECT_EQ(frame.log.back(),
              "Accepted " + std::to_string(f.find("Open Dates and Times\tF5 Key")));
}

TEST_F(FrameTest, TheClockTicksWhileAChildsBoxIsOpen) {
    std::vector<std::string> log_a;
    // The last argument makes the Schedule button open a message box on the child's thread.
    driver.start([&] { child("Child A", log_a, true); });
    driver.window("Child A").press(6);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Access Denied");
    // One tick gives exactly one timer event, so the clock can be compared with 1 without waiting
    // for real time to pass.
    driver.tick();
    EXPECT_EQ(frame.clock, 1);
    auto f = driver.window("Halvorin");
    EXPECT_EQ(f.text(date_prompt), "Friday, December 18, 2026");
    // The box blocks just the window whose thread opened it: Child A takes no input until the
    // answer, while the frame still does.
    EXPECT_TRUE(f.accepts_input());
    EXPECT_FALSE(driver.window("Child A").accepts_input());
    std::string shot = driver.screenshot("frame-child-box");
    QImage image(QString::fromStdString(shot));
    // The frame is more than 600 pixels wide, so a picture of the box alone would be too narrow to
    // pass.
    EXPECT_GT(image.width(), 600);
    driver.answer(ui::buttons::ok);
    EXPECT_TRUE(driver.window("Child A").accepts_input());
}

TEST_F(FrameTest, GeometryIsInDialogUnitsAndStatesAreEvents) {
    std::vector<std::string> log;
    // These two are in dialog units, while too_large below is in pixels, like the frame's client
    // area it is compared with.
    ui::Rect placed, grown;
    ui::testing::PixelBox too_large;
    bool was_maximized = false, was_iconized = false;
    // All the changes are made before the event loop starts. The events they cause wait for the
    // window and are logged once event_loop runs, which is why the log is checked at the end.
    driver.start([&] {
        ui::Window w(child_desc("Sized Child"));
        w.open();
        w.set_geometry({30, 20, 260, 120});
        placed = w.geometry();
        w.set_geometry({30, 20, 300, 150});
        grown = w.geometry();
        w.set_geometry({30, 20, 5000, 4000}); // larger than the frame: as large as it holds
        too_large = ui::testing::outer_area(driver.window("Sized Child"));
        w.set_geometry({30, 20, 100, 50}); // never smaller than its designed size
        w.maximize();
        was_maximized = w.maximized();
        w.iconize();
        was_iconized = w.iconized();
        w.restore();
        event_loop(w, log);
    });
    // Converting to pixels and back rounds, so a value may come back one unit off.
    EXPECT_NEAR(placed.x, 30, 1);
    EXPECT_NEAR(placed.y, 20, 1);
    EXPECT_NEAR(placed.width, 260, 1);
    EXPECT_NEAR(placed.height, 120, 1);
    EXPECT_NEAR(grown.width, 300, 1);
    EXPECT_NEAR(grown.height, 150, 1);
    const auto room = ui::testing::frame_client_area();
    // The window must really have grown towards the frame's size; being cut back to its least size
    // would also satisfy the limits below.
    EXPECT_GT(too_large.width, room.width / 2);
    EXPECT_GE(too_large.x, 0);
    EXPECT_GE(too_large.y, 0);
    EXPECT_LE(too_large.x + too_large.width, room.width);
    EXPECT_LE(too_large.y + too_large.height, room.height);
    EXPECT_TRUE(was_maximized);
    EXPECT_TRUE(was_iconized);
    // Each state has to have been reported at least once; the order of the reports is not checked.
    for (const char* kind : {"Sized", "Maximized", "Iconized", "Restored"}) {
        EXPECT_NE(std::find(log.begin(), log.end(), kind), log.end()) << kind;
    }
}

// A browse maximized as its settings say opens forms on its own thread: the forms join the
// frame's maximized mode without making it their own, and hand it back when they close.
TEST_F(FrameTest, AFormOverAMaximizedBrowseJoinsTheFramesModeAndHandsItBack) {
    // Collected on the program thread and checked at the end by the test thread. Several fields
    // start with the value that would fail, so a step that was skipped does not pass unnoticed.
    struct Seen {
        bool form_maximized = false;
        bool form_keeps_maximized = true;
        ui::Rect form_normal;
        bool browse_maximized = true;
        ui::Rect form_restored;              // after the form is restored
        bool browse_maximized_after = false; // once the form has closed
        bool browse_keeps_maximized_after = false;
    };
    // One entry for each way a form can end: the first is closed while maximized, the second is
    // restored before it is closed.
    Seen seen[2];
    driver.start([&] {
        ui::Window browse(child_desc("Browse"));
        browse.open();
        browse.maximize();
        std::vector<std::string> log;
        event_loop(browse, log, [&](const ui::Event& e) {
            if (e.kind != ui::EventKind::accepted || e.control != 6) {
                return true;
            }
            // Both forms are opened inside one handler call of the browse. The browse's own loop
            // waits meanwhile, and the form's event_loop below serves the form until the test
            // closes it.
            for (int i = 0; i < 2; ++i) {
                Seen& s = seen[i];
                ui::Window form(child_desc("Form"));
                form.open();
                // The form is already shown maximized, so this does not alter what is on the
                // screen. It becomes the normal geometry, which restore() goes back to in the
                // second round.
                form.set_geometry({40, 30, 280, 130}); // its own place, from its settings
                // Two different questions: whether the form is shown maximized now, and whether
                // that is its own state to keep. A form that merely joined the frame's mode
                // answers yes to the first and no to the second.
                s.form_maximized = form.maximized();
                s.form_keeps_maximized = form.keeps_maximized();
                s.form_normal = form.normal_geometry();
                s.browse_maximized = browse.maximized();
                if (i == 1) {
                    form.restore();
                    s.form_restored = form.geometry();
                }
                std::vector<std::string> form_log;
                event_loop(form, form_log);
                // Read only after the form's loop has ended, when the frame has settled which
                // child takes over.
                s.browse_maximized_after = browse.maximized();
                s.browse_keeps_maximized_after = browse.keeps_maximized();
            }
            return true;
        });
    });
    driver.window("Browse").press(6);
    // Closes the form of the first round. That lets the loop open the second one under the same
    // title, which the next line closes.
    driver.window("Form").close();
    driver.window("Form").close();
    for (const Seen& s : seen) {
        EXPECT_TRUE(s.form_maximized);
        EXPECT_FALSE(s.form_keeps_maximized);
        EXPECT_NEAR(s.form_normal.x, 40, 1);
        EXPECT_NEAR(s.form_normal.y, 30, 1);
        EXPECT_NEAR(s.form_normal.width, 280, 1);
        EXPECT_NEAR(s.form_normal.height, 130, 1);
        EXPECT_FALSE(s.browse_maximized) << "the frame shows one maximized child";
    }
    // Closed maximized, the form gave the mode back to the browse, which keeps it as its own.
    EXPECT_TRUE(seen[0].browse_maximized_after);
    EXPECT_TRUE(seen[0].browse_keeps_maximized_after);
    // Restored, the form came back with its title bar at its own place, and the mode ended.
    EXPECT_NEAR(seen[1].form_restored.x, 40, 1);
    EXPECT_NEAR(seen[1].form_restored.y, 30, 1);
    EXPECT_NEAR(seen[1].form_restored.width, 280, 1);
    // Restoring the form ended the mode for the whole frame, so the browse comes back at its
    // normal size and no longer counts maximized as its own state.
    EXPECT_FALSE(seen[1].browse_maximized_after);
    EXPECT_FALSE(seen[1].browse_keeps_maximized_after);
    driver.screenshot("frame-after-maximized-form");
}

// A maximized child's title stands in the frame's; a child whose title is blank leaves the
// frame its own, never the title of the child maximized before it.
TEST_F(FrameTest, TheFrameShowsTheTitleOfItsMaximizedChildOrItsOwn) {
    std::string while_blank, after_titled;
    auto frame_title = [&] { return driver.titles().front(); }; // the oldest window
    driver.start([&] {
        ui::Window browse(child_desc("Browse"));
        browse.open();
        browse.maximize();
        std::vector<std::string> log;
        event_loop(browse, log, [&](const ui::Event& e) {
            if (e.kind != ui::EventKind::accepted || e.control != 6) {
                return true;
            }
            ui::Window form(child_desc("Form"));
            form.open();
            form.set_title("");
            // Read on the program thread straight after the change and before any event loop runs
            // for the form, so the frame has to follow a new title at once.
            while_blank = frame_title();
            form.set_title("Changed");
            after_titled = frame_title();
            form.set_title("");
            std::vector<std::string> form_log;
            event_loop(form, form_log);
            return true;
        });
    });
    driver.window("Browse").press(6);
    EXPECT_EQ(while_blank, "Halvorin");
    // The child's title is put in brackets behind the frame's own: "Halvorin" and "Changed" give
    // "Halvorin - [Changed]".
    EXPECT_EQ(after_titled, "Halvorin - [Changed]");
    EXPECT_EQ(frame_title(), "Halvorin");
    driver.window("").close();
    // With the form closed the browse is the maximized child again, so its title returns to the
    // frame without being set anew.
    EXPECT_EQ(frame_title(), "Halvorin - [Browse]");
}

TEST_F(FrameTest, ExitClosesTheChildWindowsFirst) {
    std::vector<std::string> log_a, log_b;
    driver.start([&] { child("Child A", log_a); });
    driver.start([&] {
        // A form that asks before it lets itself be closed.
        ui::Window w(child_desc("Child B"));
        w.open();
        event_loop(w, log_b, [&](const ui::Event& e) {
            // The box is opened while the window is being closed, so the closing is held up until
            // it is answered. The handler does not look at the answer and returns true either way.
            if (e.kind == ui::EventKind::close_window) {
                ui::message("Do you want to save the changes to this record?", "Save Record",
                            ui::Icon::question, ui::buttons::yes | ui::buttons::no);
            }
            return true;
        });
    });
    // Exit asks the children to close before the frame goes. Child A closes at once, Child B stops
    // at its question, and the frame waits for B. The answer then lets both B and the frame close.
    driver.window("Halvorin").menu("E&xit");
    EXPECT_EQ(frame.log.back(), "CloseWindow");
    EXPECT_EQ(log_a.back(), "CloseWindow");
    EXPECT_FALSE(driver.has_window("Child A"));
    ASSERT_TRUE(driver.box());
    EXPECT_TRUE(driver.has_window("Halvorin")); // still there while a child asks
    driver.answer(ui::buttons::no);
    EXPECT_FALSE(driver.has_window("Child B"));
    EXPECT_FALSE(driver.has_window("Halvorin"));
}

TEST_F(FrameTest, AChildWithMenusAndWallpaper) {
    std::vector<std::string> log;
    driver.start([&] {
        ui::WindowDesc d;
        d.title = "Administrative Functions";
        d.kind = ui::WindowKind::child;
        d.icon = "Clkcal.ico";
        d.at = {0, 0, 318, 231};
        d.wallpaper = "hvadmin.bmp";
        d.help_topic = "Halvorin Administrative Menu";
        // A child can have a menu bar of its own. Its items are logged by the child's loop, and
        // its close_window item acts on the child, although the same action in the frame's menu
        // ends the frame.
        d.menus = {ui::menu("&File",
                            {ui::item("Printer Setup", ui::StandardAction::print_setup),
                             ui::item("&Close THIS Menu"),
                             ui::item("Exit Halvorin Program", ui::StandardAction::close_window)}),
                   ui::menu("&Set Up Files",
                            {ui::item("&Set Up Resource Calendars", "Set Up Resource Calendars"),
                             ui::item("&People File", "Set Up People File")},
                            "Create and Maintain Set Up  Files")};
        ui::Window w(d);
        w.open();
        event_loop(w, log);
    });
    auto admin = driver.window("Administrative Functions");
    admin.menu("&People File");
    EXPECT_EQ(log.back(), "Accepted " + std::to_string(admin.find("&People File")));
    driver.screenshot("admin-menu");
    admin.menu("Exit Halvorin Program"); // closes this window only
    EXPECT_FALSE(driver.has_window("Administrative Functions"));
    EXPECT_TRUE(driver.has_window("Halvorin"));
}

// This thread has a message box but no window, so the frame finds no child to close. It must still
// wait for the thread.
TEST_F(FrameTest, ExitWaitsForTheBoxOfAWindowlessThread) {
    bool answered = false;
    driver.start([&] {
        ui::message("An incorrect password was entered.|Please exit Halvorin and try again.",
                    "Access Denied");
        answered = true;
    });
    driver.window("Halvorin").menu("E&xit");
    ASSERT_TRUE(driver.box());
    EXPECT_TRUE(driver.has_window("Halvorin"));
    driver.answer(ui::buttons::ok);
    // The procedure ran on past the box to its end and was not cut off by the frame's closing.
    EXPECT_TRUE(answered);
    EXPECT_FALSE(driver.has_window("Halvorin"));
}

TEST(Artwork, EveryNamedIconAndPictureIsOurOwn) {
    // Pixmaps cannot be made before the application object exists, and this test uses neither the
    // fixture nor a driver.
    ui::ensure_application();
    for (const char* name : {"clkcal", "vcrfirst", "vcrprior", "vcrup", "find", "vcrdown",
                             "vcrnext", "vcrlast", "mark", "insert", "edit", "delete", "ditto",
                             "help", "qkload", "qkqbe", "openfold", "left", "right"}) {
        // The files have the lower-case names of the icons used in the window descriptions, with
        // another ending: VCRFIRST.ICO corresponds to vcrfirst.svg.
        QString path = QStringLiteral(":/halvorin/icons/%1.svg").arg(QLatin1String(name));
        // The pixmap is checked and not the QIcon, because an icon can be built from a path
        // without the file being read. Asking for 16 by 16 pixels forces it to be drawn.
        EXPECT_FALSE(QIcon(path).pixmap(16, 16).isNull()) << name;
    }
    for (const char* name : {"hvlogo2", "hvadmin"}) {
        QString path = QStringLiteral(":/halvorin/pictures/%1.svg").arg(QLatin1String(name));
        EXPECT_FALSE(QImage(path).isNull()) << name;
    }
}

} // namespace

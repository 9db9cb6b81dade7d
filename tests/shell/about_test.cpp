// The About windows inside the real frame: opened from the frame's Help menu and from the
// administrative menu, their texts, the ways they close and the geometry each keeps under
// its own settings section.

#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/classlib/window_controller_context.h"
#include "platform/runtime/runtime.h"
#include "platform/ui/testing/driver.h"
#include "shell/about.h"
#include "shell/adminmenu.h"
#include "shell/gates.h"
#include "shell/globals.h"
#include "shell/main_frame.h"
#include "shell/procedures.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace halvorin;
namespace ui = platform::ui;
namespace cl = platform::classlib;
namespace rt = platform::runtime;
using classlib_test::WorkFolder;
using namespace shell::about_controls;

constexpr const char* frame_title = "Halvorin";
constexpr const char* admin_title = "Administrative Functions";

// Creates the operators file with one administrator in it. The owner is set before the file is
// created and must equal the password SetUp() puts into the environment. The file is closed again
// before the start-up goes on.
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

// The visible top-level widget of the About window: what the operator drags.
QWidget* about_widget() {
    // Goes to Qt directly because the tests move the widget and read its geometry. Returns null
    // when no About window is visible; with two open it fails the test and returns the last one
    // found, so the test that opens both does not use it.
    QWidget* found = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->windowTitle().toStdString() == shell::about_title) {
            EXPECT_EQ(found, nullptr) << "one About window at a time in these tests";
            found = top;
        }
    }
    return found;
}

// The program's start-up up to the frame, an administrator logged on, with the real About
// windows and the real administrative menu registered.
class AboutTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "TESTPW", 1);
        ::setenv("HALVORIN_INSTALLATION", (folder.path() / "installation.ini").c_str(), 1);
        // Runs after the environment is set and before the data files are initialised, so the
        // start-up finds an operators file already in the working folder.
        supply_operators_file();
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
        // The procedures are registered program-wide, not per test, so the list is emptied before
        // this test's own are entered and again in TearDown().
        shell::clear_procedures();
        shell::register_access_procedures();
        shell::register_admin_menu();
        shell::register_about_windows();
        shell::register_procedure("hvsplash", [] {}); // logged on below instead
        // Notes the name and stack size of each procedure start that is reported. Tests clear the
        // list just before the menu choice they are interested in.
        shell::set_start_observer([this](const std::string& name, std::size_t stack) {
            starts.push_back({name, stack});
        });
        // Set after load_globals(), which puts the globals back to their starting values and would
        // undo the logon.
        shell::assign(shell::OperatorRealName, "Pat Admin");
        shell::assign(shell::OperatorAdmin, "Y");
    }

    // The order matters: boxes are answered first because they hold up the windows under them,
    // then the other windows close, then the frame. Closing an About window writes its position to
    // the settings, so the settings and files are shut down after the windows are gone.
    void TearDown() override {
        while (driver.box()) {
            driver.answer(ui::buttons::ok);
        }
        for (const std::string& title : driver.titles()) {
            // The titles were listed before the first window was closed, so each is looked up
            // again in case its window has gone meanwhile. Two About windows have two entries in
            // the list, so both get closed.
            if (title != frame_title && driver.has_window(title)) {
                driver.window(title).close();
            }
        }
        if (driver.has_window(frame_title)) {
            driver.window(frame_title).close();
        }
        driver.run();
        data::datafileskill();
        shell::AppSettings.shut_down();
        shell::AppErrors.shut_down();
        cl::set_frame_context({});
        shell::clear_procedures();
        ::unsetenv("HALVORIN_INSTALLATION");
        ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
    }

    // Runs the program's real entry procedure on a thread of its own and returns once the frame is
    // up. A failed assertion here ends this helper, not the calling test.
    void open_frame() {
        driver.start([] { shell::Main(); });
        driver.run();
        ASSERT_TRUE(driver.has_window(frame_title));
    }

    // The frame's Help menu item.
    ui::testing::WindowProbe open_from_frame() {
        driver.window(frame_title).menu("&About");
        return driver.window(shell::about_title);
    }

    // The administrative menu's " Help" item, the menu opened first when it is not.
    ui::testing::WindowProbe open_from_admin_menu() {
        if (!driver.has_window(admin_title)) {
            driver.window(frame_title).menu("Go To Admin Menu");
        }
        driver.window(admin_title).menu("About");
        return driver.window(shell::about_title);
    }

    // Empty when the section has no such entry, which is how a test sees that an About window has
    // not yet written its position.
    std::optional<std::string> entry(const char* section, const char* name) const {
        return shell::AppSettings.get(section, name);
    }

    struct Start {
        std::string name;
        std::size_t stack = 0;
    };

    // Declared before the driver, so the folder is destroyed after it; SetUp() also needs its path
    // for the environment.
    WorkFolder folder;
    ui::testing::Driver driver;
    std::vector<Start> starts;
};

TEST_F(AboutTest, TheFramesItemOpensAWindowOfItsOwnWithTheTexts) {
    open_frame();
    // Opening the frame may have started procedures of its own; after this, starts[0] is the one
    // the Help item starts.
    starts.clear();
    auto w = open_from_frame();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].name, "aboutproc");
    EXPECT_EQ(starts[0].stack, 25000u);

    EXPECT_TRUE(w.is_open());
    EXPECT_TRUE(w.accepts_input());
    // The two windows run on different program threads, which is why the frame can go on taking
    // input while the About window is open.
    EXPECT_NE(w.thread(), driver.window(frame_title).thread()) << "a thread of its own";
    EXPECT_TRUE(driver.window(frame_title).accepts_input()) << "the frame goes on running";
    QWidget* top = about_widget();
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->isWindow()) << "a window of its own, not a child of the frame";

    EXPECT_EQ(w.text(name_line), "Halvorin");
    // rfind() with position 0 tests just the beginning of the text, so the version number that
    // follows can change without touching this test.
    EXPECT_EQ(w.text(version_line).rfind("Version ", 0), 0u) << w.text(version_line);
    for (int line : {contact_line, maker_line, rights_line_1, rights_line_2}) {
        EXPECT_FALSE(w.text(line).empty()) << line;
    }
    EXPECT_EQ(w.find("Close"), close_button);
    // The probe gives the texts; colour and weight are read from the Qt labels. The label is
    // picked by its text, which was already checked above.
    for (QLabel* label : top->findChildren<QLabel*>()) {
        if (label->text() == "Halvorin") {
            EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
            EXPECT_TRUE(label->font().bold());
        }
    }
    EXPECT_FALSE(driver.box());
    driver.screenshot("about-window");
}

TEST_F(AboutTest, CloseAndTheCloseBoxEndTheWindowCancelled) {
    // Run directly on a program thread so the response it leaves can be read.
    for (bool close_box : {false, true}) {
        SCOPED_TRACE(close_box ? "close box" : "Close");
        // Stays empty until aboutproc() returns, so the test can tell "still running" from a
        // response of 0.
        std::optional<std::uint8_t> response;
        driver.start([&] {
            // Starts from 0 so that a cancelled response found afterwards was set by this window.
            // aboutproc() returns when the window closes, hence the response is copied on the line
            // after it.
            shell::PendingResponse() = 0;
            shell::aboutproc();
            response = shell::PendingResponse();
        });
        driver.run();
        auto w = driver.window(shell::about_title);
        if (close_box) {
            w.close();
        } else {
            w.press(close_button);
        }
        EXPECT_FALSE(w.is_open());
        ASSERT_TRUE(response);
        EXPECT_EQ(*response, cl::responses::cancelled);
        EXPECT_FALSE(driver.box());
    }
}

// Positions are written when a window closes and read when it opens. The two windows share a title
// but use the sections "aboutproc" and "adminabout", so moving one must not shift the other.
TEST_F(AboutTest, EachWindowRestoresItsOwnPositionFromItsOwnSection) {
    open_frame();

    // The frame's About window, moved by the operator and closed.
    auto w = open_from_frame();
    about_widget()->move(130, 110);
    // Lets the move be processed before the window is closed, since closing is what stores the
    // position.
    driver.run();
    w.press(close_button);
    ASSERT_FALSE(w.is_open());
    const std::optional<std::string> frame_x = entry("aboutproc", "XPos");
    const std::optional<std::string> frame_y = entry("aboutproc", "YPos");
    ASSERT_TRUE(frame_x && frame_y);
    EXPECT_FALSE(entry("adminabout", "XPos")) << "the other section is untouched";

    // The administrative menu's About window, moved elsewhere and closed.
    auto a = open_from_admin_menu();
    about_widget()->move(20, 30);
    driver.run();
    a.close();
    ASSERT_FALSE(a.is_open());
    const std::optional<std::string> admin_x = entry("adminabout", "XPos");
    ASSERT_TRUE(admin_x);
    // The windows were left at x 130 and x 20. Equal entries would mean that both wrote the same
    // place.
    EXPECT_NE(*admin_x, *frame_x);
    EXPECT_EQ(entry("aboutproc", "XPos"), frame_x) << "closing it does not touch the other";

    // Reopened, each comes back where it was left.
    struct Case {
        const char* from;
        QPoint at;
    };
    for (const Case& c : {Case{"frame", {130, 110}}, Case{"admin menu", {20, 30}}}) {
        SCOPED_TRACE(c.from);
        auto again = std::string(c.from) == "frame" ? open_from_frame() : open_from_admin_menu();
        QWidget* top = about_widget();
        ASSERT_NE(top, nullptr);
        // Dialog units round the position to a unit.
        EXPECT_LE(std::abs(top->pos().x() - c.at.x()), 2) << top->pos().x();
        EXPECT_LE(std::abs(top->pos().y() - c.at.y()), 2) << top->pos().y();
        again.press(close_button);
    }
    // The windows were opened and closed again without being moved, so the stored units must be
    // exactly the same: rounding between pixels and units must not add up.
    EXPECT_EQ(entry("aboutproc", "XPos"), frame_x);
    EXPECT_EQ(entry("aboutproc", "YPos"), frame_y);
    EXPECT_EQ(entry("adminabout", "XPos"), admin_x);
}

TEST_F(AboutTest, ReopenedAgainAndAgainItKeepsItsPlaceOnTheScreen) {
    open_frame();
    struct Case {
        const char* name;
        int x, y;  // dialog units, as a settings file may hold them
        bool kept; // the window opens exactly there
    };
    const Case cases[] = {
        {"on the screen", 60, 40, true},
        {"above and left of the screen", -900, -700, false},
        {"below and right of the screen", 4000, 3000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes the position as if an earlier run had left it there, replacing what the previous
        // case stored.
        shell::AppSettings.put(
            "aboutproc",
            {{"Maximize", "No"}, {"XPos", std::to_string(c.x)}, {"YPos", std::to_string(c.y)}});
        std::optional<std::string> x, y;
        // The first round shows where the window settles and what it stores; the next two must
        // store the same, so the window does not creep a little with each opening.
        for (int cycle = 0; cycle < 3; ++cycle) {
            SCOPED_TRACE(cycle);
            auto w = open_from_frame();
            QWidget* top = about_widget();
            ASSERT_NE(top, nullptr);
            // The frame geometry includes the title bar and borders, so the whole window, not just
            // its contents, must lie in the usable part of the screen.
            EXPECT_TRUE(top->screen()->availableGeometry().contains(top->frameGeometry()))
                << top->frameGeometry().x() << "," << top->frameGeometry().y();
            w.press(close_button);
            if (cycle == 0) {
                x = entry("aboutproc", "XPos");
                y = entry("aboutproc", "YPos");
                ASSERT_TRUE(x && y);
                // Both directions are checked. 60, 40 must be stored again as "60" and "40", while
                // -900, -700 must not come back unchanged, because the window was brought onto the
                // screen.
                EXPECT_EQ(*x == std::to_string(c.x) && *y == std::to_string(c.y), c.kept)
                    << *x << "," << *y;
            } else {
                EXPECT_EQ(entry("aboutproc", "XPos"), x);
                EXPECT_EQ(entry("aboutproc", "YPos"), y);
            }
        }
    }
}

TEST_F(AboutTest, EachChoiceOpensAnotherWindowAndTheMenusStayOpen) {
    open_frame();
    driver.window(frame_title).menu("&About");
    driver.window(frame_title).menu("Go To Admin Menu");
    // Drops the starts of the frame's About window and of the menu, leaving the administrative
    // item's own.
    starts.clear();
    driver.window(admin_title).menu("About");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].name, "adminabout");
    EXPECT_EQ(starts[0].stack, 25000u);
    int open = 0;
    for (const std::string& title : driver.titles()) {
        // Adds 1 for each matching title. Both windows carry the same title, so has_window() could
        // not tell one from two.
        open += title == shell::about_title;
    }
    EXPECT_EQ(open, 2);
    EXPECT_TRUE(driver.window(admin_title).accepts_input());
    EXPECT_TRUE(driver.window(frame_title).accepts_input());

    // Closing the administrative menu leaves its About window open.
    driver.window(admin_title).menu("&Close THIS Menu");
    EXPECT_FALSE(driver.has_window(admin_title));
    auto newest = driver.window(shell::about_title);
    EXPECT_TRUE(newest.accepts_input());
    newest.press(close_button);
    // One of the two was closed by the line above; finding the title still there shows that the
    // press did not close both.
    EXPECT_TRUE(driver.has_window(shell::about_title)) << "the frame's one is still open";
}

} // namespace

// A logon-like window driven only through its real widgets: keys typed into the edit, a
// mouse click on the button, as a person would, with no help from the driver's probes.

#include "platform/ui/testing/driver.h"
#include "support/ui_loop.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <array>
#include <gtest/gtest.h>

namespace ui = platform::ui;

namespace {

// Finds a window by its exact title, leading spaces included. Hidden widgets are passed over, so a
// null result also serves to show that a window has gone.
QWidget* top_level(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowTitle() == title) {
            return w;
        }
    }
    return nullptr;
}

// The procedure opens the window and loops over its events while the test body finds the Qt
// widgets and sends them keys and clicks. After each batch of input the driver runs, so that the
// procedure can handle it before the results are checked.
TEST(EndToEnd, TypingAndClickingRealWidgets) {
    ui::testing::Driver driver;
    // Twenty characters to match the entry's @s20 picture, blank-filled as fixed-length text is.
    std::array<char, 20> logon{};
    logon.fill(' ');
    std::vector<std::string> log;
    std::string answer;
    driver.start([&] {
        ui::WindowDesc d;
        d.title = "            Enter Your Operator Password";
        d.at = {0, 0, 185, 52};
        d.font = ui::font("MS Sans Serif", 8);
        d.controls = {
            ui::prompt("Operator Password:").at_(8, 8, 70, 10).font_(ui::font("Arial", 10, true)),
            ui::entry("@s20")
                .at_(84, 7, 90, 12)
                .use_(ui::Variable::text(logon))
                .password_()
                .tip_("Be sure your cursor is in box before typing.|Then press OK."),
            ui::button("OK").at_(40, 30, 45, 14).default_(),
            ui::button("Cancel").at_(100, 30, 45, 14),
        };
        ui::Window w(d);
        w.open();
        halvorin::test::event_loop(w, log, [&](const ui::Event& e) {
            // Controls are numbered in list order from 1: the prompt is 1, the entry 2, OK 3 and
            // Cancel 4.
            if (e.kind == ui::EventKind::accepted && e.control == 3) {
                ui::Buttons b =
                    ui::message("Incorrect password. Access denied. Use \"Ignore\" to retry.",
                                "Stop", ui::Icon::stop, ui::buttons::abort | ui::buttons::ignore);
                answer = ui::button_name(b);
                // Returning false ends the event loop; the window then goes as the procedure
                // returns, which the last check relies on.
                return false;
            }
            return true;
        });
    });

    QWidget* window = top_level("            Enter Your Operator Password");
    ASSERT_NE(window, nullptr);
    auto* edit = window->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClicks(edit, "Secret");
    driver.run();
    QPushButton* ok = nullptr;
    for (auto* b : window->findChildren<QPushButton*>()) {
        if (b->text() == "OK") {
            ok = b;
        }
    }
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton); // the edit loses the focus, then OK is pressed
    driver.run();
    EXPECT_EQ(std::string(logon.data(), 6), "Secret");
    // Guards the step back of three entries from the end. Only the last three are compared, so
    // what the window logs on opening is not fixed here.
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
              (std::vector<std::string>{"Accepted 2", "Selected 3", "Accepted 3"}));

    ASSERT_TRUE(driver.box());
    driver.screenshot("e2e-logon-stop-box");
    // Answer the real box with a real click.
    QWidget* box = top_level("Stop");
    ASSERT_NE(box, nullptr);
    QPushButton* ignore = nullptr;
    for (auto* b : box->findChildren<QPushButton*>()) {
        // The caption may hold an ampersand that marks the shortcut key, so it is removed before
        // comparing.
        if (b->text().remove('&') == "Ignore") {
            ignore = b;
        }
    }
    ASSERT_NE(ignore, nullptr);
    QTest::mouseClick(ignore, Qt::LeftButton);
    driver.run();
    EXPECT_EQ(answer, "Ignore");
    // With the box answered and the loop ended, the logon window must no longer be visible.
    EXPECT_EQ(top_level("            Enter Your Operator Password"), nullptr);
}

} // namespace

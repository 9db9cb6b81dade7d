// Message boxes, the stop box, pop-up menus, the printer set-up, help, the clipboard and
// starting another program.

#include "platform/ui/detail/window_impl.h"
#include "platform/ui/testing/driver.h"
#include "support/ui_loop.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace ui = platform::ui;
using halvorin::test::event_loop;
using ui::testing::Driver;

namespace {

// Lets a program thread block in a dialog call while the test thread looks at the dialog and
// answers it. The lambda given to Driver::start makes the call and stores its result in a captured
// local, which the test reads after answering through the driver, or through the real Qt widget
// followed by Driver::run. showing_box finds that widget by caption: the first visible match, or
// null when there is none. The help tests share one help file path for the whole process, so they
// set their own file and put halvorin.hlp back at the end.
QMessageBox* showing_box(const QString& caption) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* b = qobject_cast<QMessageBox*>(w);
            b && b->isVisible() && b->windowTitle() == caption) {
            return b;
        }
    }
    return nullptr;
}

// One row of the table below. A default_button of 0 leaves the choice to the box, which takes the
// first button of the set: yes | no with 0 expects yes. An on_escape of 0 means the set has no
// button that Escape could stand for.
struct ButtonCase {
    ui::Buttons choices;
    ui::Buttons default_button;
    std::vector<std::string> shown; // in the set's own order
    ui::Buttons expected_default;
    ui::Buttons on_escape;
};

// Checks each set twice over: in what the driver reports about the box, and in the QMessageBox
// that is really on the screen.
TEST(MessageBoxes, EveryButtonSetWithItsDefaultAndEscape) {
    namespace b = ui::buttons;
    using b::ok, b::cancel, b::yes, b::no, b::retry, b::ignore, b::help;
    constexpr ui::Buttons abort_ = b::abort;
    const std::vector<ButtonCase> cases = {
        {ok, 0, {"OK"}, ok, ok},
        {ok | cancel, cancel, {"OK", "Cancel"}, cancel, cancel},
        {yes | no, 0, {"Yes", "No"}, yes, no},
        {yes | no | cancel, cancel, {"Yes", "No", "Cancel"}, cancel, cancel},
        {abort_ | retry | ignore, retry, {"Abort", "Retry", "Ignore"}, retry, 0},
        {retry | cancel, 0, {"Retry", "Cancel"}, retry, cancel},
        {abort_ | ignore, abort_, {"Abort", "Ignore"}, abort_, 0},
        {yes | no | help, no, {"Yes", "No", "Help"}, no, no},
        {0, 0, {"OK"}, ok, ok}, // no set at all: OK
    };
    Driver driver;
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.shown.size() > 0 ? c.shown.back() : "");
        // Starts at 0, which is no button, so a box that never gave its answer fails the
        // comparison at the end of the round.
        ui::Buttons answer = 0;
        driver.start([&] {
            answer =
                ui::message("Text", "Caption", ui::Icon::exclamation, c.choices, c.default_button);
        });
        ASSERT_TRUE(driver.box());
        EXPECT_EQ(driver.box()->default_button, c.expected_default);
        QMessageBox* box = showing_box("Caption");
        ASSERT_NE(box, nullptr);
        std::vector<std::string> names;
        // The outer loop fixes the order of the names, because box->buttons() need not list them
        // in the set's order. For yes | no | cancel it collects Yes, No, Cancel however the style
        // lays them out. A button without the property reads as 0 and matches no bit.
        for (ui::Buttons bit : {ok, yes, no, abort_, retry, ignore, cancel, help}) {
            for (QAbstractButton* pb : box->buttons()) {
                if (pb->property("hv_button").toUInt() == bit) {
                    names.push_back(ui::button_name(bit));
                }
            }
        }
        // Comparing the whole list also catches a button too many or one that appears twice.
        EXPECT_EQ(names, c.shown);
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->defaultButton()->property("hv_button").toUInt(), c.expected_default);
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        if (c.on_escape != 0) {
            // The key goes straight to the Qt widget, past the driver, so driver.run() has to
            // follow before answer can be read.
            QTest::keyClick(box, Qt::Key_Escape);
            driver.run();
            EXPECT_EQ(answer, c.on_escape);
        } else {
            driver.answer(ignore); // a set without a way out answers only by its buttons
            EXPECT_EQ(answer, ignore);
        }
        // The next round uses the same caption, so a box left open here could be the one
        // showing_box finds then.
        EXPECT_FALSE(driver.box());
    }
}

// A bar in the text becomes a line break and nothing around it is trimmed: "entered. |Please" is
// shown as "entered. ", a new line, then "Please".
TEST(MessageBoxes, IconsAndLineBreaks) {
    Driver driver;
    const std::pair<ui::Icon, QMessageBox::Icon> icons[] = {
        {ui::Icon::none, QMessageBox::NoIcon},
        {ui::Icon::question, QMessageBox::Question},
        {ui::Icon::stop, QMessageBox::Critical}};
    for (auto [icon, shown] : icons) {
        driver.start([&] {
            ui::message("An incorrect password was entered. |Please exit.", "Access Denied", icon);
        });
        QMessageBox* box = showing_box("Access Denied");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->icon(), shown);
        EXPECT_EQ(box->text().toStdString(), "An incorrect password was entered. \nPlease exit.");
        driver.answer(ui::buttons::ok);
    }
}

// The frame and the box run on two program threads. Escape must reach the box alone: it answers
// No, and the frame neither closes nor logs a CloseWindow.
TEST(MessageBoxes, EscapeInABoxOverTheFrameAnswersTheBox) {
    Driver driver;
    std::vector<std::string> frame_log;
    ui::Buttons answer = 0;
    driver.start([&] {
        ui::WindowDesc d;
        d.title = "Frame";
        d.kind = ui::WindowKind::frame;
        ui::Window w(d);
        w.open();
        event_loop(w, frame_log);
    });
    driver.start([&] {
        answer = ui::message("Sure?", "Question", ui::Icon::question,
                             ui::buttons::yes | ui::buttons::no);
    });
    QMessageBox* box = showing_box("Question");
    ASSERT_NE(box, nullptr);
    // Activation takes effect through events, so they are processed before the focus is looked up.
    // If no widget has the focus even then, the key is sent to the box itself.
    box->activateWindow();
    QApplication::processEvents();
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : box;
    QTest::keyClick(target, Qt::Key_Escape);
    driver.run();
    EXPECT_EQ(answer, ui::buttons::no);
    EXPECT_TRUE(driver.has_window("Frame"));
    EXPECT_EQ(std::count(frame_log.begin(), frame_log.end(), "CloseWindow"), 0);
}

TEST(MessageBoxes, WideEnoughForTheirCaptionAndWithoutMinimizeOrMaximize) {
    Driver driver;
    for (const char* caption :
         {"Posting Confirmation", "Record Will Be Changed  (O'Brien)", "CONTINUE??"}) {
        SCOPED_TRACE(caption);
        driver.start([caption] { ui::message("Sure?", caption, ui::Icon::question); });
        QMessageBox* box = showing_box(caption);
        ASSERT_NE(box, nullptr);
        // A window manager draws the caption bold, beside an icon and three buttons.
        QFont bold = QApplication::font();
        bold.setBold(true);
        // Room for the icon and the buttons is counted as four squares of the title bar's height,
        // with 18 pixels as the least height. At 18 the box must be at least 72 pixels wider than
        // its bold caption.
        const int bar = std::max(18, box->style()->pixelMetric(QStyle::PM_TitleBarHeight));
        EXPECT_GE(box->width(), QFontMetrics(bold).horizontalAdvance(caption) + 4 * bar)
            << box->width();
        EXPECT_FALSE(box->windowFlags() &
                     (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        driver.answer(ui::buttons::ok);
    }
}

// The call is made on the test's own thread instead of through driver.start. It has to return the
// default button at once, since nobody could answer a box there while the test is blocked in the
// call.
TEST(MessageBoxes, OutsideAProgramThreadNothingIsShown) {
    Driver driver;
    EXPECT_EQ(
        ui::message("x", "y", ui::Icon::none, ui::buttons::yes | ui::buttons::no, ui::buttons::no),
        ui::buttons::no);
    EXPECT_FALSE(driver.box());
}

// Help is the one button here that does not end the box. The topic handed to ui::message is
// matched with the anchor's name, "Halvorin Administrative Menu", and not with the shorter heading
// inside it.
TEST(MessageBoxes, HelpOpensTheTopicAndTheBoxStays) {
    QTemporaryDir dir;
    QString path = dir.filePath("halvorin.hlp");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html><body><h1><a name=\"Contents\">Contents</a></h1><p>Start here.</p>"
            "<h2><a name=\"Halvorin Administrative Menu\">Administrative Menu</a></h2>"
            "<p>Set up resource calendars.</p></body></html>");
    f.close();
    ui::set_help_file(path.toStdString());
    Driver driver;
    ui::Buttons answer = 0;
    driver.start([&] {
        answer = ui::message("Text", "Helpful", ui::Icon::none, ui::buttons::ok | ui::buttons::help,
                             0, "Halvorin Administrative Menu");
    });
    driver.answer(ui::buttons::help);
    EXPECT_TRUE(driver.help_showing());
    EXPECT_EQ(driver.help_topic(), "Halvorin Administrative Menu");
    ASSERT_TRUE(driver.box());
    // Still 0, so ui::message has not returned although a button was pressed.
    EXPECT_EQ(answer, 0u);
    driver.answer(ui::buttons::ok);
    EXPECT_EQ(answer, ui::buttons::ok);
    ui::set_help_file("halvorin.hlp");
}

TEST(Help, F1OpensTheWindowsTopicAndAMissingFileSaysSo) {
    QTemporaryDir dir;
    // The directory exists but the file does not, which gives the first F1 a path that cannot be
    // opened. The same window is used again further down, once a readable file has been set.
    ui::set_help_file(dir.filePath("missing.hlp").toStdString());
    Driver driver;
    std::vector<std::string> log;
    driver.start([&] {
        ui::WindowDesc d;
        d.title = "With Help";
        d.help_topic = "Halvorin Administrative Menu";
        d.at = {0, 0, 100, 40};
        d.controls = {ui::button("&Help").at_(10, 10, 40, 14)};
        ui::Window w(d);
        w.open();
        event_loop(w, log);
    });
    driver.window("With Help").key(ui::keys::f1);
    QMessageBox* box = showing_box("Help");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains("cannot be opened"));
    // The box is closed before the second half, so that the next F1 goes to a window that is free
    // to take it.
    box->close();
    EXPECT_FALSE(driver.help_showing());

    QString path = dir.filePath("halvorin.hlp");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<a name=\"Halvorin Administrative Menu\"></a><p>Menu</p>");
    f.close();
    ui::set_help_file(path.toStdString());
    driver.window("With Help").key(ui::keys::f1);
    EXPECT_TRUE(driver.help_showing());
    EXPECT_EQ(driver.help_topic(), "Halvorin Administrative Menu");
    ui::set_help_file("halvorin.hlp");
}

// The contents list names each topic by its heading, as a person knows the window, and a
// click on an entry opens the topic the windows ask for by its anchor.
TEST(Help, ContentsListTopicsByTheirHeadings) {
    QTemporaryDir dir;
    QString path = dir.filePath("halvorin.hlp");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Four kinds of anchor: inside its heading; before a heading that holds inline markup; before
    // a paragraph that comes ahead of the next heading; and with no heading after it. The first
    // two are listed by the heading's plain text, the other two by the anchor's name. So "Later
    // part" is not taken as the heading of chgappt2.
    f.write("<html><body><h1><a name=\"Contents\">Help: Contents</a></h1><p>Start.</p>"
            "<a name=\"Browsedates\"></a>\n<h2>Open Dates and <b>Times</b> (F5)</h2><p>List.</p>"
            "<a name=\"chgappt2\"></a><p>No heading of its own.</p><h3>Later part</h3>"
            "<a name=\"Bare\"></a><p>Nothing else.</p></body></html>");
    f.close();
    ui::set_help_file(path.toStdString());
    Driver driver;
    // Called on the test thread, with no window asking for it; driver.run() then lets the help
    // window come up.
    ui::show_help("Contents");
    driver.run();
    ASSERT_TRUE(driver.help_showing());
    EXPECT_EQ(driver.help_contents(),
              (std::vector<std::string>{"Help: Contents", "Open Dates and Times (F5)", "chgappt2",
                                        "Bare"}));
    driver.help_choose("Open Dates and Times (F5)");
    EXPECT_EQ(driver.help_topic(), "Browsedates");
    driver.help_choose("Bare");
    EXPECT_EQ(driver.help_topic(), "Bare");
    ui::set_help_file("halvorin.hlp");
}

TEST(Help, OpensWhollyOnTheScreenWhereverItWasLeft) {
    QTemporaryDir dir;
    QString path = dir.filePath("halvorin.hlp");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<a name=\"Contents\"></a><p>Start here.</p>");
    f.close();
    ui::set_help_file(path.toStdString());
    Driver driver;
    std::vector<std::string> log;
    driver.start([&] {
        ui::WindowDesc d;
        d.title = "With Help";
        d.help_topic = "Contents";
        d.at = {0, 0, 100, 40};
        d.controls = {ui::button("&Help").at_(10, 10, 40, 14)};
        ui::Window w(d);
        w.open();
        event_loop(w, log);
    });
    // A round first checks where the help opens and then leaves it at left_at, so a position
    // matters to the opening in the round after it.
    for (QPoint left_at : {QPoint(0, 0), QPoint(700, 500), QPoint(-600, -400)}) {
        SCOPED_TRACE(left_at.x());
        driver.window("With Help").key(ui::keys::f1);
        QWidget* help = ui::detail::help_widget();
        ASSERT_NE(help, nullptr);
        // frameGeometry includes the title bar and borders, so these have to be on the screen too,
        // clear of any panel that the available area leaves out.
        EXPECT_TRUE(help->screen()->availableGeometry().contains(help->frameGeometry()))
            << help->frameGeometry().x() << "," << help->frameGeometry().y();
        // The operator drags it away and closes it; F1 opens it again.
        help->move(left_at);
        help->close();
        // Lets the closing finish before F1 is pressed again.
        driver.run();
    }
    driver.window("With Help").close();
    ui::set_help_file("halvorin.hlp");
}

TEST(StopBox, AbortEndsTheProgram) {
    // This style runs the test program afresh for the child process. A plain fork would copy only
    // the calling thread, and the test needs a program thread besides its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Abort has to end the child process with code 0. Were ui::stop or driver.answer to return
    // instead, the exit code would be 3 and the check would fail.
    EXPECT_EXIT(
        {
            Driver driver;
            driver.start(
                [] { ui::stop("Incorrect password. Access denied. Use \"Ignore\" to retry."); });
            driver.answer(ui::buttons::abort);
            std::exit(3); // not reached
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(StopBox, IgnoreGoesOn) {
    Driver driver;
    // Turns true only when ui::stop returns, which shows that Ignore lets the program thread go on
    // behind the call.
    bool after = false;
    driver.start([&] {
        ui::stop("Careful");
        after = true;
    });
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Stop");
    EXPECT_EQ(driver.box()->icon, ui::Icon::stop);
    EXPECT_EQ(driver.box()->buttons, ui::buttons::abort | ui::buttons::ignore);
    driver.answer(ui::buttons::ignore);
    EXPECT_TRUE(after);
}

// The result counts the items from 1, greyed ones included and the separator left out: Insert 1,
// Change 2, Delete 3, Query 4. Dismissing gives 0. A leading "~" greys an item and is not part of
// its text.
TEST(PopupMenu, ChoosingAndDismissing) {
    Driver driver;
    std::vector<int> chosen;
    driver.start([&] {
        ui::WindowDesc d;
        d.title = "Browse";
        d.at = {0, 0, 120, 60};
        ui::Window w(d);
        w.open();
        for (int i = 0; i < 2; ++i) {
            chosen.push_back(w.popup({"&Insert", "&Change", "~&Delete", "-", "&Query"}));
        }
    });
    ASSERT_TRUE(driver.box());
    EXPECT_TRUE(driver.box()->popup);
    EXPECT_EQ(driver.box()->items,
              (std::vector<std::string>{"&Insert", "&Change", "&Delete", "&Query"}));
    EXPECT_THROW(driver.choose(3), std::runtime_error); // greyed: it cannot be clicked
    EXPECT_TRUE(driver.box());
    driver.choose(0); // Escape
    // One result means the first call has returned and the procedure now waits in the second
    // pop-up.
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], 0);
    // The second one by keys: Down moves over the greyed item, Enter chooses.
    ASSERT_TRUE(driver.box() && driver.box()->popup);
    int menus = 0;
    for (QWidget* w : QApplication::allWidgets()) {
        menus += qobject_cast<QMenu*>(w) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(menus, 1) << "the first pop-up's menu is gone";
    // Three presses go to Insert, Change and Query, passing the greyed Delete, so Enter returns 4.
    for (int i = 0; i < 3; ++i) {
        driver.key(ui::keys::down);
    }
    driver.key(ui::keys::enter);
    EXPECT_EQ(chosen, (std::vector<int>{0, 4}));
    EXPECT_FALSE(driver.box());
}

TEST(PrinterSetup, TheDialogIsAnsweredLikeABox) {
    Driver driver;
    // Empty until the call returns, which keeps "not answered yet" apart from "answered with
    // Cancel".
    std::optional<bool> confirmed;
    driver.start([&] { confirmed = ui::printer_setup(); });
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Print Setup");
    driver.answer(ui::buttons::cancel);
    ASSERT_TRUE(confirmed);
    EXPECT_FALSE(*confirmed);
}

// The menu items act on the control with the focus and on its selected text. That is why the focus
// is set before each command, and Ctrl+A comes before copying and cutting.
TEST(Clipboard, CutCopyAndPasteOnTheFocusedControl) {
    Driver driver;
    std::string a, b;
    std::vector<std::string> log;
    driver.start([&] {
        ui::WindowDesc d;
        d.title = "Clip";
        d.at = {0, 0, 160, 50};
        // Controls are numbered from 1 in the order they are listed, so these two entries are 1
        // and 2 in the calls below.
        d.controls = {ui::entry("@s20").at_(4, 4, 80, 12).use_(ui::Variable::text(a)),
                      ui::entry("@s20").at_(4, 20, 80, 12).use_(ui::Variable::text(b))};
        d.menus = {ui::menu("&Edit", {ui::item("Cu&t", ui::StandardAction::cut),
                                      ui::item("&Copy", ui::StandardAction::copy),
                                      ui::item("&Paste", ui::StandardAction::paste)})};
        ui::Window w(d);
        w.open();
        event_loop(w, log);
    });
    auto w = driver.window("Clip");
    w.type(1, "hello");
    w.focus(1);
    w.key(ui::keys::ctrl + ui::keys::letter('a'));
    w.menu("&Copy");
    w.focus(2);
    w.menu("&Paste");
    EXPECT_EQ(w.text(2), "hello");
    w.focus(1);
    w.key(ui::keys::ctrl + ui::keys::letter('a'));
    w.menu("Cu&t");
    EXPECT_EQ(w.text(1), "");
}

TEST(ExternalProgram, StartsWithoutAShellAndWithoutWaiting) {
    QTemporaryDir dir;
    // A shell would split this and run the second command; an argument list keeps it whole.
    const std::string name = "report; touch shell-ran";
    std::string target = dir.filePath(QString::fromStdString(name)).toStdString();
    Driver driver;
    // The target is a single argument that holds a semicolon and spaces. The directory is passed
    // as well, because a shell run there would leave its "shell-ran" file where the check below
    // looks for it.
    ASSERT_TRUE(ui::start_program("/usr/bin/touch", {target}, dir.path().toStdString()));
    // start_program does not wait for the program, so the file may appear later. The loop looks
    // every 10 milliseconds and gives up after 20 seconds; the steady clock keeps that limit right
    // if the system time is changed.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!QFileInfo::exists(QString::fromStdString(target)) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(target)));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("shell-ran")));
    // A program that cannot be started is reported by the return value, without an exception.
    EXPECT_FALSE(ui::start_program(dir.filePath("no-such-program").toStdString(), {}));
}

} // namespace

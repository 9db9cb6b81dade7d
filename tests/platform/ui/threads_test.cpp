// Windows and boxes of several program threads at once: each thread waits alone.

#include "platform/ui/testing/driver.h"
#include "support/ui_loop.h"

#include <gtest/gtest.h>

namespace ui = platform::ui;
using halvorin::test::event_loop;
using ui::testing::Driver;

namespace {

ui::WindowDesc small_window(std::string title, ui::WindowKind kind = ui::WindowKind::dialog,
                            int timer = 0) {
    ui::WindowDesc d;
    d.title = std::move(title);
    d.kind = kind;
    d.at = {0, 0, 160, 60};
    d.timer = timer;
    // The constants ask and open_form below match the places of these two buttons, counted from
    // one. Moving a button or putting one in front means changing the constants too.
    d.controls = {ui::button("&Ask").at_(10, 10, 50, 14), ui::button("&Form").at_(70, 10, 50, 14)};
    return d;
}

constexpr int ask = 1;
constexpr int open_form = 2;

// A window whose Ask button shows a Yes/No box and records the answer.
void asking_window(std::string title, std::vector<std::string>& log) {
    ui::Window w(small_window(title));
    w.open();
    // The loop has to log an event before it calls the handler: the tests read the answer with
    // back(), and an "Accepted 1" written afterwards would hide "B got No".
    event_loop(w, log, [&](const ui::Event& e) {
        if (e.kind == ui::EventKind::accepted && e.control == ask) {
            // Holds this thread until the box is answered, so the log line below appears only
            // then. The bar in the text comes out as a line break, and the title in the caption
            // lets a test with two open boxes name the one it answers.
            auto answer = ui::message("Go on?|Really?", "Box " + title, ui::Icon::question,
                                      ui::buttons::yes | ui::buttons::no);
            log.push_back(title + " got " + ui::button_name(answer));
        }
        return true;
    });
}

TEST(Threads, TwoThreadsBoxesAreAnsweredInEitherOrder) {
    Driver driver;
    std::vector<std::string> log_a, log_b;
    driver.start([&] { asking_window("A", log_a); });
    driver.start([&] { asking_window("B", log_b); });
    driver.window("A").press(ask);
    driver.window("B").press(ask);
    // The boxes are listed in the order they opened, so A's is at index 0.
    ASSERT_EQ(driver.boxes().size(), 2u);
    EXPECT_EQ(driver.boxes()[0].caption, "Box A");
    EXPECT_EQ(driver.boxes()[0].text, "Go on?\nReally?");
    EXPECT_EQ(driver.boxes()[0].icon, ui::Icon::question);
    EXPECT_EQ(driver.boxes()[0].buttons, ui::buttons::yes | ui::buttons::no);
    // Each box holds only its own thread's windows.
    EXPECT_FALSE(driver.window("A").accepts_input());
    EXPECT_FALSE(driver.window("B").accepts_input());

    driver.answer("Box B", ui::buttons::no); // the newer box first
    EXPECT_EQ(log_b.back(), "B got No");
    EXPECT_TRUE(driver.window("B").accepts_input());
    EXPECT_FALSE(driver.window("A").accepts_input());
    // A's thread is still inside ui::message, so its answer cannot be in the log yet.
    EXPECT_TRUE(log_a.back() != "A got Yes");

    driver.answer("Box A", ui::buttons::yes);
    EXPECT_EQ(log_a.back(), "A got Yes");
    EXPECT_TRUE(driver.window("A").accepts_input());
    EXPECT_FALSE(driver.box());
}

TEST(Threads, OtherThreadsGoOnWhileOneHasABoxOpen) {
    Driver driver;
    std::vector<std::string> log_a, log_b;
    driver.start([&] { asking_window("A", log_a); });
    driver.start([&] { asking_window("B", log_b); });
    driver.window("A").press(ask);
    ASSERT_TRUE(driver.box());
    // asking_window does nothing for Form, so the press leaves just the loop's own log line,
    // enough to show that B's thread still handles events.
    driver.window("B").press(open_form); // B is not held by A's box
    EXPECT_EQ(log_b.back(), "Accepted 2");
    driver.window("B").close();
    EXPECT_FALSE(driver.has_window("B"));
    // No caption is needed while a single box is open.
    driver.answer(ui::buttons::yes);
    EXPECT_EQ(log_a.back(), "A got Yes");
}

TEST(Threads, ANestedFormHoldsItsThreadWhileAnotherThreadWorks) {
    Driver driver;
    std::vector<std::string> browse_log, form_log, other_log;
    // Set only after the inner event_loop has returned, so it tells whether the Browse handler is
    // still held inside the nested loop.
    bool back_in_browse = false;
    driver.start([&] {
        ui::Window browse(small_window("Browse", ui::WindowKind::dialog));
        browse.open();
        event_loop(browse, browse_log, [&](const ui::Event& e) {
            if (e.kind == ui::EventKind::accepted && e.control == open_form) {
                ui::Window form(small_window("Form"));
                form.open();
                event_loop(form, form_log);
                back_in_browse = true;
            }
            return true;
        });
    });
    driver.start([&] { asking_window("Other", other_log); });
    driver.window("Browse").press(open_form);
    ASSERT_TRUE(driver.has_window("Form"));
    EXPECT_FALSE(driver.window("Browse").accepts_input());
    // Disabled: a person cannot press it, and the driver refuses to.
    EXPECT_THROW(driver.window("Browse").press(ask), std::runtime_error);
    driver.window("Other").press(open_form);
    EXPECT_EQ(other_log.back(), "Accepted 2");
    driver.window("Form").press(ask);
    EXPECT_EQ(form_log.back(), "Accepted 1");
    EXPECT_FALSE(back_in_browse);
    driver.window("Form").close();
    EXPECT_TRUE(back_in_browse);
    EXPECT_TRUE(driver.window("Browse").accepts_input());
    EXPECT_EQ(browse_log.back(), "Accepted 2"); // the click on the disabled window never came
}

TEST(Threads, ATimerFiresWhileAnotherThreadsBoxIsOpenAndNeverPilesUp) {
    Driver driver;
    std::vector<std::string> clock_log, log_b;
    int ticks = 0;
    driver.start([&] {
        ui::Window w(small_window("Clock", ui::WindowKind::dialog, 100));
        w.open();
        event_loop(w, clock_log, [&](const ui::Event& e) {
            if (e.kind == ui::EventKind::timer) {
                ++ticks;
            }
            if (e.kind == ui::EventKind::accepted && e.control == ask) {
                ui::message("Clock is waiting", "Clock Box");
            }
            return true;
        });
    });
    driver.start([&] { asking_window("B", log_b); });
    driver.window("B").press(ask);
    ASSERT_TRUE(driver.box());
    driver.tick();
    driver.tick();
    // The clock's own thread is free, since the open box holds B's, so two ticks give two events.
    EXPECT_EQ(ticks, 2);
    driver.answer(ui::buttons::no);

    // While the clock's own box is open, timer events wait, at most one of them.
    driver.window("Clock").press(ask);
    driver.tick();
    driver.tick();
    driver.tick();
    EXPECT_EQ(ticks, 2);
    driver.answer(ui::buttons::ok);
    // Three ticks came while the box was open, yet the count goes from 2 to 3 and not to 5: one
    // waiting event is delivered after the answer.
    EXPECT_EQ(ticks, 3);
}

TEST(Threads, EventsPostedToAnotherThreadsWindowArriveInOrder) {
    Driver driver;
    std::vector<std::string> log;
    ui::WindowHandle target = 0;
    platform::runtime::ThreadId receiver = driver.start([&] {
        ui::Window w(small_window("Receiver"));
        // Must be stored before the second thread starts, because that thread reads target without
        // any wait of its own. The test relies on start() coming back only when the receiver has
        // got past this point.
        target = w.handle();
        w.open();
        // The user event makes the handler return false, which ends the loop. The lambda then runs
        // out and destroys the window, as the last two checks expect.
        event_loop(w, log, [&](const ui::Event& e) { return e.kind != ui::EventKind::user; });
    });
    driver.start([&] {
        // 2000 is the number of neither button; the event arrives with it unchanged.
        ui::post(target, ui::Event{ui::EventKind::accepted, 2000});
        // Goes to the thread and not to the window, but has to be taken after the event above:
        // were it first, the loop would end before "Accepted 2000" was logged.
        ui::post_to_thread(receiver, ui::Event{ui::EventKind::user, 0, 0, 7});
    });
    EXPECT_EQ(log, (std::vector<std::string>{"OpenWindow", "Selected 1", "Accepted 2000", "User"}));
    EXPECT_FALSE(driver.has_window("Receiver"));
    EXPECT_FALSE(platform::runtime::is_alive(receiver));
}

} // namespace

// Each kind of control bound to a variable: display, typing, accepting and rejecting.

#include "platform/ui/application.h"
#include "platform/ui/testing/driver.h"
#include "support/ui_loop.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QWidget>
#include <array>
#include <cstring>
#include <gtest/gtest.h>

namespace ui = platform::ui;
using halvorin::test::event_loop;
using ui::testing::Driver;

namespace {

// The variables the form's controls are bound to. The char arrays stand for fixed-width fields:
// their length is part of the type, they are padded with blanks and hold no terminator, while the
// std::string members grow and shrink with their text.
struct Record {
    std::array<char, 20> name{};
    std::array<char, 30> city{};
    std::array<char, 10> secret{};
    double count = 0;
    std::string notes;
    std::string flag = "N";
    std::string day = "Tue";
    std::string size = "M";
    std::array<char, 25> person{};
    std::array<char, 20> reason{};
    double page = 1;
    double done = 0;
    double date = 0;
    // The {} initialisers leave zero bytes in the arrays, so each is filled with blanks first;
    // trimmed() strips blanks only and would keep zero bytes in its result.
    Record() {
        name.fill(' ');
        city.fill(' ');
        secret.fill(' ');
        person.fill(' ');
        reason.fill(' ');
        // Copies the five letters without their terminator, so bytes 5 to 19 of the name stay
        // blank.
        std::memcpy(name.data(), "Smith", 5);
    }
};

// Takes the length from the caller because the fields have no terminator. Only blanks at the end
// go, those between words stay, and a field of nothing but blanks gives an empty string.
std::string trimmed(const char* data, std::size_t n) {
    std::string s(data, n);
    while (!s.empty() && s.back() == ' ') {
        s.pop_back();
    }
    return s;
}

// Control numbers, depth first: 1 prompt, 2 name, 3 city (upper), 4 secret (password),
// 5 count (@n5), 6 notes, 7 flag check, 8 option, 9-11 radios, 12 day spin, 13 sheet,
// 14 tab "One", 15 person combo, 16 tab "Two", 17 reason drop list, 18 list, 19 progress,
// 20 OK, 21 Cancel, 22 image, 23 group, 24 box, 25 line, 26 region, 27 date (@d2).
ui::WindowDesc form(Record& r) {
    // Builds the description afresh for each window but binds the controls to the caller's record,
    // which must therefore outlive the window.
    ui::WindowDesc d;
    d.title = "Every Control";
    d.kind = ui::WindowKind::dialog;
    d.at = {0, 0, 300, 230};
    d.font = ui::font("MS Sans Serif", 8);
    // A control's number is its place in this list, containers counted before their contents.
    // Inserting or moving a control renumbers those after it, and the literal numbers throughout
    // the tests have to follow.
    d.controls = {
        ui::prompt("&Name:").at_(4, 6, 40, 10),
        ui::entry("@s20").at_(50, 4, 80, 12).use_(ui::Variable::text(r.name)).hint_("The name"),
        ui::entry("@s30").at_(140, 4, 80, 12).use_(ui::Variable::text(r.city)).upper_(),
        ui::entry("@s10").at_(230, 4, 60, 12).use_(ui::Variable::text(r.secret)).password_(),
        ui::entry("@n5")
            .at_(50, 20, 40, 12)
            .use_(ui::Variable::number(r.count))
            .align_(ui::Align::right),
        ui::text_box().at_(100, 20, 120, 30).use_(ui::Variable::text(r.notes)),
        ui::check("Flag").at_(230, 20, 50, 12).use_(ui::Variable::text(r.flag)).values_("Y", "N"),
        ui::option("Size", {ui::radio("Small", "S").at_(10, 62, 60, 10),
                            ui::radio("Medium", "M").at_(10, 74, 60, 10),
                            ui::radio("Large", "L").at_(10, 86, 60, 10)})
            .at_(4, 52, 90, 50)
            .use_(ui::Variable::text(r.size)),
        ui::spin("@s3")
            .at_(230, 36, 50, 12)
            .use_(ui::Variable::text(r.day))
            .choices_({"Mon", "Tue", "Wed"}),
        ui::sheet({ui::tab("One", {ui::drop_combo("@s25", {ui::column("Last Name", 80, "@s25")})
                                       .at_(110, 72, 90, 12)
                                       .use_(ui::Variable::text(r.person))}),
                   ui::tab("Two", {ui::drop_list({ui::column("Reason", 80, "@s20"),
                                                  ui::column("Code", 20, "@n3")})
                                       .at_(110, 72, 90, 12)
                                       .use_(ui::Variable::text(r.reason))})})
            .at_(100, 54, 120, 40)
            .use_(ui::Variable::number(r.page)),
        ui::list({ui::column("Name", 60, "@s20"), ui::column("Password", 40, "@s10").masked_(),
                  ui::column("Count", 30, "@n5").align_(ui::Align::right, ui::Align::right)})
            .at_(4, 110, 200, 60)
            .icons_(),
        ui::progress().at_(4, 176, 200, 8).use_(ui::Variable::number(r.done)),
        ui::button("&OK").at_(210, 200, 40, 14).default_(),
        ui::button("&Cancel").at_(254, 200, 40, 14),
        ui::image("hvlogo2.bmp").at_(210, 110, 80, 40),
        ui::group("Group", {}).at_(210, 155, 80, 40),
        ui::box().at_(4, 190, 60, 10),
        ui::line().at_(4, 205, 200, 0),
        ui::region().at_(70, 188, 40, 10),
        ui::entry("@d2").at_(120, 188, 60, 12).use_(ui::Variable::number(r.date)),
    };
    return d;
}

// Opens the form in a procedure of its own for each test. The test body acts as the operator
// through the driver, then compares the record and the log that the procedure's event loop fills.
class ControlsTest : public ::testing::Test {
protected:
    Driver driver;
    Record record;
    std::vector<std::string> log;
    bool finished = false;

    void SetUp() override {
        // The procedure works on the fixture's own members through this, so what it stores and
        // logs can be read directly by the test body.
        driver.start([this] {
            ui::Window w(form(record));
            w.open();
            // Rows are given once the window is open. Each row is its cells, text or number,
            // followed by the name of its icon; an empty name is a row without one.
            w.set_rows(18, {{{std::string("Adams"), std::string("pw1"), 3.0}, "MARK.ICO"},
                            {{std::string("Brown"), std::string("secret"), 12.0}, ""}});
            w.set_rows(
                17, {{{std::string("Checkup"), 1.0}, ""}, {{std::string("Follow-up"), 2.0}, ""}});
            w.set_rows(15, {{{std::string("Jones")}, ""}, {{std::string("Miller")}, ""}});
            // Returns once the window's events are over, so finished turns true only when the
            // procedure has really left its loop.
            event_loop(w, log);
            finished = true;
        });
    }
};

TEST_F(ControlsTest, DisplayShowsTheVariablesThroughTheirPictures) {
    auto w = driver.window("Every Control");
    EXPECT_EQ(w.text(2), "Smith");
    EXPECT_EQ(w.text(5), "0");
    // The check was given the values "Y" and "N" in that order, the first for checked; "N" in the
    // record therefore reads as 0.
    EXPECT_EQ(w.value(7), 0); // "N"
    // An option's value is the position, counted from 1, of the radio whose own value equals the
    // variable.
    EXPECT_EQ(w.value(8), 2); // "M": the second radio
    EXPECT_EQ(w.text(12), "Tue");
    EXPECT_EQ(w.value(13), 1);
    EXPECT_FALSE(w.hidden(15));
    EXPECT_TRUE(w.hidden(17)); // on the tab not shown
    // The masked column shows one star for each character: "pw1" gives three, "secret" six. The
    // counts 3.0 and 12.0 pass through @n5 and show no decimals.
    EXPECT_EQ(w.rows(18), (std::vector<std::vector<std::string>>{{"Adams", "***", "3"},
                                                                 {"Brown", "******", "12"}}));
    EXPECT_EQ(w.row_icons(18), (std::vector<std::string>{"MARK.ICO", ""}));
    EXPECT_EQ(w.headers(18), (std::vector<std::string>{"Name", "Password", "Count"}));
    // The vector of rows is indexed from 0, so [1] is the second row, although pick() and
    // selection() count rows from 1.
    EXPECT_EQ(w.rows(17)[1], (std::vector<std::string>{"Follow-up", "2"}));
    EXPECT_FALSE(driver.screenshot("every-control").empty());
    // The first control takes the focus as the window opens.
    EXPECT_EQ(log, (std::vector<std::string>{"OpenWindow", "Selected 2"}));
}

TEST_F(ControlsTest, TypedTextIsReadIntoTheVariableWhenTheEntryIsAccepted) {
    auto w = driver.window("Every Control");
    // Typing replaces what the entry held, so "Smith" leaves nothing behind, and ends by leaving
    // the entry, which is what stores the text.
    w.type(2, "Johnson");
    EXPECT_EQ(trimmed(record.name.data(), 20), "Johnson");
    EXPECT_EQ(record.name[19], ' '); // still blank-padded
    w.type(3, "boston");
    // The capitals are already in the control's own text, not just in the stored field.
    EXPECT_EQ(w.text(3), "BOSTON");
    EXPECT_EQ(trimmed(record.city.data(), 30), "BOSTON");
    w.type(4, "abc");
    EXPECT_EQ(trimmed(record.secret.data(), 10), "abc");
    w.type(5, "42");
    EXPECT_EQ(record.count, 42);
    w.type(6, "line one\nline two");
    // The text box is bound to a std::string, so the line break is kept and no blanks follow the
    // text.
    EXPECT_EQ(record.notes, "line one\nline two");
    // Each entry is left with Tab, so the next control is selected after it is accepted.
    EXPECT_EQ(log,
              (std::vector<std::string>{"OpenWindow", "Selected 2", "Accepted 2", "Selected 3",
                                        "Accepted 3", "Selected 4", "Accepted 4", "Selected 5",
                                        "Accepted 5", "Selected 6", "Accepted 6", "Selected 7"}));
}

TEST_F(ControlsTest, TextThePictureCannotReadIsRejectedAndTheVariableKept) {
    auto w = driver.window("Every Control");
    w.type(27, "12/24/2026");
    // The expected dates are taken relative to this one, so the test does not depend on which day
    // the numbering starts from.
    const double christmas_eve = record.date;
    EXPECT_GT(christmas_eve, 0);
    EXPECT_EQ(w.text(27), "12/24/2026");
    w.type(27, "1/5/2027");
    EXPECT_EQ(w.text(27), " 1/05/2027"); // shown again as the picture writes it
    // From 24 December to 5 January is 7 days to the end of the month and 5 more, so the stored
    // number must grow by exactly 12.
    EXPECT_EQ(record.date, christmas_eve + 12);
    w.type(27, "13/45/2026");
    // There is no month 13 and no day 45, so nothing can be read and the number from the previous
    // entry must still stand.
    EXPECT_EQ(record.date, christmas_eve + 12);
    // Stops the test here if the log is too short; size() is unsigned, and subtracting 2 from a
    // smaller size would wrap to a huge index.
    ASSERT_GE(log.size(), 2U);
    EXPECT_EQ(log[log.size() - 2], "Rejected 27"); // then Tab goes round to the first entry
    EXPECT_EQ(w.text(27), "13/45/2026");           // left for the operator to correct
}

TEST_F(ControlsTest, LeavingAnUnchangedEntryAcceptsNothingButEnterDoes) {
    auto w = driver.window("Every Control");
    // Both moves leave an entry whose text was not touched, so the log must show selections with
    // no "Accepted" between them.
    w.focus(5);
    w.focus(2);
    EXPECT_EQ(log,
              (std::vector<std::string>{"OpenWindow", "Selected 2", "Selected 5", "Selected 2"}));
    // Types the text the entry already shows: it is Enter that causes the acceptance, not a change
    // of value.
    w.type_enter(2, "Smith");
    // Enter accepts the entry and then presses the default button.
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
              (std::vector<std::string>{"Accepted 2", "Accepted 20"}));
}

TEST_F(ControlsTest, ChecksRadiosSpinsAndDropListsStoreTheirValues) {
    auto w = driver.window("Every Control");
    w.press(7);
    EXPECT_EQ(record.flag, "Y");
    w.press(7);
    EXPECT_EQ(record.flag, "N");
    // Control 11 is the third radio, so the record gets its value "L" and the option reads 3,
    // while the second radio, control 10, drops to 0.
    w.press(11);
    EXPECT_EQ(record.size, "L");
    EXPECT_EQ(w.value(8), 3);
    EXPECT_EQ(w.value(10), 0);
    w.type(12, "Wed");
    EXPECT_EQ(record.day, "Wed");
    w.pick(15, 2);
    EXPECT_EQ(trimmed(record.person.data(), 25), "Miller");
    // The combo takes a text that none of its rows holds, and stores it like any typed entry.
    w.type(15, "Nobody");
    EXPECT_EQ(trimmed(record.person.data(), 25), "Nobody");
    // The drop list picked from below sits on the second tab, so that tab has to be brought to the
    // front first.
    w.tab(13, 2);
    EXPECT_EQ(record.page, 1); // a sheet's variable follows only when it is accepted
    EXPECT_TRUE(w.hidden(15));
    EXPECT_FALSE(w.hidden(17));
    w.pick(17, 2);
    // The row picked holds "Follow-up" and 2.0; the variable receives the first column, not the
    // code beside it.
    EXPECT_EQ(trimmed(record.reason.data(), 20), "Follow-up");
    EXPECT_NE(std::find(log.begin(), log.end(), "NewSelection 13"), log.end());
    // Pressing a radio is reported under the number of the option around it, 8, not under the
    // radio's own number 11.
    EXPECT_NE(std::find(log.begin(), log.end(), "Accepted 8"), log.end());
}

TEST_F(ControlsTest, ADropListOpensAsWideAsItsBox) {
    auto w = driver.window("Every Control");
    // Bringing the second tab forward hides the person combo on the first. The search below keeps
    // the last visible combo box it meets, so it depends on the reason list being the one that
    // shows.
    w.tab(13, 2);
    QComboBox* box = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->windowTitle() == "Every Control") {
            for (QComboBox* c : top->findChildren<QComboBox*>()) {
                if (c->isVisible()) {
                    box = c;
                }
            }
        }
    }
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton);
    driver.run();
    // Qt shows the list in a top-level popup of its own; the view's window() is that popup, whose
    // width and place are compared with the box.
    QWidget* list = box->view()->window();
    ASSERT_TRUE(list->isVisible());
    // The columns ask for 80 + 20 = 100 units and the box is 90 wide, so a popup sized by its
    // columns would fail here.
    EXPECT_EQ(list->width(), box->width()) << "its columns are wider than the box";
    EXPECT_EQ(list->mapToGlobal(QPoint(0, 0)).x(), box->mapToGlobal(QPoint(0, 0)).x());
    // Closes the popup again so that it does not stay open, holding the input, when the test ends.
    QTest::keyClick(box->view(), Qt::Key_Escape);
    driver.run();
}

// Runs three windows one after another: fixed, sizable without a maximize box, and sizable with
// one. The middle case shows that being resizable does not bring the box by itself.
TEST(WindowFlags, WindowsOfTheirOwnHaveNoMinimizeAndOnlyAMaximizeBoxWhenTheyAskForIt) {
    struct Case {
        const char* title;
        bool resizable;
        bool maximize_box;
    };
    Driver driver;
    for (const Case& c :
         {Case{"Fixed", false, false}, Case{"Sizable", true, false}, Case{"Viewer", true, true}}) {
        SCOPED_TRACE(c.title);
        std::vector<std::string> log;
        // The lambda holds references to the case and to this round's log, so the window has to be
        // closed before the round ends.
        driver.start([&] {
            ui::WindowDesc d;
            d.title = c.title;
            d.at = {0, 0, 100, 40};
            d.resizable = c.resizable;
            d.maximize_box = c.maximize_box;
            d.controls = {ui::button("&Close").at_(10, 10, 40, 14)};
            ui::Window w(d);
            w.open();
            event_loop(w, log);
        });
        QWidget* shown = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->windowTitle() == c.title) {
                shown = top;
            }
        }
        // Ends the test when no visible window has the title, since the lines below use the
        // pointer.
        ASSERT_NE(shown, nullptr);
        EXPECT_FALSE(shown->windowFlags() & Qt::WindowMinimizeButtonHint);
        // Testing a flag gives a set of flags, not a truth value; the bool() makes it comparable
        // with the case's field.
        EXPECT_EQ(bool(shown->windowFlags() & Qt::WindowMaximizeButtonHint), c.maximize_box);
        driver.window(c.title).close();
    }
}

TEST_F(ControlsTest, ButtonsGetSelectedBeforeAccepted) {
    auto w = driver.window("Every Control");
    // Cancel is not the focused control, so pressing it moves the focus there first. The name
    // entry is left unchanged and so adds no "Accepted 2".
    w.press(21);
    EXPECT_EQ(log,
              (std::vector<std::string>{"OpenWindow", "Selected 2", "Selected 21", "Accepted 21"}));
}

TEST_F(ControlsTest, ListsReportTheirHighlightAndDoubleClicks) {
    auto w = driver.window("Every Control");
    w.pick(18, 2);
    EXPECT_EQ(w.selection(18), 2);
    EXPECT_EQ(log.back(), "NewSelection 18");
    // The double click lands on the other row, so the highlight moves from 2 to 1 as well, and the
    // double click must still be the last thing reported.
    w.double_click(18, 1);
    EXPECT_EQ(w.selection(18), 1);
    EXPECT_EQ(log.back(), "DoubleClick 18");
}

TEST_F(ControlsTest, RegionsReportMouseEventsAndTheWindowRemembersWhere) {
    auto w = driver.window("Every Control");
    // The region covers x from 70 to 110 and y from 188 to 198 in dialog units, so the point (80,
    // 192) lies inside it.
    w.click(80, 192);
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
              (std::vector<std::string>{"MouseDown 26", "MouseUp 26"}));
}

TEST_F(ControlsTest, TheCloseBoxAsksTheProcedure) {
    auto w = driver.window("Every Control");
    w.close();
    EXPECT_EQ(log.back(), "CloseWindow");
    // The loop ended on the close event, the procedure ran to its end, and its Window object went
    // out of scope, which is why the driver finds no window afterwards.
    EXPECT_TRUE(finished);
    EXPECT_FALSE(driver.has_window("Every Control"));
}

TEST(WindowProperties, ProgramCodeSetsAndReadsControlProperties) {
    Driver driver;
    Record record;
    std::vector<std::string> seen;
    // Uses a loop of its own instead of the fixture's, because it must also record the key code
    // that comes with each alert key.
    driver.start([&] {
        ui::Window w(form(record));
        w.open();
        w.disable(20);
        w.hide(21);
        w.set_text(1, "&Surname:");
        // Changing the record does not change the screen; the new name and count show only after
        // the display() below. "Taylor" covers all five letters of "Smith", and the rest of the
        // field is still blank.
        std::memcpy(record.name.data(), "Taylor", 6);
        record.count = 5;
        w.display();
        w.set_value(19, 40);
        w.draw_text(100, 180, "Please Wait...");
        w.draw_text(100, 190, "Second");
        // The rectangle runs from (90, 185) to (140, 195). It holds the place of the second text,
        // (100, 190), but not that of the first, (100, 180), so only the first remains among the
        // drawn texts.
        w.erase(90, 185, 50, 10);
        w.set_colour(2, ui::Colour{128, 0, 0});
        w.set_tip(2, "first|second");
        w.alert(ui::keys::page_down);
        // A modifier is added to the key's code, and the sum comes back in the event as one
        // number.
        w.alert(ui::keys::ctrl + ui::keys::page_up);
        // Moves the focus before any event has been read, so the log goes straight from
        // "OpenWindow" to "Selected 5" with no selection of the name entry.
        w.select(5);
        while (auto e = w.next_event()) {
            seen.push_back(halvorin::test::describe(*e));
            if (e->kind == ui::EventKind::alert_key) {
                seen.push_back(std::to_string(e->key));
            }
            if (e->kind == ui::EventKind::close_window) {
                break;
            }
        }
    });
    auto w = driver.window("Every Control");
    EXPECT_FALSE(w.enabled(20));
    EXPECT_TRUE(w.hidden(21));
    EXPECT_EQ(w.text(1), "&Surname:");
    EXPECT_EQ(w.value(19), 40);
    EXPECT_EQ(w.text(2), "Taylor");
    EXPECT_EQ(w.text(5), "5");
    EXPECT_EQ(w.drawn_texts(), (std::vector<std::string>{"Please Wait..."}));
    // The bar in the tip's text has become a line break.
    EXPECT_EQ(w.tip(2), "first\nsecond");
    EXPECT_EQ(w.focused(), 5);
    w.key(ui::keys::page_down);
    w.key(ui::keys::ctrl + ui::keys::page_up);
    // Escape was not made an alert key in this window, so it arrives as a request to close and
    // ends the loop.
    w.key(ui::keys::escape);
    // An alert key is reported with the control that has the focus, here 5, and the pushed key
    // code follows as an entry of its own.
    EXPECT_EQ(seen, (std::vector<std::string>{"OpenWindow", "Selected 5", "AlertKey 5",
                                              std::to_string(ui::keys::page_down), "AlertKey 5",
                                              std::to_string(ui::keys::ctrl + ui::keys::page_up),
                                              "CloseWindow"}));
}

TEST(EntryFlags, CapitalsOverwriteAndKeysPressedByTheProgram) {
    Driver driver;
    std::string first, code, resource = "Dr. Ames";
    std::vector<std::string> log;
    driver.start([&] {
        ui::WindowDesc d;
        d.title = "Flags";
        d.at = {0, 0, 200, 60};
        d.controls = {
            ui::entry("@s37").at_(4, 4, 90, 12).use_(ui::Variable::text(first)).capitalise_(),
            ui::entry("@s14").at_(100, 4, 90, 12).use_(ui::Variable::text(code)).upper_(),
            ui::entry("@s30").at_(4, 20, 90, 12).use_(ui::Variable::text(resource)).overwrite_(),
            ui::button("OK").at_(100, 40, 40, 14).default_(),
            ui::list({ui::column("Day", 30).group_("When"), ui::column("Time", 30).group_("When"),
                      ui::column("Who", 40)})
                .at_(4, 36, 90, 20),
        };
        ui::Window w(d);
        w.open();
        // The handler sees each event of the loop and, on the user event posted below, plays the
        // operator from inside the program.
        event_loop(w, log, [&](const ui::Event& e) {
            if (e.kind == ui::EventKind::user) {
                w.select(2);
                // Moves the caret behind the existing text so that the next key adds to it:
                // "AB-12" becomes "AB-12X", the small x turned into a capital by the entry.
                w.press_key(ui::keys::end);
                w.press_key(ui::keys::letter('x'));
                w.press_key(ui::keys::enter);
            }
            return true;
        });
    });
    auto w = driver.window("Flags");
    w.type(1, "mary ann o'neil");
    // Only a letter that begins a word is raised: the n after the apostrophe stays small.
    EXPECT_EQ(first, "Mary Ann O'neil");
    w.type(2, "ab-12");
    EXPECT_EQ(code, "AB-12");
    w.focus(3);
    // Starts at the first character, so the two keys replace "D" and "r" of "Dr. Ames". letter()
    // names a key without Shift, hence the small letters in the result.
    w.key(ui::keys::home);
    w.key(ui::keys::letter('M'));
    w.key(ui::keys::letter('S'));
    EXPECT_EQ(w.text(3), "ms. Ames"); // typed over, not inserted
    ui::post(w.handle(), ui::Event{ui::EventKind::user});
    driver.run();
    // The program's own keys ended with Enter, so the entry was accepted and stored before the
    // default button, control 4, was pressed.
    EXPECT_EQ(code, "AB-12X");
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
              (std::vector<std::string>{"Accepted 2", "Accepted 4"}));
    // Neighbouring columns of one group carry its title over the first of them only. The others,
    // and the column without a group, get an empty first line, so that all headers have two.
    EXPECT_EQ(w.headers(5), (std::vector<std::string>{"When\nDay", "\nTime", "\nWho"}));
}

TEST(WindowProperties, MovingAContainerMovesWhatIsInIt) {
    Driver driver;
    ui::Rect group_at, inner_at, tab_inner_at;
    driver.start([&] {
        ui::WindowDesc d;
        d.title = "Moving";
        d.at = {0, 0, 200, 120};
        d.resizable = true;
        // Counted depth first, the group is 1 and its entry 2, the sheet is 3, its tab 4 and the
        // entry on the tab 5.
        d.controls = {
            ui::group("Group", {ui::entry("@s5").at_(14, 14, 30, 12)}).at_(4, 4, 60, 30),
            ui::sheet({ui::tab("Tab", {ui::entry("@s5").at_(80, 30, 30, 12)})})
                .at_(70, 10, 100, 60),
        };
        ui::Window w(d);
        w.open();
        // The group goes from (4, 4) to (10, 20), a shift of 6 and 16. Its entry at (14, 14) must
        // follow to (20, 30) and keep its width of 30, although the group itself grows wider.
        w.set_position(1, {10, 20, 80, 40});
        // The sheet shifts by 5 both ways, which takes the entry two levels down from (80, 30) to
        // (85, 35).
        w.set_position(3, {75, 15, 120, 80});
        // The positions are copied out while the window exists; it is gone when this procedure
        // returns, which it does without reading an event.
        group_at = w.position(1);
        inner_at = w.position(2);
        tab_inner_at = w.position(5);
    });
    EXPECT_EQ(group_at.width, 80);
    EXPECT_EQ(inner_at.x, 20);
    EXPECT_EQ(inner_at.y, 30);
    EXPECT_EQ(inner_at.width, 30);
    EXPECT_EQ(tab_inner_at.x, 85);
    EXPECT_EQ(tab_inner_at.y, 35);
}

TEST(DrawnText, AGridOfColouredTextWithClicksAndAlertKeys) {
    Driver driver;
    std::vector<std::pair<int, int>> clicks;
    std::vector<ui::KeyCode> keys_seen;
    driver.start([&] {
        ui::WindowDesc d;
        d.title = "Calendar";
        d.at = {0, 0, 125, 103};
        d.font = ui::font("MS Sans Serif", 8); // the dialog font: the units below are its own
        d.controls = {ui::region().at_(5, 27, 84, 72), ui::button("&OK").at_(95, 80, 25, 12)};
        ui::Window w(d);
        w.open();
        ui::FontSpec fixed = ui::font("Courier New", 9);
        ui::FontSpec red = fixed;
        red.colour = ui::Colour{128, 0, 0};
        w.draw_text(5, 27, " 1", red);
        // Each day takes 12 units: the first is at 5, the second at 17, the seventh at 5 + 6 * 12
        // = 77. The region is 7 * 12 = 84 wide and so covers the whole row.
        w.draw_text(17, 27, " 2  3  4  5  6", fixed);
        w.draw_text(77, 27, " 7", red);
        for (ui::KeyCode k :
             {ui::keys::right, ui::keys::page_down, ui::keys::ctrl + ui::keys::page_down,
              ui::keys::home, ui::keys::enter, ui::keys::escape}) {
            w.alert(k);
        }
        while (auto e = w.next_event()) {
            if (e->kind == ui::EventKind::mouse_up && e->control == 1) {
                // The position is read while the click is being handled, since the window holds it
                // rather than the event.
                clicks.emplace_back(w.mouse_x(), w.mouse_y());
            }
            if (e->kind == ui::EventKind::alert_key) {
                keys_seen.push_back(e->key);
                // As an alert key Escape is only reported; the window closes because this loop
                // chooses to end.
                if (e->key == ui::keys::escape) {
                    break;
                }
            }
        }
    });
    auto w = driver.window("Calendar");
    EXPECT_EQ(w.drawn_texts(), (std::vector<std::string>{" 1", " 2  3  4  5  6", " 7"}));
    // Painted, in its colour, and still there after the window paints itself again.
    QWidget* top = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets()) {
        if (t->isVisible() && t->windowTitle() == "Calendar") {
            top = t;
        }
    }
    ASSERT_NE(top, nullptr);
    // Forces a fresh paint, takes a picture of the window and counts the dark red pixels in the
    // cell of the first day. A text drawn once and not remembered would be missing from the
    // picture.
    auto dark_red_pixels = [&] {
        top->repaint();
        QImage shot = top->grab().toImage();
        int n = 0;
        QRect cell(ui::units_to_pixels_x(5), ui::units_to_pixels_y(27), ui::units_to_pixels_x(12),
                   ui::units_to_pixels_y(10));
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = cell.left(); x <= cell.right(); ++x) {
                QColor c = shot.pixelColor(x, y);
                // The comparison adds 0 or 1. The limits leave room around the colour (128, 0, 0)
                // for softened letter edges, while black fails on red and white on green and blue.
                n += c.red() > 90 && c.green() < 60 && c.blue() < 60;
            }
        }
        return n;
    };
    EXPECT_GT(dark_red_pixels(), 3);
    EXPECT_GT(dark_red_pixels(), 3);
    w.click(30, 40);
    w.click(30, 40);
    ASSERT_EQ(clicks.size(), 2u);
    // The click goes from units to pixels and back, and rounding may cost one unit.
    EXPECT_NEAR(clicks[0].first, 30, 1);
    EXPECT_NEAR(clicks[0].second, 40, 1);
    EXPECT_EQ(clicks[0], clicks[1]); // the same spot twice reads the same
    w.key(ui::keys::right);
    w.key(ui::keys::ctrl + ui::keys::page_down);
    w.key(ui::keys::enter); // an alert key: not the default button's Enter
    w.key(ui::keys::escape);
    EXPECT_EQ(keys_seen,
              (std::vector<ui::KeyCode>{ui::keys::right, ui::keys::ctrl + ui::keys::page_down,
                                        ui::keys::enter, ui::keys::escape}));
    EXPECT_FALSE(driver.has_window("Calendar"));
}

TEST(DialogUnits, OneConversionBothWays) {
    // Neither a driver nor a window is made in this test, so it sets up the application itself
    // before converting.
    ui::ensure_application();
    for (int u : {0, 4, 8, 100, 331}) {
        // Pixels are whole numbers, so the way there and back may miss by one unit, but the error
        // must not grow with the distance, even at 331.
        EXPECT_NEAR(ui::pixels_to_units_x(ui::units_to_pixels_x(u)), u, 1);
        EXPECT_NEAR(ui::pixels_to_units_y(ui::units_to_pixels_y(u)), u, 1);
    }
    // A dialog unit is a fraction of a character: a window of 185 units holds about 46 chars.
    EXPECT_GT(ui::units_to_pixels_x(185), 185);
    // Together with the line above this keeps a horizontal unit between one and two pixels.
    EXPECT_LT(ui::units_to_pixels_x(185), 2 * 185);
}

// What the window shows of its texts, in its own font: a text placed without a size takes
// the size of what it says, also when it changes; a column of so many units holds that many
// quarters of an average character besides the list's own padding, and never less than its
// header.
TEST(TextRoom, TextsWithoutASizeAndColumnsShowWhatTheyHold) {
    Driver driver;
    std::string shown = "A text placed without a size";
    driver.start([&] {
        ui::WindowDesc d;
        d.title = "Texts";
        d.at = {0, 0, 240, 130};
        d.font = ui::font("MS Sans Serif", 8);
        // The first two texts are placed without a width or height. The second column asks for 4
        // units, about one character, under a header of 22, so it can only pass by widening.
        d.controls = {
            ui::string("The schedule data will be exported to the following file:").at_(6, 8),
            ui::string("").at_(6, 20).use_(ui::Variable::text(shown)),
            ui::list({ui::column("Day", 16, "@s3"), ui::column("Administrative Access?", 4, "@s1"),
                      ui::column("Name", 60, "@s20").indent_(2, 5)})
                .at_(6, 34, 228, 74),
            ui::button("&Longer").at_(6, 112, 40, 14),
        };
        ui::Window w(d);
        w.open();
        w.set_rows(
            3, {ui::ListRow{{std::string("Wed"), std::string("Y"), std::string("Ines Installer")},
                            {}}});
        std::vector<std::string> log;
        event_loop(w, log, [&](const ui::Event& e) {
            if (e.kind == ui::EventKind::accepted && e.control == 4) {
                // The variable alone changes nothing on the screen; display() makes the text read
                // it again and take its new size.
                shown = "Longer now than it was when the window opened";
                w.display();
            }
            return true;
        });
    });
    auto w = driver.window("Texts");
    // Asks for the shown controls anew on each call, so a call after the button press measures the
    // text as it is then.
    auto find = [&](int control) {
        for (const auto& c : ui::testing::shown_controls(w)) {
            if (c.control == control) {
                return c;
            }
        }
        // Records the failure without leaving, since a fatal assertion cannot be used in a lambda
        // that returns a value; the empty control returned then fails the size checks too.
        ADD_FAILURE() << "control " << control << " does not show";
        return ui::testing::ShownControl{};
    };
    for (int text : {1, 2}) {
        SCOPED_TRACE(text);
        EXPECT_GT(find(text).box.width, 100);
        EXPECT_GT(find(text).box.height, 8);
        EXPECT_EQ(find(text).cut, std::vector<std::string>{});
    }
    EXPECT_EQ(find(3).cut, std::vector<std::string>{}); // no header and no cell cut
    EXPECT_EQ(w.headers(3)[2], "Name");                 // an indent is room, not blanks
    EXPECT_EQ(w.rows(3)[0][2], "Ines Installer");
    // Has to be read before the press, because the button's handler replaces the text.
    const int before = find(2).box.width;
    w.press(4);
    EXPECT_GT(find(2).box.width, before);
    EXPECT_EQ(find(2).cut, std::vector<std::string>{});
    w.close();
}

// Dialog units are those of the window's own font: the same place is larger in a larger font.
TEST(DialogUnits, AreTheWindowsFontsOwn) {
    Driver driver;
    auto open = [&](std::string title, int points) {
        // Title and size are captured by value: they are parameters of open(), which returns while
        // the procedure is still waiting for events.
        driver.start([title, points] {
            ui::WindowDesc d;
            d.title = title;
            d.at = {0, 0, 100, 40};
            d.font = ui::font("Arial", points);
            d.controls = {ui::button("OK").at_(10, 10, 40, 14)};
            ui::Window w(d);
            w.open();
            while (auto e = w.next_event()) {
                if (e->kind == ui::EventKind::close_window) {
                    break;
                }
            }
        });
        return driver.window(title);
    };
    // Both windows are open together, so each must keep the units of its own font and not share
    // one conversion.
    auto small = open("Small", 8);
    auto large = open("Large", 14);
    // at() throws if no control shows, where an index would read past the end.
    const auto a = ui::testing::shown_controls(small).at(0).box;
    const auto b = ui::testing::shown_controls(large).at(0).box;
    EXPECT_GT(b.x, a.x);
    // Fourteen points to eight is 1.75; asking for more than 1.5 leaves room for rounding and for
    // font sizes that do not scale evenly.
    EXPECT_GT(b.width, a.width * 3 / 2);
    EXPECT_GT(b.height, a.height * 3 / 2);
    EXPECT_GT(ui::testing::client_area(large).width, ui::testing::client_area(small).width);
    small.close();
    large.close();
}

} // namespace

// A completion pass reads every bound control again; one the operator left alone must not
// lose what its picture does not show.
TEST(UntouchedEntries, KeepTheValueThePictureCannotShow) {
    // Counted in hundredths of a second with midnight as 1: 8 hours 15 minutes are 29700 seconds
    // or 2970000 hundredths, so 2970001 is 08:15 exactly and one more is the hundredth the picture
    // drops.
    double time = 2970002;       // 08:15:00.01: @T3 shows only hours and minutes
    std::string code = "ABCDEF"; // longer than @s3 shows
    double typed_time = 0;
    Driver driver;
    driver.start([&] {
        ui::WindowDesc d;
        d.title = "Untouched";
        d.kind = ui::WindowKind::dialog;
        d.at = {0, 0, 120, 60};
        d.controls = {
            ui::entry("@T3").at_(4, 4, 50, 12).use_(ui::Variable::number(time)),
            ui::entry("@s3").at_(4, 20, 50, 12).use_(ui::Variable::text(code)),
            ui::button("&OK").at_(60, 40, 40, 14),
        };
        ui::Window w(d);
        w.open();
        while (auto e = w.next_event()) {
            if (e->kind == ui::EventKind::accepted && e->control == 3) {
                // Reads both controls back into their variables just as a completion pass would,
                // though nobody has typed in them.
                w.update(1);
                w.update(2);
                typed_time = time;
                break;
            }
        }
    });
    driver.run();
    auto w = driver.window("Untouched");
    EXPECT_EQ(w.text(1), " 8:15AM");
    w.press(3);
    driver.run();
    // Compared exactly: reading the shown " 8:15AM" back would give 2970001, and the text below
    // would shrink to "ABC".
    EXPECT_EQ(typed_time, 2970002);
    EXPECT_EQ(code, "ABCDEF");
}

// Edits bound to fixed-width fields take no more than the field holds, counted in the bytes
// of UTF-8 it stores, and never the first bytes of a character without the rest.
TEST(FieldLimits, EditsTakeNoMoreBytesThanTheirFieldHolds) {
    char name[20], capitals[6], code[20], notes[12], person[8];
    // The arrays become plain pointers in this list, so sizeof would give the size of a pointer;
    // the length both share is written out instead.
    for (auto* field : {name, code})
        std::memset(field, ' ', 20);
    std::memset(capitals, ' ', sizeof capitals);
    std::memset(notes, ' ', sizeof notes);
    std::memset(person, ' ', sizeof person);
    Driver driver;
    driver.start([&] {
        ui::WindowDesc d;
        d.title = "Limits";
        d.kind = ui::WindowKind::dialog;
        d.at = {0, 0, 200, 120};
        d.controls = {
            ui::entry("@s37").at_(4, 4, 150, 12).use_(ui::Variable::text(name)),
            ui::entry("@s10").at_(4, 20, 150, 12).use_(ui::Variable::text(capitals)).upper_(),
            ui::entry("@s5").at_(4, 36, 150, 12).use_(ui::Variable::text(code)),
            ui::text_box().at_(4, 52, 150, 30).use_(ui::Variable::text(notes)),
            ui::drop_combo("@s25", {ui::column("Name", 80, "@s25")})
                .at_(4, 86, 150, 12)
                .use_(ui::Variable::text(person)),
        };
        ui::Window w(d);
        w.open();
        std::vector<std::string> log;
        event_loop(w, log);
    });
    driver.run();
    auto w = driver.window("Limits");
    // The field is a pointer into the arrays above, so each check sees what the window has stored
    // there; the width travels beside it because a pointer does not carry it.
    struct Case {
        const char* name;
        int control;
        const char* field;
        std::size_t width;
        std::string typed;
        std::string kept; // shown and stored
    };
    // Traced in bytes: "ÖLÇ" takes 5 of 6 and "Ü" needs two more; "ééééé" takes 10 of 20 but meets
    // the picture's five characters; "Ré", the line break and "sumé ok" fill 12 of 12; "Ólafsd"
    // takes 7 of 8, too many for "ó" or "€" to follow.
    const Case cases[] = {
        // A picture wider than its field: the field's 20 bytes count. Keys past them are
        // refused one by one: "é" and "€" need more than the one byte left, "a" fits.
        {"entry", 1, name, sizeof name, "Zoë Ångström-Liné€a", "Zoë Ångström-Lina"},
        {"entry typed in capitals", 2, capitals, sizeof capitals, "ölçü", "ÖLÇ"},
        // A picture narrower than its field: its five characters count.
        {"entry, five characters", 3, code, sizeof code, "ééééééé", "ééééé"},
        {"text box over two lines", 4, notes, sizeof notes, "Ré\nsumé okü€", "Ré\nsumé ok"},
        {"drop combo", 5, person, sizeof person, "Ólafsdó€€", "Ólafsd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.type(c.control, c.typed);
        EXPECT_EQ(w.text(c.control), c.kept);
        // Compares the whole field, padding included, so a stray byte of a refused character would
        // show. The subtraction is unsigned, so a kept text must never be longer in bytes than its
        // field.
        EXPECT_EQ(std::string(c.field, c.width),
                  c.kept + std::string(c.width - c.kept.size(), ' '));
    }
}

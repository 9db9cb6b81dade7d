// Posting setups through a small window that stands in for the setup form, on real data
// files in a temporary working folder.

#include "booking/postsetup.h"
#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/format/clock.h"
#include "platform/format/date.h"
#include "platform/ui/testing/driver.h"
#include "shell/globals.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace halvorin;
using namespace halvorin::data;
using booking::PostingOutcome;
using booking::PostingResult;
using classlib_test::RecordingReporter;
using classlib_test::WorkFolder;
using platform::classlib::Level;
namespace db = platform::db;
namespace fmt = platform::format;
namespace ui = platform::ui;

// Dates are day counts, so adding 1 moves to the next day and mon_1_jan_2024 + 6 is Sunday 7
// January. The tests build their ranges by this arithmetic.
constexpr std::int32_t mon_1_jan_2024 = 81453;
constexpr std::int32_t tue_2_jan_2024 = 81454;
// Times count hundredths of a second from midnight, with 1 standing for 00:00. So 08:00 is 8 *
// 360000 + 1 = 2880001 and 17:00 is 17 * 360000 + 1 = 6120001.
constexpr std::int32_t t0800 = 2880001, t1200 = 4320001, t1300 = 4680001, t1700 = 6120001;
// Fifteen minutes written as a time of day, so it carries the extra 1 as well: 90000 + 1. Used as
// a step it drifts by a hundredth each time, and the slot counts expected below depend on that
// drift.
constexpr std::int32_t min15 = 90001;
constexpr std::int32_t clock_1430 = 5220001;
// Must match the clock fixed in SetUp: 81454 followed by 5220001. Change either constant and this
// text has to change too.
const std::string link = "814545220001"; // the posting day's digits, then the clock's

// These are one-based positions in the control list that stand_in_form builds. Reordering or
// inserting controls there means renumbering here.
constexpr int status_entry = 1;
constexpr int post_button = 2;
constexpr int save_button = 3;

// Clears through the layout instead of relying on C++ initialisation, so the fields start out
// blank in the form the data files use.
Setups blank_setup() {
    Setups s;
    setups_layout().clear(&s);
    return s;
}

// 08:00 to 17:00 by 15 minutes, lunch 12:00 to 13:00, on Tuesday 2 January 2024.
Setups worked_example(std::string_view resource = "Dr. Smith") {
    // The result is 16 morning slots, a lunch marker and 16 afternoon slots, 33 records in all.
    // Tests change single fields of this setup, so a new default here shifts the counts they
    // expect.
    Setups s = blank_setup();
    assign(s.post_this, "Y");
    assign(s.resourcename, resource);
    s.fromdate = s.todate = tue_2_jan_2024;
    s.dailystarttime = t0800;
    s.dailyendtime = t1700;
    s.timeinterval = min15;
    assign_digits(s.lunchtimestart, t1200);
    assign_digits(s.lunchtimeend, t1300);
    return s;
}

class Posting : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "TESTPW", 1);
        // The reporter is set up before datafilesinit receives it, and the data files are
        // initialised before any of them is opened below.
        errors.set_up();
        datafilesinit(errors);
        shell::load_globals();
        // Set after load_globals so that loading cannot replace it. The worked example expects
        // this name in the setupby stamp.
        shell::assign(shell::OperatorRealName, "Pat Admin");
        // With the clock fixed, the stamp and the link number are the same on each run: the setup
        // date is 81454 and the setup time 5220001.
        fmt::set_fixed_clock(tue_2_jan_2024, clock_1430);
        ASSERT_EQ(DatesAccess->open(), Level::benign);
        ASSERT_EQ(SetupsAccess->open(), Level::benign);
        ASSERT_EQ(HolidayAccess->open(), Level::benign);
    }
    void TearDown() override {
        // Some tests finish with the form still open. Closing it sends stand_in_form the event
        // that ends its loop, and this has to come before datafileskill takes down the file access
        // the form uses.
        for (const std::string& title : driver.titles())
            if (title == "Scheduler Setup File")
                driver.window(title).close();
        datafileskill();
        close_all_files();
        fmt::use_system_clock();
        ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
    }

    // The setup form's part around a posting: the setup in this thread's buffer (read from
    // the file when `position` is given), a status entry showing PostingStatus, the notice
    // drawn when the post box is ticked, and a save that completes an insert or a change.
    void stand_in_form(Setups setup, std::int64_t position) {
        // The relations are closed at the end in the reverse order. An ASSERT that fails in this
        // function returns from it at once, skipping the window and those closes.
        SetupsRelations->open();
        DatesRelations->open();
        HolidayRelations->open();
        if (position != 0) {
            // Reads the stored record instead of using `setup`, so the later change is made
            // against a record this form has itself read. AFailedWriteUndoesTheWholePosting
            // depends on that.
            ASSERT_TRUE(setups_file().get_at(position));
        } else {
            setups_file().clear_record();
            setups_record() = setup;
        }
        // Whatever the thread's slot buffer held must not reach the posted slots.
        Dates& leftover = dates_record();
        // These values are chosen to be easy to recognise. The worked example checks that
        // lastname, booked and memo come out blank in each slot and that duration is the interval
        // or 0, never 777.
        assign(leftover.lastname, "Leftover");
        assign(leftover.booked, "Y");
        assign(leftover.memo, "left from before");
        leftover.duration = 777;
        ui::WindowDesc d;
        d.title = "Scheduler Setup File";
        d.at = {0, 0, 331, 217};
        d.controls = {
            ui::entry("@s20").at_(10, 180, 80, 12).use_(ui::Variable::text(shell::PostingStatus)),
            ui::button("Post").at_(200, 180, 40, 14),
            ui::button("Save").at_(250, 180, 40, 14),
        };
        ui::Window w(d);
        w.open();
        // Becomes true once a posting has inserted the new setup, and stays true for the life of
        // the form. From then on both buttons treat the setup as an existing record.
        bool added = false;
        while (auto e = w.next_event()) {
            if (e->kind == ui::EventKind::accepted && e->control == post_button) {
                shell::assign(shell::PostingNotice, "Please Wait...");
                w.draw_text(113, 180, "Please Wait...");
                // The second argument tells the posting whether the setup still has to be added.
                // It is true only for a form opened without a position whose setup no earlier
                // press has added. Passing true again would ask for a second copy.
                results.push_back(booking::postsetup(w, position == 0 && !added));
                added = added || results.back().setup_added;
            }
            if (e->kind == ui::EventKind::accepted && e->control == save_button) {
                // Takes the drawn notice off the window before saving, which is why the worked
                // example finds no drawn text after a save.
                booking::clearpleasewait(w);
                // A setup already in the file is changed with put, a new one is inserted with add.
                // After a posting that added the setup, add would store it twice.
                saved = (position != 0 || added) ? SetupsAccess->put() : SetupsAccess->add();
            }
            if (e->kind == ui::EventKind::close_window)
                break;
        }
        w.close();
        HolidayRelations->close();
        DatesRelations->close();
        SetupsRelations->close();
    }

    // Position 0 means a setup not yet in the file. The callback copies the setup and position, so
    // it does not depend on the caller's objects, and the form stays open after this returns until
    // close_form or TearDown closes it.
    void open_form(const Setups& setup, std::int64_t position = 0) {
        driver.start([this, setup, position] { stand_in_form(setup, position); });
        driver.run();
    }
    ui::testing::WindowProbe form() { return driver.window("Scheduler Setup File"); }
    void close_form() {
        form().close();
        driver.run();
    }

    // Opens a form on the setup, presses post and answers the questions as told.
    void post(const Setups& setup, ui::Buttons confirm = ui::buttons::yes,
              ui::Buttons duplicates = ui::buttons::yes) {
        // The form is left open afterwards, so a test can look at its texts, press again or close
        // it.
        open_form(setup);
        form().press(post_button);
        // Cleared for each posting, so `asked` describes the latest call alone. A box with some
        // other caption is neither answered nor recorded and remains for the test to deal with.
        asked.clear();
        if (driver.box() && driver.box()->caption == "Posting Confirmation") {
            asked.push_back(driver.box()->caption);
            driver.answer(confirm);
        }
        // Looked at separately because this question appears only after a yes to the first one,
        // and only if some slots clash.
        if (driver.box() && driver.box()->caption == "CONTINUE??") {
            asked.push_back(driver.box()->caption);
            driver.answer(duplicates);
        }
    }
    std::vector<std::string> asked; // captions of the questions post() answered

    // Copies each record out of the scan, so the result stays valid when the file changes later.
    // The tests count on the default scan giving slots in the order they were added, for example
    // when they look past an earlier slot count for the new ones.
    std::vector<Dates> slots() {
        std::vector<Dates> out;
        dates_file().scan({}, [&](const void* r, std::int64_t) {
            out.push_back(*static_cast<const Dates*>(r));
            return true;
        });
        return out;
    }
    std::vector<Setups> stored_setups() {
        std::vector<Setups> out;
        setups_file().scan({}, [&](const void* r, std::int64_t) {
            out.push_back(*static_cast<const Setups*>(r));
            return true;
        });
        return out;
    }
    // Works on the test's side of the holiday file and has to run before the posting that should
    // see the holiday.
    void add_holiday(std::string_view name, std::int32_t date) {
        holiday_file().clear_record();
        assign(holiday_record().name, name);
        holiday_record().date = date;
        ASSERT_EQ(HolidayAccess->add(), Level::benign);
    }
    // Every key of the slots file lists every slot, and the unique one holds no duplicate.
    void expect_keys_current() {
        const std::int64_t n = dates_file().records();
        // Counts through each key in turn and compares with the record total, so a key that missed
        // an append, or kept an entry after an undone posting, shows up by name.
        for (int k = 0; k < dates_file().key_count(); ++k) {
            db::ScanSpec reading;
            reading.order = k;
            EXPECT_EQ(dates_file().count(reading), n) << dates_file().key(k).name;
        }
        // Done after the counts, so that they judge the keys as the posting left them and not as
        // freshly rebuilt.
        EXPECT_TRUE(dates_file().build_key(DAT_OPENDATES));
    }

    // Members are destroyed in reverse order. The driver, whose callbacks write to `results` and
    // `saved`, goes first, and the working folder goes last, after whatever used its files.
    WorkFolder folder;
    RecordingReporter errors;
    std::vector<PostingResult> results;
    // Starts at a failing level so that a save which never ran cannot pass for a successful one.
    Level saved = Level::fatal;
    ui::testing::Driver driver;
};

// Turns a view into an owned string, which the tests can join with + and compare with literals.
std::string text(std::string_view s) {
    return std::string(s);
}

TEST_F(Posting, TheWorkedExamplePostsThirtyTwoSlotsAndALunchMarker) {
    open_form(worked_example());
    form().press(post_button);
    // The press has returned while postsetup is still waiting for the answer. At this point the
    // status entry is empty, and it changes to "Done" only after the yes.
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->text, "Are you sure you wish to post?");
    EXPECT_EQ(driver.box()->caption, "Posting Confirmation");
    EXPECT_EQ(driver.box()->icon, ui::Icon::question);
    EXPECT_EQ(driver.box()->buttons, ui::buttons::yes | ui::buttons::no);
    EXPECT_EQ(form().text(status_entry), "");
    driver.answer(ui::buttons::yes);
    EXPECT_FALSE(driver.box());
    EXPECT_EQ(form().text(status_entry), "Done");
    // The end text has taken the place of the form's "Please Wait..." instead of being added
    // beside it.
    EXPECT_EQ(form().drawn_texts(), std::vector<std::string>{"Posting completed"});

    std::vector<Dates> got = slots();
    ASSERT_EQ(got.size(), 33u);
    std::vector<std::int32_t> open_times;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const Dates& d = got[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(text(clipped(d.date)), "81454");
        EXPECT_EQ(text(clipped(d.day)), "Tue");
        EXPECT_EQ(text(clipped(d.setuprecnumber)), link);
        EXPECT_TRUE(is_blank(d.lastname));
        EXPECT_TRUE(is_blank(d.booked));
        EXPECT_TRUE(is_blank(d.memo));
        EXPECT_TRUE(is_blank(d.holiday));
        // Index 16 follows the morning slots 0 to 15. A seventeenth morning slot would start at
        // 2880001 + 16 * 90001 = 4320017, past lunch at 4320001. The marker stands at exactly
        // 12:00 with no duration.
        if (i == 16) {
            EXPECT_EQ(text(clipped(d.resourcename)), "LUNCH:Dr. Smith");
            EXPECT_EQ(d.time, t1200);
            EXPECT_EQ(d.duration, 0);
        } else {
            EXPECT_EQ(text(clipped(d.resourcename)), "Dr. Smith");
            EXPECT_EQ(d.duration, min15);
            open_times.push_back(d.time);
        }
    }
    ASSERT_EQ(open_times.size(), 32u);
    EXPECT_EQ(open_times[0], t0800);
    EXPECT_EQ(open_times[1], t0800 + min15); // 08:15:00.01
    EXPECT_EQ(open_times[15], t0800 + 15 * min15);
    // The afternoon restarts from the lunch end itself, so the morning's drift is not carried
    // over.
    EXPECT_EQ(open_times[16], t1300);
    EXPECT_EQ(open_times[31], t1300 + 15 * min15); // 17:00 would be a hundredth late
    expect_keys_current();

    // The stamp, in the buffer and (with the setup added) in the file.
    ASSERT_EQ(results.size(), 1u);
    // slots_written includes the lunch marker, hence 33 and not the 32 bookable slots.
    EXPECT_EQ(results[0].outcome, PostingOutcome::posted);
    EXPECT_TRUE(results[0].setup_added);
    EXPECT_EQ(results[0].slots_written, 33u);
    std::vector<Setups> stored = stored_setups();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].setupdate, tue_2_jan_2024);
    EXPECT_EQ(stored[0].setuptime, clock_1430);
    EXPECT_EQ(text(clipped(stored[0].postedtodatefile)), "Y");
    EXPECT_EQ(text(clipped(stored[0].setupby)), "Pat Admin");
    EXPECT_EQ(text(clipped(stored[0].recordnumber)), link);

    // The form then saves the setup as a change, not as a second one.
    form().press(save_button);
    EXPECT_EQ(saved, Level::benign);
    EXPECT_EQ(form().drawn_texts(), std::vector<std::string>{});
    EXPECT_EQ(stored_setups().size(), 1u);
}

TEST_F(Posting, AStoredSetupIsChangedInTheSameTransaction) {
    Setups s = worked_example();
    setups_record() = s;
    ASSERT_EQ(SetupsAccess->add(), Level::benign);
    // The position is taken right after the add, while the file still stands on the new record. A
    // position other than 0 makes the posting change that record instead of inserting one.
    open_form(s, setups_file().position());
    form().press(post_button);
    driver.answer(ui::buttons::yes);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].outcome, PostingOutcome::posted);
    EXPECT_FALSE(results[0].setup_added);
    std::vector<Setups> stored = stored_setups();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(text(clipped(stored[0].postedtodatefile)), "Y");
    // A put is refused when the record changed after it was read. This save must still succeed, so
    // the posting's own write has to leave the form's buffer in step with the file.
    form().press(save_button);
    EXPECT_EQ(saved, Level::benign);
}

// Combines both ways a day can lose its slots. A holiday replaces the day's slots with a single
// marker named after it, while a weekday flag drops the day altogether and wins over a holiday, so
// Saturday's Epiphany leaves no marker.
TEST_F(Posting, HolidaysAndWeekdayFlags) {
    add_holiday("New Year", mon_1_jan_2024);
    add_holiday("Second Name", mon_1_jan_2024);  // later in key order: does not name the day
    add_holiday("Epiphany", mon_1_jan_2024 + 5); // a Saturday, left out
    Setups s = worked_example("Room 1");
    s.fromdate = mon_1_jan_2024;
    s.todate = mon_1_jan_2024 + 6; // to Sunday 7 January
    // The end time is inclusive: with start and end both at 08:00, the 08:00 slot is still posted
    // and the next step is past the end.
    s.dailyendtime = t0800;        // one slot a day
    blank(s.lunchtimestart);
    blank(s.lunchtimeend);
    assign(s.eliminatesaturday, "Y");
    assign(s.eliminatewednesday, "Y");
    assign(s.eliminatesunday, "y"); // only "Y" leaves a day out
    post(s);
    std::vector<std::string> got;
    for (const Dates& d : slots())
        got.push_back(text(clipped(d.day)) + " " + text(clipped(d.resourcename)) + " " +
                      std::to_string(d.time) + " " + text(clipped(d.holiday)) + " " +
                      text(clipped(d.setuprecnumber)) + " " + std::to_string(d.duration));
    // Two blanks in a row come from an empty holiday field. The link is the same on each day
    // because it is made from the moment of posting, not from the day of the slot.
    const std::vector<std::string> expected = {
        "Mon New Year 12 Y " + link + " 0",       "Tue Room 1 2880001  " + link + " 90001",
        "Thu Room 1 2880001  " + link + " 90001", "Fri Room 1 2880001  " + link + " 90001",
        "Sun Room 1 2880001  " + link + " 90001",
    };
    EXPECT_EQ(got, expected);
}

TEST_F(Posting, EachWeekdayFlagLeavesOutItsDay) {
    struct Flag {
        // A pointer to a one-character field of Setups, which lets a single loop set each flag in
        // turn through s.*f.field.
        char (Setups::*field)[1];
        const char* day;
    };
    const Flag flags[] = {
        {&Setups::eliminatesunday, "Sun"},   {&Setups::eliminatemonday, "Mon"},
        {&Setups::eliminatetuesday, "Tue"},  {&Setups::eliminatewednesday, "Wed"},
        {&Setups::eliminatethursday, "Thu"}, {&Setups::eliminatefriday, "Fri"},
        {&Setups::eliminatesaturday, "Sat"},
    };
    for (const Flag& f : flags) {
        SCOPED_TRACE(f.day);
        // The rounds share dates and times and the slots file is not emptied between them, so each
        // needs its own resource name or its slots would clash with the earlier ones.
        Setups s = worked_example(std::string("Room ") + f.day);
        s.fromdate = mon_1_jan_2024;
        s.todate = mon_1_jan_2024 + 6;
        s.dailyendtime = t0800;
        blank(s.lunchtimestart);
        assign(s.*f.field, "Y");
        const std::size_t before = slots().size();
        post(s);
        std::vector<Dates> all = slots();
        // Seven days at one slot each, less the day left out. The new slots are those from index
        // `before` onwards.
        ASSERT_EQ(all.size(), before + 6);
        for (std::size_t i = before; i < all.size(); ++i)
            EXPECT_NE(text(clipped(all[i].day)), f.day);
        close_form();
    }
}

TEST_F(Posting, WithoutLunchADayRunsFromStartToEnd) {
    Setups s = worked_example();
    blank(s.lunchtimestart);
    assign_digits(s.lunchtimeend, t1300); // ignored without a start
    post(s);
    std::vector<Dates> got = slots();
    // Step 35 starts at 2880001 + 35 * 90001 = 6030036, within the end of 6120001. Step 36 would
    // start at 6120037.
    ASSERT_EQ(got.size(), 36u); // 08:00 + 35 steps; a 37th would pass 17:00 by drift
    EXPECT_EQ(got.front().time, t0800);
    EXPECT_EQ(got.back().time, t0800 + 35 * min15);
    for (const Dates& d : got)
        EXPECT_EQ(text(clipped(d.resourcename)), "Dr. Smith");
}

TEST_F(Posting, ALongResourceNameCutsTheLunchMarkerToThirtyBytesOfWholeCharacters) {
    struct Case {
        const char* resource;
        const char* marker; // all 30 bytes of the field
    };
    // "LUNCH:" takes 6 of the 30 bytes and leaves 24 for the name. The second name has 23 bytes
    // before its two-byte last character, so that character is dropped whole and a blank fills
    // byte 30.
    const Case cases[] = {
        {"Conference Room Number Twenty", "LUNCH:Conference Room Number T"}, // 29 characters
        // The 30th byte would be the first of the "é".
        {"Room number twenty-threé", "LUNCH:Room number twenty-thre "},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        post(worked_example(c.resource));
        expected.push_back(c.marker);
    }
    std::vector<std::string> markers;
    for (const Dates& d : slots()) {
        // Takes the full field, not the clipped text, so that the padding after a shortened name
        // is compared too.
        const std::string name(d.resourcename, sizeof d.resourcename);
        if (name.starts_with("LUNCH:"))
            markers.push_back(name);
    }
    EXPECT_EQ(markers, expected);
}

TEST_F(Posting, WhatLeavesThePostingOut) {
    struct Case {
        const char* name;
        void (*change)(Setups&);
        bool asks;
    };
    // An "N" in the post flag stops the posting but a blank does not, so the flag is not a plain
    // test for "Y".
    const Case cases[] = {
        {"post box not ticked", [](Setups& s) { assign(s.post_this, "N"); }, false},
        {"no resource", [](Setups& s) { blank(s.resourcename); }, false},
        {"posted already", [](Setups& s) { assign(s.postedtodatefile, "Y"); }, false},
        {"a blank post flag still posts", [](Setups& s) { blank(s.post_this); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Setups s = worked_example();
        c.change(s);
        open_form(s);
        form().press(post_button);
        if (c.asks) {
            ASSERT_TRUE(driver.box());
            EXPECT_EQ(driver.box()->caption, "Posting Confirmation");
            driver.answer(ui::buttons::no);
            EXPECT_EQ(results.back().outcome, PostingOutcome::declined);
        } else {
            EXPECT_FALSE(driver.box());
            EXPECT_EQ(results.back().outcome, PostingOutcome::skipped);
            // A skipped posting shows the same end texts as a completed one. Only the outcome and
            // the files tell the two apart.
            EXPECT_EQ(form().text(status_entry), "Done");
            EXPECT_EQ(form().drawn_texts(), std::vector<std::string>{"Posting completed"});
        }
        EXPECT_TRUE(slots().empty());
        EXPECT_TRUE(stored_setups().empty());
        close_form();
    }
}

TEST_F(Posting, RepostingAppendsNothingAndStillShowsTheEndTexts) {
    post(worked_example());
    ASSERT_EQ(slots().size(), 33u);
    // The first posting stamped the form's buffer as posted, and this second press finds that
    // stamp, so no question is asked and no clash check is reached.
    form().press(post_button);
    EXPECT_FALSE(driver.box());
    EXPECT_EQ(slots().size(), 33u);
    EXPECT_EQ(results.back().outcome, PostingOutcome::skipped);
    EXPECT_EQ(form().text(status_entry), "Done");
    EXPECT_EQ(form().drawn_texts(), std::vector<std::string>{"Posting completed"});
}

TEST_F(Posting, NoToTheQuestionChangesNothing) {
    post(worked_example(), ui::buttons::no);
    EXPECT_TRUE(slots().empty());
    EXPECT_TRUE(stored_setups().empty());
    EXPECT_EQ(form().text(status_entry), "");
    // The form drew this notice before calling postsetup, and a declined posting leaves it
    // standing.
    EXPECT_EQ(form().drawn_texts(), std::vector<std::string>{"Please Wait..."});
    EXPECT_EQ(results.back().outcome, PostingOutcome::declined);
    // The buffer is still unposted: the question comes again.
    form().press(post_button);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Posting Confirmation");
    driver.answer(ui::buttons::no);
}

TEST_F(Posting, DuplicatesAreAskedAboutAndLeftOut) {
    // Either answer must give the same files and counts: the clashing slots are left out and the
    // others are posted. The question does not let the operator cancel.
    for (ui::Buttons answer : {ui::buttons::yes, ui::buttons::no}) {
        SCOPED_TRACE(answer);
        Setups first = worked_example("Room A");
        first.todate = first.fromdate + 1; // Tuesday and Wednesday
        post(first);
        close_form();
        Setups second = worked_example("room a "); // the key ignores case and trailing blanks
        second.fromdate = first.fromdate + 1;
        second.todate = first.fromdate + 2; // Wednesday and Thursday
        open_form(second);
        form().press(post_button);
        driver.answer(ui::buttons::yes);
        ASSERT_TRUE(driver.box());
        EXPECT_EQ(driver.box()->text, "There are duplicate dates and times for this setup.");
        EXPECT_EQ(driver.box()->caption, "CONTINUE??");
        EXPECT_EQ(driver.box()->icon, ui::Icon::question);
        EXPECT_EQ(driver.box()->buttons, ui::buttons::yes | ui::buttons::no);
        driver.answer(answer);
        EXPECT_EQ(results.back().outcome, PostingOutcome::posted);
        // Each setup covers two days of 33 records. They share Wednesday, so 33 of the second
        // setup's 66 clash and 33 go in, making 66 + 33 = 99.
        EXPECT_EQ(results.back().clashes_left_out, 33u);
        EXPECT_EQ(results.back().slots_written, 33u);
        EXPECT_EQ(slots().size(), 99u); // three days, each once
        expect_keys_current();
        EXPECT_EQ(form().text(status_entry), "Done");
        close_form();
        // Here empty() removes the records and reports success. Without it the next round's first
        // setup would clash with this round's slots.
        ASSERT_TRUE(dates_file().empty());
    }
}

TEST_F(Posting, TwoSetupsSharingAHolidayGiveOneMarker) {
    add_holiday("Founders Day", tue_2_jan_2024);
    post(worked_example("Room A"));
    EXPECT_EQ(asked, std::vector<std::string>{"Posting Confirmation"});
    close_form();
    // A holiday marker carries the holiday's name, not the resource's, so Room B's marker has the
    // same name, date and time as Room A's and is left out as a clash.
    post(worked_example("Room B"));
    EXPECT_EQ(asked, (std::vector<std::string>{"Posting Confirmation", "CONTINUE??"}));
    EXPECT_EQ(results.back().clashes_left_out, 1u);
    std::vector<Dates> got = slots();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(text(clipped(got[0].resourcename)), "Founders Day");
    EXPECT_EQ(got[0].time, 12);
    EXPECT_EQ(stored_setups().size(), 2u); // the second is stamped all the same
    expect_keys_current();
}

TEST_F(Posting, ALunchEndBeforeTheLunchStartLeavesOutTheRepeatedTimes) {
    Setups s = worked_example();
    // The afternoon now starts at step 12 of the morning, 2880001 + 12 * 90001 = 3960013. Steps 12
    // to 15 were already produced before lunch, so these four clash within one setup, with the
    // slots file empty beforehand.
    assign_digits(s.lunchtimeend, t0800 + 12 * min15); // four morning times come again
    open_form(s);
    form().press(post_button);
    driver.answer(ui::buttons::yes);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "CONTINUE??");
    driver.answer(ui::buttons::no);
    EXPECT_EQ(results.back().clashes_left_out, 4u);
    expect_keys_current();
}

TEST_F(Posting, SetupsThatCouldNotEndAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        void (*change)(Setups&);
    };
    // With a zero interval, for instance, the slot time would never move past the end of the day.
    // Such setups have to be caught before the confirmation question, which is why the first box
    // here is the refusal.
    const Case cases[] = {
        {"blank from date", [](Setups& s) { s.fromdate = 0; }},
        {"from date below 4", [](Setups& s) { s.fromdate = 3; }},
        {"zero interval", [](Setups& s) { s.timeinterval = 0; }},
        {"lunch start without an end", [](Setups& s) { blank(s.lunchtimeend); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Setups s = worked_example();
        c.change(s);
        open_form(s);
        form().press(post_button);
        ASSERT_TRUE(driver.box());
        EXPECT_EQ(driver.box()->caption, "Setup Not Posted");
        EXPECT_NE(driver.box()->text.find("Nothing was posted."), std::string::npos);
        driver.answer(ui::buttons::ok);
        EXPECT_FALSE(driver.box()); // the call has returned, without a question
        EXPECT_EQ(results.back().outcome, PostingOutcome::refused);
        EXPECT_EQ(form().text(status_entry), "");
        EXPECT_TRUE(slots().empty());
        EXPECT_TRUE(stored_setups().empty());
        // Nothing was added by the refused posting, so this save takes the add branch and the file
        // ends up with exactly one setup.
        form().press(save_button); // the setup saved as it is: still unposted
        ASSERT_EQ(stored_setups().size(), 1u);
        EXPECT_TRUE(is_blank(stored_setups()[0].postedtodatefile));
        close_form();
        ASSERT_TRUE(setups_file().empty());
    }
}

TEST_F(Posting, AToDateBeforeTheFromDateAppendsNothingButStampsTheSetup) {
    Setups s = worked_example();
    s.todate = s.fromdate - 1;
    // A range with no days is not refused: the operator confirms as usual, the loop over days has
    // nothing to do, and the setup still counts as posted.
    post(s);
    EXPECT_TRUE(slots().empty());
    ASSERT_EQ(stored_setups().size(), 1u);
    EXPECT_EQ(text(clipped(stored_setups()[0].postedtodatefile)), "Y");
    EXPECT_EQ(form().text(status_entry), "Done");
}

TEST_F(Posting, AFailedWriteUndoesTheWholePosting) {
    Setups s = worked_example();
    setups_record() = s;
    ASSERT_EQ(SetupsAccess->add(), Level::benign);
    const std::int64_t position = setups_file().position();
    // The order matters: the form must read the record before the put below changes it, and the
    // post button must be pressed after that. Otherwise the posting would find its record
    // unchanged and succeed.
    open_form(s, position);
    // Another station changes the setup after the form read it: its write, the last of the
    // posting, is refused after every slot has gone in.
    assign(setups_record().postedby, "elsewhere");
    // This goes through the test's own record buffer, so the form's buffer keeps the older
    // contents and its later write is refused.
    ASSERT_EQ(SetupsAccess->put(), Level::benign);
    form().press(post_button);
    driver.answer(ui::buttons::yes);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Posting Failed");
    EXPECT_NE(driver.box()->text.find("Nothing was written"), std::string::npos);
    driver.answer(ui::buttons::ok);
    EXPECT_EQ(results.back().outcome, PostingOutcome::failed);
    EXPECT_TRUE(slots().empty());
    std::vector<Setups> stored = stored_setups();
    // The other station's change survives and the posted stamp is absent, so undoing the posting
    // restored the file to its state just before the posting, not to what the form had read.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(is_blank(stored[0].postedtodatefile));
    EXPECT_EQ(text(clipped(stored[0].postedby)), "elsewhere");
    EXPECT_EQ(form().text(status_entry), "");
    EXPECT_EQ(form().drawn_texts(), std::vector<std::string>{"Please Wait..."});
    expect_keys_current();
    // The buffer is unposted again, so the operator can try once more.
    form().press(post_button);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Posting Confirmation");
    driver.answer(ui::buttons::no);
}

} // namespace

// The whole road of a booking, as an operator takes it: the program starts, the operator logs
// on, F5 opens the open slots, a slot is scheduled with a person and a reason, and the slot
// is booked in the slots file and gone from the list. Screenshots on the way.

#include "booking/browsedates.h"
#include "booking/updateintdate.h"
#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/format/clock.h"
#include "platform/ui/testing/driver.h"
#include "shell/gates.h"
#include "shell/globals.h"
#include "shell/logon.h"
#include "shell/procedures.h"
#include "shell/program.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace halvorin;
using namespace halvorin::data;
namespace db = platform::db;
namespace fmt = platform::format;
namespace ui = platform::ui;
namespace bd = booking::browsedates_window;
namespace bf = booking::booking_form;
using classlib_test::WorkFolder;

constexpr std::int32_t today = 81454; // Tuesday 2 January 2024
// Times count hundredths of a second from midnight, plus one: 09:00 is 9 * 360000 + 1 = 3240001.
constexpr std::int32_t t0900 = 3240001, t0915 = 3330001, t0930 = 3420001;

// ASSERT_TRUE returns from the function it stands in, so this helper and the fill lambdas return
// void. The owner password is set before create(), so that the file is made under it; without one
// the file is made with no password.
template <class Fill>
void make_file(db::FileDefinition definition, Fill fill, const char* owner = nullptr) {
    db::File file(std::move(definition));
    if (owner)
        file.set_owner(owner);
    ASSERT_TRUE(file.create());
    ASSERT_TRUE(file.open());
    fill(file);
    file.close();
}

// Files the program expects to find when it starts; the operators file is the one the frame cannot
// do without. Its password has to equal the one the test puts in the environment.
void supply_files() {
    make_file(
        operators_definition(),
        [](db::File& f) {
            auto& op = f.record_as<Operators>();
            assign(op.operatorlogonname, "Clerk1");
            assign(op.operatorrealname, "Chris Clerk");
            assign(op.admin, "N");
            ASSERT_TRUE(f.add());
        },
        "TESTPW");
    make_file(people_definition(), [](db::File& f) {
        for (const char* name : {"Adams", "Young"}) {
            // Each record starts blank, so no field of the one added before carries over.
            f.clear_record();
            auto& p = f.record_as<People>();
            assign(p.lastname, name);
            assign(p.firstname, std::string(name) == "Adams" ? "Ann" : "Yvonne");
            assign(p.dayphone, "(555)010-1000");
            ASSERT_TRUE(f.add());
        }
    });
    make_file(reasons_definition(), [](db::File& f) {
        for (const char* reason : {"Checkup", "Filling"}) {
            f.clear_record();
            assign(f.record_as<Reasons>().reason, reason);
            ASSERT_TRUE(f.add());
        }
    });
    make_file(dates_definition(), [](db::File& f) {
        // No last name is assigned, so all three slots are open.
        for (std::int32_t time : {t0900, t0915, t0930}) {
            f.clear_record();
            auto& s = f.record_as<Dates>();
            assign_digits(s.date, today);
            s.time = time;
            assign(s.day, "Tue");
            assign(s.resourcename, "Dr. Lind");
            assign(s.setuprecnumber, "L-1");
            s.duration = 90001;
            ASSERT_TRUE(f.add());
        }
    });
}

// Reads the slot through a file object of its own, so the answer comes from the file and not from
// a program buffer. Empty when the file does not open or no slot has that time; supply_files gives
// each time to one slot, so the first match is enough.
std::optional<Dates> slot_at(std::int32_t time) {
    std::optional<Dates> found;
    db::File file(dates_definition());
    if (!file.open())
        return found;
    file.scan({}, [&](const void* r, std::int64_t) {
        const auto* s = static_cast<const Dates*>(r);
        if (s->time == time)
            found = *s;
        // False ends the scan at the match.
        return !found;
    });
    file.close();
    return found;
}

TEST(BookingRoad, LogOnF5ScheduleAPersonAndTheSlotIsBookedAndGoneFromTheList) {
    WorkFolder folder;
    ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "TESTPW", 1);
    ::setenv("HALVORIN_BUILT_IN_OPERATOR_LOGON", "Installer1", 1);
    shell::load_globals();
    // 08:20 on the day of the slots. The browse lists from the clock's date on, so with a later
    // date these slots would be past and the list empty.
    fmt::set_fixed_clock(today, 3000001);
    supply_files();
    shell::register_access_procedures();
    // The browse and the form have to be registered before the menu and the browse can reach them.
    booking::register_slot_browses();
    booking::register_booking_form();

    {
        ui::testing::Driver driver;
        driver.start([] { shell::main_program(); });
        driver.run();
        auto frame = driver.window("Halvorin");
        auto logon = driver.window(shell::logon_title);
        logon.type(shell::logon_controls::password_entry, "Clerk1");
        logon.press(shell::logon_controls::ok_button);
        ASSERT_FALSE(driver.has_window(shell::logon_title));
        // The real name stored with Clerk1 shows that the record was read; the booking carries the
        // same name in opid below.
        ASSERT_EQ(shell::clipped(shell::OperatorRealName), "Chris Clerk");

        frame.menu(frame.find("Open Dates and Times\tF5 Key"));
        ASSERT_TRUE(driver.has_window(bd::title));
        auto b = driver.window(bd::title);
        ASSERT_EQ(b.rows(bd::list).size(), 3u);
        driver.screenshot("browsedates-open-slots");

        b.pick(bd::list, 2); // 09:15
        b.press(bd::schedule_button);
        // The form shows no title for a change.
        ASSERT_EQ(driver.titles(), (std::vector<std::string>{"Halvorin", bd::title, ""}));
        auto f = driver.window("");
        f.pick(bf::lastname_combo, 2); // Young
        f.pick(bf::reason_combo, 1);   // Checkup
        // Picking the person brings the first name over from the people file.
        EXPECT_EQ(f.text(bf::firstname_entry), "Yvonne");
        driver.screenshot("browsedates-booking-form");
        f.press(bf::ok_button);
        while (driver.box()) { // nothing should ask; an unexpected box fails below
            ADD_FAILURE() << driver.box()->caption << ": " << driver.box()->text;
            driver.answer(ui::buttons::ok);
        }
        EXPECT_EQ(driver.titles(), (std::vector<std::string>{"Halvorin", bd::title}));

        std::vector<std::string> times;
        for (const auto& row : b.rows(bd::list))
            times.push_back(row.at(2));
        EXPECT_EQ(times, (std::vector<std::string>{"09:00AM", "09:30AM"}));
        EXPECT_EQ(b.selection(bd::list), 2) << "restarted at the slot written: the next one";
        driver.screenshot("browsedates-after-booking");

        // main_program leaves its wait once no other thread lives, so the browse is closed as well
        // as the frame.
        b.press(bd::close_button);
        frame.close();
        driver.run();
        EXPECT_FALSE(driver.has_window("Halvorin"));
    }

    // Checked after the program has ended, from the file itself; the slots on either side must
    // still have no name.
    const auto booked = slot_at(t0915);
    ASSERT_TRUE(booked);
    EXPECT_EQ(clipped(booked->lastname), "Young");
    EXPECT_EQ(clipped(booked->reason), "Checkup");
    EXPECT_EQ(clipped(booked->booked), "Y");
    EXPECT_EQ(clipped(booked->opid), "Chris Clerk");
    EXPECT_TRUE(is_blank(slot_at(t0900)->lastname));
    EXPECT_TRUE(is_blank(slot_at(t0930)->lastname));

    // The registry and the clock are shared by the whole process and would otherwise reach the
    // next test.
    shell::clear_procedures();
    fmt::use_system_clock();
    ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
    ::unsetenv("HALVORIN_BUILT_IN_OPERATOR_LOGON");
}

} // namespace

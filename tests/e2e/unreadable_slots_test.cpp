// A slots file that cannot be read. A damaged copy (pages in its middle zeroed, as a
// failing disk leaves them): the open-slot browse, the daily report and the key rebuild
// each tell the operator that the file is damaged, instead of showing an empty list or "No
// Records". A file another station holds locked past the lock recovery time: the browse
// says so, and keeps the rows it had.

#include "booking/browsedates.h"
#include "booking/updateintdate.h"
#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "maintenance/rebuild_keys.h"
#include "platform/classlib/preview_window.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/classlib/report_controller.h"
#include "platform/classlib/window_controller_context.h"
#include "platform/format/clock.h"
#include "platform/ui/testing/driver.h"
#include "reports/daily_schedules.h"
#include "shell/globals.h"
#include "support/damage.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace halvorin;
namespace cl = platform::classlib;
namespace db = platform::db;
namespace fmt = platform::format;
namespace ui = platform::ui;

constexpr std::int32_t today = 81454; // Tuesday 2 January 2024
constexpr int days = 60;
constexpr int per_day = 60;
constexpr const char* damage_text =
    "Error: (Data File Is Damaged) attempting to access a record from the dates.tps file.  "
    "Returning to previous window.";

struct Case {
    const char* name;
    std::function<void()> procedure;
    std::string_view window;                       // the procedure's window
    std::function<void(ui::testing::Driver&)> act; // what the operator does in it
    bool keeps_rows = false; // the window stays, with the rows read before the damage
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class UnreadableSlots : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "TESTPW", 1);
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
        fmt::set_fixed_clock(today, 3000001);
        fill();
    }
    void TearDown() override {
        while (driver.box())
            driver.answer(ui::buttons::ok);
        for (const std::string& t : driver.titles())
            if (driver.has_window(t))
                driver.window(t).close();
        driver.run();
        driver_owner.reset();
        data::close_all_files();
        data::datafileskill();
        cl::set_frame_context({});
        shell::AppSettings.shut_down();
        shell::AppErrors.shut_down();
        fmt::use_system_clock();
        shell::load_globals();
        ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
    }

    // Two months of slots, every other one booked, written in one transaction.
    static void fill() {
        db::File& file = data::dates_file();
        ASSERT_TRUE(file.create());
        ASSERT_TRUE(file.open());
        {
            db::Transaction tx;
            ASSERT_TRUE(tx.begin({&file}));
            for (int d = 0; d < days; ++d) {
                for (int i = 0; i < per_day; ++i) {
                    file.clear_record();
                    data::Dates& s = data::dates_record();
                    data::assign(s.resourcename, "Dr. Room " + std::to_string(i % 3));
                    data::assign_digits(s.date, today + d);
                    data::assign(s.day, "Tue");
                    s.time = fmt::time_from_hms(8, 0) + i * 100 * 60;
                    if (i % 2 == 1) {
                        data::assign(s.lastname, "Booked " + std::to_string(i));
                        data::assign(s.booked, "Y");
                    }
                    data::assign(s.memo, std::string(200, 'm'));
                    ASSERT_TRUE(file.add()) << db::last_error().text();
                }
            }
            ASSERT_TRUE(tx.commit());
        }
        ASSERT_TRUE(file.close());
    }

    classlib_test::WorkFolder folder;
    std::unique_ptr<ui::testing::Driver> driver_owner = std::make_unique<ui::testing::Driver>();
    ui::testing::Driver& driver = *driver_owner;
    ui::testing::ManualTimers timers;
};

// Ticks a progress window until it closes or a box shows.
void tick_pass(ui::testing::Driver& driver) {
    for (int i = 0; i < 2000 && driver.has_window("Progress...") && !driver.box(); ++i)
        driver.tick();
    for (int i = 0; i < 2000 && driver.has_window("Processing Records") && !driver.box(); ++i)
        driver.tick();
}

class DamagedSlots : public UnreadableSlots, public ::testing::WithParamInterface<Case> {};

TEST_P(DamagedSlots, TheOperatorIsToldTheFileIsDamaged) {
    const Case& c = GetParam();
    // Pages in the middle zeroed while nothing has the file open.
    ASSERT_TRUE(halvorin::test::zero_middle_pages(data::dates_file().path(), 8));
    driver.start(c.procedure, 50000);
    driver.run();
    if (!driver.box()) {
        ASSERT_TRUE(driver.has_window(c.window));
        c.act(driver);
    }
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Record Retrieval Error");
    EXPECT_EQ(driver.box()->text, damage_text);
    driver.answer(ui::buttons::ok);
    EXPECT_FALSE(driver.has_window(cl::preview_title)); // nothing printed from half a file
    EXPECT_FALSE(driver.box() && driver.box()->caption == cl::no_records_caption);
    if (c.keeps_rows) {
        ASSERT_TRUE(driver.has_window(c.window));
        EXPECT_FALSE(driver.window(c.window).rows(booking::browsedates_window::list).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryReader, DamagedSlots,
    ::testing::Values(Case{"open_slot_browse", booking::Browsedates,
                           booking::browsedates_window::title,
                           [](ui::testing::Driver& driver) {
                               // Down the list to its end, as far as the file can be read.
                               auto w = driver.window(booking::browsedates_window::title);
                               w.focus(booking::browsedates_window::list);
                               for (int i = 0; i < 400 && !driver.box(); ++i)
                                   w.key(ui::keys::page_down);
                           },
                           true},
                      Case{"daily_report", reports::askdate, reports::full_form_title,
                           [](ui::testing::Driver& driver) {
                               auto w = driver.window(reports::full_form_title);
                               w.type(reports::date_window::date_entry, "01/31/2024");
                               tick_pass(driver);
                           }},
                      Case{"key_rebuild", maintenance::builddate, "Processing Records",
                           [](ui::testing::Driver& driver) { tick_pass(driver); }}),
    [](const auto& info) { return std::string(info.param.name); });

constexpr const char* locked_text =
    "Error: (File Locked By Another Station) attempting to access a record from the "
    "dates.tps file.  Returning to previous window.";

// Another station: a process that holds the slots file locked until released.
class OtherStationLock {
public:
    OtherStationLock() {
        if (::pipe(ready_) != 0 || ::pipe(go_) != 0)
            return;
        other_ = ::fork();
        if (other_ == 0) {
            sqlite3* db = nullptr;
            char c = 0;
            if (sqlite3_open_v2(data::dates_file().path().c_str(), &db, SQLITE_OPEN_READWRITE,
                                nullptr) != SQLITE_OK ||
                sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK ||
                ::write(ready_[1], "r", 1) != 1 || ::read(go_[0], &c, 1) != 1)
                std::_Exit(1);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            std::_Exit(0);
        }
        char c = 0;
        holding_ = other_ > 0 && ::read(ready_[0], &c, 1) == 1;
    }
    ~OtherStationLock() { release(); }
    OtherStationLock(const OtherStationLock&) = delete;
    OtherStationLock& operator=(const OtherStationLock&) = delete;

    bool holding() const { return holding_; }
    // Lets the file go; true when the other station ended as it should.
    bool release() {
        if (other_ <= 0)
            return false;
        bool ok = ::write(go_[1], "g", 1) == 1;
        int status = 0;
        ::waitpid(other_, &status, 0);
        for (int fd : {ready_[0], ready_[1], go_[0], go_[1]})
            ::close(fd);
        other_ = 0;
        holding_ = false;
        return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    int ready_[2] = {-1, -1};
    int go_[2] = {-1, -1};
    pid_t other_ = 0;
    bool holding_ = false;
};

void wait_for_a_box(ui::testing::Driver& driver) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!driver.box() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        driver.run();
    }
}

TEST_F(UnreadableSlots, AFileLockedPastTheLockRecoveryTimeIsReportedAndTheListKept) {
    namespace bd = booking::browsedates_window;
    driver.start(booking::Browsedates, 50000);
    driver.run();
    ASSERT_TRUE(driver.has_window(bd::title));
    auto w = driver.window(bd::title);
    const auto first_page = w.rows(bd::list);
    ASSERT_FALSE(first_page.empty());
    ASSERT_FALSE(driver.box());

    // Another station holds the file locked, longer than this one waits.
    OtherStationLock lock;
    ASSERT_TRUE(lock.holding());
    ASSERT_TRUE(data::dates_file().send("Recover=0")); // no waiting: the wait is not the point

    auto wait_for_box = [&] { wait_for_a_box(driver); };
    // Scheduling the highlighted slot: it cannot be read again, which is not "deleted".
    w.press(bd::schedule_button);
    wait_for_box();
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->text, locked_text);
    driver.answer(ui::buttons::ok);
    EXPECT_FALSE(driver.box()) << "told once: the list is not read again only to fail";
    EXPECT_EQ(w.rows(bd::list), first_page);

    w.focus(bd::list);
    w.key(ui::keys::page_down);
    wait_for_box();
    EXPECT_TRUE(lock.release());

    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Record Retrieval Error");
    EXPECT_EQ(driver.box()->text, locked_text);
    driver.answer(ui::buttons::ok);
    EXPECT_TRUE(w.is_open());
    EXPECT_FALSE(w.rows(bd::list).empty());
}

// A booking form whose slot cannot be read again at OK does not claim that another operator
// changed it: it says why it could not tell, writes nothing, and books once the file is back.
TEST_F(UnreadableSlots, ABookingFormThatCannotReadItsSlotSaysSo) {
    namespace bd = booking::browsedates_window;
    namespace bf = booking::booking_form;
    driver.start(booking::Browsedates, 50000);
    driver.run();
    auto b = driver.window(bd::title);
    b.pick(bd::list, 1);
    b.press(bd::schedule_button);
    ASSERT_TRUE(driver.has_window("")) << "the booking form shows no title for a change";
    auto f = driver.window("");

    OtherStationLock lock;
    ASSERT_TRUE(lock.holding());
    ASSERT_TRUE(data::dates_file().send("Recover=0"));
    f.press(bf::ok_button);
    wait_for_a_box(driver);
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, "Record Retrieval Error");
    EXPECT_EQ(driver.box()->text, locked_text);
    driver.answer(ui::buttons::ok);
    EXPECT_TRUE(f.is_open()) << "nothing written, the form stays";
    EXPECT_TRUE(lock.release());

    f.press(bf::ok_button);
    EXPECT_FALSE(driver.box());
    EXPECT_FALSE(f.is_open());
}

} // namespace

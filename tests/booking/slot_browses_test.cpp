// The lists of the slot browses on real data files: every order of every browse keeps its
// first record at the top when the window opens at a stored size or maximized, and the
// lists scroll through their scroll bars.

#include "booking/browsedates.h"
#include "booking/changeappts.h"
#include "booking/datehistory.h"
#include "booking/masterdate.h"
#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/classlib/window_controller.h"
#include "platform/classlib/window_controller_context.h"
#include "platform/format/clock.h"
#include "platform/format/date.h"
#include "platform/format/picture.h"
#include "platform/format/time.h"
#include "platform/ui/testing/driver.h"
#include "shell/globals.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace halvorin;
using namespace halvorin::data;
using classlib_test::WorkFolder;
using platform::classlib::Level;
namespace cl = platform::classlib;
namespace fmt = platform::format;
namespace ui = platform::ui;

const fmt::DaySerial today = fmt::date_from_mdy(1, 2, 2024);

struct BrowseCase {
    const char* name;
    void (*procedure)();
    const char* section; // of the settings file
    const char* title;
    int list;
    int sheet = 0; // the sheet whose tab picks the order; 0 none
    int tab = 1;
    bool booked_first = false; // the browse lists booked slots only
};

struct Geometry {
    const char* name;
    bool maximized;
};

void PrintTo(const BrowseCase& c, std::ostream* os) {
    *os << c.name;
}
void PrintTo(const Geometry& g, std::ostream* os) {
    *os << g.name;
}

class SlotBrowses : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "TESTPW", 1);
        shell::load_globals();
        shell::assign(shell::OperatorRealName, "Pat Admin");
        shell::AppErrors.set_up();
        shell::AppSettings.set_up("halvorin.ini");
        datafilesinit(shell::AppErrors);
        cl::set_frame_context({[] {
                                   return cl::RequestRefs{shell::PendingRequest(),
                                                          shell::PendingResponse(),
                                                          shell::PendingVcrRequest()};
                               },
                               &shell::AppErrors, &shell::AppSettings});
        fmt::set_fixed_clock(today, fmt::time_from_hms(7, 0));
        ASSERT_EQ(DatesAccess->open(), Level::benign);
    }
    void TearDown() override {
        for (const std::string& t : driver.titles())
            if (driver.has_window(t))
                driver.window(t).close();
        driver.run();
        DatesAccess->close();
        datafileskill();
        close_all_files();
        cl::set_frame_context({});
        shell::AppSettings.shut_down();
        shell::AppErrors.shut_down();
        fmt::use_system_clock();
        ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
    }

    void add_slot(fmt::DaySerial date, fmt::StandardTime time, std::string_view resource,
                  std::string_view last) {
        dates_file().clear_record();
        Dates& s = dates_record();
        assign_digits(s.date, date);
        s.time = time;
        assign(s.day, std::string("SunMonTueWedThuFriSat").substr(date % 7 * 3, 3));
        assign(s.resourcename, resource);
        assign(s.lastname, last);
        if (last.empty()) {
            assign(s.setuprecnumber, "8145300001");
        } else {
            assign(s.booked, "Y");
            assign(s.holdnumber, "8145300001");
        }
        s.duration = fmt::time_from_hms(0, 15);
        ASSERT_TRUE(dates_file().append());
    }

    // Three resources, yesterday to three days ahead, twelve times a day, every fourth
    // booked. The file's first record (position 1) heads every order of the browse.
    void fill(bool booked_first) {
        const fmt::StandardTime eight = fmt::time_from_hms(8, 0);
        add_slot(today, eight, "Adams", booked_first ? "Aaron" : "");
        int n = 0;
        for (const char* resource : {"Adams", "Baker", "Clark"})
            for (fmt::DaySerial d = today - 1; d <= today + 3; ++d)
                for (int i = 0; i < 12; ++i) {
                    if (d == today && i == 0 && resource == std::string("Adams"))
                        continue;
                    add_slot(d, eight + i * fmt::time_from_hms(0, 15) - i, resource,
                             ++n % 4 == 0 ? "Booked" : "");
                }
        ASSERT_TRUE(dates_file().build_keys());
    }

    WorkFolder folder;
    ui::testing::Driver driver;
};

class FirstRows : public SlotBrowses,
                  public ::testing::WithParamInterface<std::tuple<BrowseCase, Geometry>> {};

TEST_P(FirstRows, StayAtTheTopWhenTheWindowOpensLargerOrMaximizedAndAfterAForm) {
    const auto& [c, g] = GetParam();
    fill(c.booked_first);
    auto& settings = shell::AppSettings;
    ASSERT_TRUE(settings.put(c.section, "Maximize", g.maximized ? "Yes" : "No"));
    ASSERT_TRUE(settings.put(c.section, "XPos", "10"));
    ASSERT_TRUE(settings.put(c.section, "YPos", "10"));
    ASSERT_TRUE(settings.put(c.section, "Width", "420"));
    ASSERT_TRUE(settings.put(c.section, "Height", "330"));
    driver.start(c.procedure, 50000);
    ASSERT_TRUE(driver.has_window(c.title));
    auto w = driver.window(c.title);
    const auto opened = w.rows(c.list);
    if (c.tab != 1)
        w.tab(c.sheet, c.tab);
    // "Go to the first page" reads the first rows afresh.
    w.focus(c.list);
    w.key(ui::keys::ctrl + ui::keys::home);
    const auto first = w.rows(c.list);
    ASSERT_GT(first.size(), 10u);
    if (c.tab == 1) {
        ASSERT_FALSE(opened.empty());
        EXPECT_EQ(opened.front(), first.front()) << "the first record is at the top";
        EXPECT_EQ(opened, first) << "the page fills the list";
    }
    // The form opened on the first row and closed again: the list is read again from its
    // top row.
    w.double_click(c.list, 1);
    const auto titles = driver.titles();
    ASSERT_GT(titles.size(), 1u) << "a form opened";
    driver.window(titles.back()).close();
    ASSERT_EQ(driver.titles().size(), 1u);
    EXPECT_EQ(w.rows(c.list), first);
    EXPECT_EQ(w.selection(c.list), 1);
}

namespace hw = booking::date_history_window;
const BrowseCase browses[] = {
    {"Browsedates", booking::Browsedates, "Browsedates", booking::browsedates_window::title,
     booking::browsedates_window::list},
    {"OpenResources", booking::OpenResources, "OpenResources", booking::openresources_window::title,
     booking::openresources_window::list},
    {"HistoryByDates", booking::DateHistory, hw::procedure, hw::title, hw::list, hw::sheet, 1},
    {"HistoryByResources", booking::DateHistory, hw::procedure, hw::title, hw::list, hw::sheet, 2},
    {"HistoryByAppointmentName", booking::DateHistory, hw::procedure, hw::title, hw::list,
     hw::sheet, 3},
    {"HistoryByName", booking::DateHistory, hw::procedure, hw::title, hw::list, hw::sheet, 4},
    {"BookedAppointments", booking::changeappts, booking::changeappts_window::procedure,
     booking::changeappts_window::title, booking::changeappts_window::list, 0, 1, true},
    {"CompleteAccess", booking::masterdate, booking::master_window::procedure,
     booking::master_window::title, booking::master_window::list},
};
const Geometry geometries[] = {{"Larger", false}, {"Maximized", true}};

INSTANTIATE_TEST_SUITE_P(SlotBrowses, FirstRows,
                         ::testing::Combine(::testing::ValuesIn(browses),
                                            ::testing::ValuesIn(geometries)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    std::get<1>(info.param).name;
                         });

TEST_F(SlotBrowses, TheHistoryThumbGoesByTheDateAndPutsTheSlotsWithoutALinkLast) {
    fill(false);
    driver.start(booking::DateHistory, 50000);
    auto w = driver.window(hw::title);
    const fmt::Picture date = fmt::Picture::parse("@d2").value();
    auto row = [&] {
        return w.rows(hw::list).at(static_cast<std::size_t>(w.selection(hw::list) - 1));
    };
    // Five days, each a quarter of the bar further down: the thumb let go halfway finds the
    // first slot of the day at or after that place.
    const int dropped = w.drag_thumb(hw::list, 50);
    const int day = (dropped + 24) / 25; // from 0, yesterday
    EXPECT_EQ(row()[0], date.format(today - 1 + day)) << "let go at " << dropped;
    EXPECT_EQ(row()[1], "08:00AM");
    EXPECT_EQ(w.selection(hw::list), 1);
    EXPECT_EQ(w.thumb(hw::list), 25 * day);
    w.scroll_track(hw::list, true);
    EXPECT_GT(w.thumb(hw::list), 50);

    // Under the appointment name tab the booked slots, which carry no link, come last: the
    // thumb stands at the bottom for them.
    w.tab(hw::sheet, 3);
    w.drag_thumb(hw::list, 100);
    EXPECT_EQ(row()[3], "Booked");
    EXPECT_EQ(w.thumb(hw::list), 100);
    w.scroll_track(hw::list, false);
    EXPECT_EQ(row()[3], "Booked");
    EXPECT_EQ(w.thumb(hw::list), 99) << "off the end of the bar until the last page";
}

} // namespace

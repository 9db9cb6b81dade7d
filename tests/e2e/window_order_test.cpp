// Focus and window order in the whole program: after a message box, and after a form that
// another form called, the window that asked is in front again with the focus where it was,
// and what a person types next lands there, never in another thread's window.

#include "booking/browsedates.h"
#include "booking/browsesetup.h"
#include "booking/updateintdate.h"
#include "booking/updatesetup.h"
#include "data/records.h"
#include "data/text.h"
#include "maintenance/people.h"
#include "maintenance/query_browse.h"
#include "maintenance/reasons.h"
#include "maintenance/resources.h"
#include "modules.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/format/clock.h"
#include "platform/format/date.h"
#include "platform/format/time.h"
#include "platform/ui/testing/driver.h"
#include "shell/globals.h"
#include "shell/logon.h"
#include "shell/procedures.h"
#include "shell/program.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using namespace halvorin;
using namespace halvorin::data;
namespace db = platform::db;
namespace fmt = platform::format;
namespace ui = platform::ui;
namespace sf = booking::setup_form;
namespace sb = booking::setup_browse;
namespace bd = booking::browsedates_window;
namespace orw = booking::openresources_window;
namespace bf = booking::booking_form;
namespace pb = maintenance::people_browse;
namespace pf = maintenance::people_form;
namespace rf = maintenance::reasons_form;
namespace resf = maintenance::resources_form;
using ui::testing::Driver;
using ui::testing::WindowProbe;

constexpr const char* admin_title = "Administrative Functions";
constexpr const char* booking_title = ""; // the booking form of a change request
constexpr const char* add_person_title = "Record Will Be Added  (New)";
constexpr const char* add_reason_title = "Adding a Reasons Record";
constexpr const char* add_resource_title = "Adding a Resources Record";

// The program, with the logon window open; after the logon, the administrative menu is a
// window of another thread that must not come to the front by mistake.
class Road {
public:
    Road() {
        ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "TESTPW", 1);
        ::setenv("HALVORIN_BUILT_IN_OPERATOR_LOGON", "Installer1", 1);
        shell::load_globals();
        fmt::set_fixed_clock(fmt::date_from_mdy(12, 1, 2026), fmt::time_from_hms(14, 30));
        seed();
        register_modules();
        driver = std::make_unique<Driver>();
        driver->start([] { shell::main_program(); });
        driver->run();
    }
    ~Road() {
        driver.reset(); // ends the windows still open
        shell::clear_procedures();
        fmt::use_system_clock();
        ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
        ::unsetenv("HALVORIN_BUILT_IN_OPERATOR_LOGON");
    }
    Road(const Road&) = delete;
    Road& operator=(const Road&) = delete;

    // Closes every window but the frame and the administrative menu, as a person would,
    // saying No to saving a changed record.
    void back_to_the_menu() {
        for (int guard = 0; guard < 20; ++guard) {
            if (auto box = driver->box()) {
                driver->answer(box->buttons & ui::buttons::no ? ui::buttons::no : ui::buttons::ok);
                continue;
            }
            auto titles = driver->titles();
            if (titles.size() <= 2) {
                return;
            }
            driver->window(titles.back()).close();
        }
        ADD_FAILURE() << "windows left open";
    }

    WindowProbe frame() { return driver->window("Halvorin"); }
    WindowProbe admin() { return driver->window(admin_title); }
    WindowProbe window(std::string_view title) { return driver->window(title); }

    WindowProbe setup_form() {
        auto a = admin();
        a.menu(a.find("&Set Up Resource Calendars"));
        window(sb::title).press(sb::insert_button);
        return window(sf::insert_title);
    }
    WindowProbe booking_form() {
        frame().key(ui::keys::f(5));
        auto browse = window(bd::title);
        browse.pick(bd::list, 1);
        browse.press(bd::schedule_button);
        return window(booking_title);
    }

    std::unique_ptr<Driver> driver;

private:
    void seed() {
        db::File operators(operators_definition());
        operators.set_owner("TESTPW");
        ASSERT_TRUE(operators.create());
        ASSERT_TRUE(operators.open());
        auto& op = operators.record_as<Operators>();
        assign(op.operatorlogonname, "Installer1");
        assign(op.operatorrealname, "Ines Installer");
        assign(op.admin, "Y");
        ASSERT_TRUE(operators.add());
        operators.close();

        db::File resources(resources_definition());
        ASSERT_TRUE(resources.create());
        ASSERT_TRUE(resources.open());
        assign(resources.record_as<Resources>().name, "Dr. Smith");
        ASSERT_TRUE(resources.add());
        resources.close();

        db::File slots(dates_definition());
        ASSERT_TRUE(slots.create());
        ASSERT_TRUE(slots.open());
        Dates& s = slots.record_as<Dates>();
        dates_layout().clear(&s);
        assign(s.resourcename, "Dr. Smith");
        assign_digits(s.date, fmt::date_from_mdy(12, 24, 2026));
        s.time = fmt::time_from_hms(9, 0);
        assign(s.day, "Thu");
        ASSERT_TRUE(slots.add());
        slots.close();
    }

    classlib_test::WorkFolder folder_;
};

struct OrderCase {
    const char* label;
    // Opens the window that asks, makes it open a box or a form and answers or closes that
    // as a person does.
    std::function<void(Road&)> act;
    const char* front; // the window in front afterwards
    int focused;       // the control with the focus there
    // What a person types next, straight away, and checks where it landed.
    std::function<void(Road&, WindowProbe&)> then;
};

// One run of the program for every case: its logon window opens once per run.
TEST(WindowOrder, TheWindowThatAskedIsInFrontWithTheFocusWhereItWas) {
    const OrderCase cases[] = {
        // A To date before the From date: the box, then the person types the right date.
        OrderCase{"PleaseFixInTheSetupForm",
                  [](Road& r) {
                      auto f = r.setup_form();
                      f.type(sf::resource_combo, "Dr. Smith");
                      f.type(sf::from_entry, "01/10/2027");
                      f.type(sf::to_entry, "01/05/2027");
                      EXPECT_EQ(r.driver->box()->caption, sf::fix_caption);
                      r.driver->answer(ui::buttons::ok);
                  },
                  sf::insert_title, sf::to_entry,
                  [](Road& r, WindowProbe& f) {
                      f.keys("01/15/2027\t");
                      EXPECT_FALSE(r.driver->box()) << "the corrected date is taken";
                      EXPECT_EQ(f.text(sf::to_entry), " 1/15/2027");
                  }},
        // A resource the combo does not list: the resources form adds it.
        OrderCase{"ResourceAddedFromTheSetupForm",
                  [](Road& r) {
                      auto f = r.setup_form();
                      f.type(sf::resource_combo, "Dr. New");
                      auto add = r.window(add_resource_title);
                      add.press(resf::ok_button);
                  },
                  sf::insert_title, sf::from_entry,
                  [](Road&, WindowProbe& f) {
                      EXPECT_EQ(f.text(sf::resource_combo), "Dr. New");
                      f.keys("12/28/2026\t");
                      EXPECT_EQ(f.text(sf::from_entry), "12/28/2026");
                  }},
        OrderCase{"PersonAddedFromTheBookingForm",
                  [](Road& r) {
                      auto f = r.booking_form();
                      f.type(bf::lastname_combo, "Newman");
                      auto add = r.window(add_person_title);
                      add.type(pf::firstname_entry, "Nora");
                      add.press(pf::ok_button);
                  },
                  booking_title, bf::firstname_entry,
                  [](Road&, WindowProbe& f) { EXPECT_EQ(f.text(bf::firstname_entry), "Nora"); }},
        OrderCase{"ReasonAddedFromTheBookingForm",
                  [](Road& r) {
                      auto f = r.booking_form();
                      f.type(bf::reason_combo, "X-ray");
                      r.window(add_reason_title).press(rf::ok_button);
                  },
                  booking_title,
                  bf::lastname_combo,
                  {}},
        // Alt+S in "Open Resources" is its "&Schedule" button, not the frame's "&Scheduler".
        OrderCase{"ScheduleByItsAccessKeyInOpenResources",
                  [](Road& r) {
                      r.frame().key(ui::keys::f(6));
                      auto b = r.window(orw::title);
                      b.pick(orw::list, 1);
                      b.key(ui::keys::alt + ui::keys::letter('S'));
                      r.window(booking_title).press(bf::cancel_button);
                  },
                  orw::title,
                  orw::list,
                  {}},
        // The print button without a query: a box over the browse.
        OrderCase{"NoQueryBoxOverThePeopleBrowse",
                  [](Road& r) {
                      auto a = r.admin();
                      a.menu(a.find("&People File"));
                      auto b = r.window(pb::title);
                      b.press(pb::print_button);
                      EXPECT_EQ(r.driver->box()->text, maintenance::no_query_text);
                      r.driver->answer(ui::buttons::ok);
                  },
                  pb::title, pb::print_button,
                  [](Road& r, WindowProbe& b) {
                      b.key(ui::keys::escape); // Escape closes the browse, not the frame
                      EXPECT_FALSE(r.driver->has_window(pb::title));
                      EXPECT_TRUE(r.driver->has_window("Halvorin"));
                  }}};
    Road road;
    // The logon window is a window of its own, not a child of the frame: after "Incorrect
    // Password" it has the keyboard again, and the right logon typed straight away counts,
    // also when OK is pressed by its access key without leaving the entry first.
    {
        namespace lc = shell::logon_controls;
        auto logon = road.window(shell::logon_title);
        logon.type(lc::password_entry, "Wrong1");
        ASSERT_TRUE(road.driver->box());
        EXPECT_EQ(road.driver->box()->caption, "Incorrect Password");
        road.driver->answer(ui::buttons::ok);
        EXPECT_TRUE(logon.is_active());
        EXPECT_EQ(logon.focused(), lc::password_entry);
        logon.keys("Installer1");
        logon.key(ui::keys::alt + ui::keys::letter('O'));
        ASSERT_EQ(shell::clipped(shell::OperatorAdmin), "Y");
    }
    road.frame().menu(road.frame().find("Go To Admin Menu"));
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            c.act(road);
            EXPECT_FALSE(road.driver->box());
            auto front = road.window(c.front);
            EXPECT_TRUE(front.is_active()) << "in front";
            EXPECT_FALSE(road.admin().is_active()) << "not the other thread's window";
            EXPECT_EQ(front.focused(), c.focused);
            if (c.then) {
                c.then(road, front);
            }
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what(); // and on to the next case
        }
        road.back_to_the_menu();
    }
}

} // namespace

#pragma once
// The administrator's road through the program's own registrations: the program starts, the
// administrator logs on, opens the administrative menu, describes a resource's schedule and
// posts it. Shared by the test programs that take this road (the program starts once a
// process).

#include "booking/browsesetup.h"
#include "booking/updatesetup.h"
#include "data/records.h"
#include "data/text.h"
#include "modules.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/format/clock.h"
#include "platform/ui/testing/driver.h"
#include "shell/globals.h"
#include "shell/logon.h"
#include "shell/procedures.h"
#include "shell/program.h"

#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace posting_road {

namespace data = halvorin::data;
namespace db = platform::db;
namespace fmt = platform::format;
namespace shell = halvorin::shell;
namespace ui = platform::ui;

constexpr std::int32_t tue_2_jan_2024 = 81454;

template <class R>
std::vector<R> records_of(db::FileDefinition definition) {
    std::vector<R> all;
    db::File file(std::move(definition));
    if (!file.open())
        return all;
    file.scan({}, [&](const void* r, std::int64_t) {
        all.push_back(*static_cast<const R*>(r));
        return true;
    });
    file.close();
    return all;
}

class Road : public ::testing::Test {
protected:
    // The operators file with an administrator, and one resource.
    void SetUp() override {
        ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "TESTPW", 1);
        ::setenv("HALVORIN_BUILT_IN_OPERATOR_LOGON", "Installer1", 1);
        shell::load_globals();
        fmt::set_fixed_clock(tue_2_jan_2024, 3000001);
        db::File operators(data::operators_definition());
        operators.set_owner("TESTPW");
        ASSERT_TRUE(operators.create());
        ASSERT_TRUE(operators.open());
        auto& op = operators.record_as<data::Operators>();
        data::assign(op.operatorlogonname, "Installer1");
        data::assign(op.operatorrealname, "Ines Installer");
        data::assign(op.admin, "Y");
        ASSERT_TRUE(operators.add());
        operators.close();
        db::File resources(data::resources_definition());
        ASSERT_TRUE(resources.create());
        ASSERT_TRUE(resources.open());
        data::assign(resources.record_as<data::Resources>().name, "Dr. Smith");
        ASSERT_TRUE(resources.add());
        resources.close();
        halvorin::register_modules();
    }
    void TearDown() override {
        shell::clear_procedures();
        fmt::use_system_clock();
        ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
        ::unsetenv("HALVORIN_BUILT_IN_OPERATOR_LOGON");
    }

    // Starts the program and logs the administrator on; returns the frame.
    ui::testing::WindowProbe log_on() {
        driver.start([] { shell::main_program(); });
        driver.run();
        auto frame = driver.window("Halvorin");
        auto logon = driver.window(shell::logon_title);
        logon.type(shell::logon_controls::password_entry, "Installer1");
        logon.press(shell::logon_controls::ok_button);
        EXPECT_EQ(shell::clipped(shell::OperatorAdmin), "Y");
        return frame;
    }

    // Through the administrative menu: Dr. Smith from 8:00 to 10:30 by the hour on 2 and 3
    // January 2024, posted and saved.
    void post_a_schedule(ui::testing::WindowProbe& frame) {
        namespace sf = halvorin::booking::setup_form;
        namespace sb = halvorin::booking::setup_browse;
        frame.menu(frame.find("Go To Admin Menu"));
        ASSERT_TRUE(driver.has_window("Administrative Functions"));
        auto admin = driver.window("Administrative Functions");
        admin.menu(admin.find("&Set Up Resource Calendars"));
        ASSERT_TRUE(driver.has_window(sb::title));
        auto browse = driver.window(sb::title);
        browse.press(sb::insert_button);
        ASSERT_TRUE(driver.has_window(sf::insert_title));
        auto form = driver.window(sf::insert_title);
        form.type(sf::resource_combo, "Dr. Smith");
        form.type(sf::from_entry, "01/02/2024");
        form.type(sf::to_entry, "01/03/2024");
        form.type(sf::start_entry, "8:00AM");
        form.type(sf::end_entry, "10:30AM");
        form.type(sf::interval_entry, "01:00");
        form.press(sf::post_box);
        ASSERT_TRUE(driver.box());
        EXPECT_EQ(driver.box()->caption, "Posting Confirmation");
        driver.answer(ui::buttons::yes);
        form.press(sf::ok_button);
        fail_on_any_box();
        EXPECT_FALSE(driver.has_window(sf::insert_title));
        EXPECT_EQ(browse.rows(sb::list).size(), 1u);
        browse.press(sb::close_button);
        admin.close();
    }

    void fail_on_any_box() {
        while (driver.box()) {
            ADD_FAILURE() << driver.box()->caption << ": " << driver.box()->text;
            driver.answer(ui::buttons::ok);
        }
    }

    void end_program(ui::testing::WindowProbe& frame) {
        frame.close();
        driver.run();
        EXPECT_FALSE(driver.has_window("Halvorin"));
    }

    // The six slots of the schedule follow the `before` slots in the file, linked to the
    // setup (a booked one through its hold number), which is stored posted.
    void expect_posted(std::size_t before) {
        const auto slots = records_of<data::Dates>(data::dates_definition());
        EXPECT_EQ(slots.size(), before + 6); // 08:00, 09:00 and 10:00 on two days
        const auto setups = records_of<data::Setups>(data::setups_definition());
        ASSERT_EQ(setups.size(), 1u);
        EXPECT_EQ(data::clipped(setups[0].postedtodatefile), "Y");
        EXPECT_EQ(data::clipped(setups[0].setupby), "Ines Installer");
        for (std::size_t i = before; i < slots.size(); ++i) {
            const data::Dates& s = slots[i];
            EXPECT_EQ(
                data::clipped(data::is_blank(s.setuprecnumber) ? s.holdnumber : s.setuprecnumber),
                data::clipped(setups[0].recordnumber));
        }
    }

    classlib_test::WorkFolder folder;
    ui::testing::Driver driver;
};

} // namespace posting_road

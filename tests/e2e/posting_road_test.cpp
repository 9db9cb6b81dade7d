// The administrator's road, through the program's own registrations: log on, open the
// administrative menu, describe a resource's schedule and post it; the slots are in the file
// and the setup is stored posted.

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

#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace halvorin;
using namespace halvorin::data;
namespace db = platform::db;
namespace fmt = platform::format;
namespace ui = platform::ui;
namespace sf = booking::setup_form;
namespace sb = booking::setup_browse;

// The first of the two days typed into the form below, and also the day the clock is fixed to, so
// the posted range starts on the test's own today.
constexpr std::int32_t tue_2_jan_2024 = 81454;

// Opens the file anew through its definition, apart from the program's own file objects, and
// copies out each record. The copies outlive the file, which is closed before they are returned. A
// file that does not open gives an empty vector, so the callers' size checks fail instead of the
// read itself.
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

// The first block writes the two records the program needs, the second walks through the windows,
// and the last part reads the files once the program has ended.
TEST(PostingRoad, AnAdministratorDescribesAScheduleAndPostsIt) {
    classlib_test::WorkFolder folder;
    ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "TESTPW", 1);
    ::setenv("HALVORIN_BUILT_IN_OPERATOR_LOGON", "Installer1", 1);
    shell::load_globals();
    // The fixed clock holds for the whole process, so it is given back at the end of the test.
    fmt::set_fixed_clock(tue_2_jan_2024, 3000001);
    {
        db::File operators(operators_definition());
        // The same password as in the environment setting above; the program could not open the
        // operators file under a different one.
        operators.set_owner("TESTPW");
        ASSERT_TRUE(operators.create());
        ASSERT_TRUE(operators.open());
        auto& op = operators.record_as<Operators>();
        assign(op.operatorlogonname, "Installer1");
        assign(op.operatorrealname, "Ines Installer");
        // This flag is what the check after the logon finds in the program's globals.
        assign(op.admin, "Y");
        ASSERT_TRUE(operators.add());
        operators.close();
        db::File resources(resources_definition());
        ASSERT_TRUE(resources.create());
        ASSERT_TRUE(resources.open());
        assign(resources.record_as<Resources>().name, "Dr. Smith");
        ASSERT_TRUE(resources.add());
        resources.close();
    }
    register_modules();
    {
        ui::testing::Driver driver;
        // The program runs as the driver's procedure, and each step below acts on a window it has
        // already opened.
        driver.start([] { shell::main_program(); });
        driver.run();
        auto frame = driver.window("Halvorin");
        auto logon = driver.window(shell::logon_title);
        logon.type(shell::logon_controls::password_entry, "Installer1");
        logon.press(shell::logon_controls::ok_button);
        ASSERT_EQ(shell::clipped(shell::OperatorAdmin), "Y");

        frame.menu(frame.find("Go To Admin Menu"));
        ASSERT_TRUE(driver.has_window("Administrative Functions"));
        auto admin = driver.window("Administrative Functions");
        admin.menu(admin.find("&Set Up Resource Calendars"));
        ASSERT_TRUE(driver.has_window(sb::title));
        auto browse = driver.window(sb::title);
        browse.press(sb::insert_button);
        ASSERT_TRUE(driver.has_window(sf::insert_title));
        auto form = driver.window(sf::insert_title);
        // The name must be that of the resource record added above.
        form.type(sf::resource_combo, "Dr. Smith");
        form.type(sf::from_entry, "01/02/2024");
        form.type(sf::to_entry, "01/03/2024");
        form.type(sf::start_entry, "8:00AM");
        form.type(sf::end_entry, "10:30AM");
        form.type(sf::interval_entry, "01:00");
        // Ticking the box raises the confirmation, which has to be answered before OK can complete
        // the form.
        form.press(sf::post_box);
        ASSERT_TRUE(driver.box());
        EXPECT_EQ(driver.box()->caption, "Posting Confirmation");
        driver.answer(ui::buttons::yes);
        form.press(sf::ok_button);
        // No box is expected after OK. Each one that comes is reported with its text and answered,
        // so a refused entry shows its reason instead of leaving the program waiting.
        while (driver.box()) {
            ADD_FAILURE() << driver.box()->caption << ": " << driver.box()->text;
            driver.answer(ui::buttons::ok);
        }
        EXPECT_FALSE(driver.has_window(sf::insert_title));
        EXPECT_EQ(browse.rows(sb::list).size(), 1u);
        // The windows are closed from the innermost outwards, and the last run lets the main
        // program finish before the files are read.
        browse.press(sb::close_button);
        admin.close();
        frame.close();
        driver.run();
        EXPECT_FALSE(driver.has_window("Halvorin"));
    }

    const auto slots = records_of<Dates>(dates_definition());
    // An hour's slot is made when it starts before the end time: 10:00 counts although it would
    // run past 10:30, and 11:00 does not.
    EXPECT_EQ(slots.size(), 6u); // 08:00, 09:00 and 10:00 on two days
    const auto setups = records_of<Setups>(setups_definition());
    // This must stop the test on failure, because the lines below index the first setup.
    ASSERT_EQ(setups.size(), 1u);
    EXPECT_EQ(clipped(setups[0].postedtodatefile), "Y");
    // The setup carries the operator's real name, not the logon that was typed.
    EXPECT_EQ(clipped(setups[0].setupby), "Ines Installer");
    // Every slot must point back to the setup that posted it through that setup's record number.
    for (const Dates& slot : slots)
        EXPECT_EQ(clipped(slot.setuprecnumber), clipped(setups[0].recordnumber));

    shell::clear_procedures();
    fmt::use_system_clock();
    ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
    ::unsetenv("HALVORIN_BUILT_IN_OPERATOR_LOGON");
}

} // namespace

// Window places as the settings file keeps them, through the whole program: a form opened
// over a maximized browse, then the program ended and the file read back.

#include "data/records.h"
#include "data/text.h"
#include "maintenance/people.h"
#include "modules.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/classlib/settings_file.h"
#include "platform/ui/testing/driver.h"
#include "shell/globals.h"
#include "shell/logon.h"
#include "shell/program.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using namespace halvorin;
namespace db = platform::db;
namespace ui = platform::ui;
namespace pb = maintenance::people_browse;
namespace pf = maintenance::people_form;

// Caption of the people form when it opens to add a record; the test looks the form up by it and
// checks by it that the form has gone.
constexpr const char* insert_title = "Record Will Be Added  (New)";

// Prepares a folder in which the program can start and log on: an operators file with one
// administrator, and the modules registered. The test itself writes the settings file, runs the
// program to its end and then reads that file back.
class WindowPlaces : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "TESTPW", 1);
        ::setenv("HALVORIN_BUILT_IN_OPERATOR_LOGON", "Installer1", 1);
        shell::load_globals();
        db::File operators(data::operators_definition());
        // The owner is the same text as in the environment variable above and is set before
        // create() and open(), so the file is made and opened under it.
        operators.set_owner("TESTPW");
        ASSERT_TRUE(operators.create());
        ASSERT_TRUE(operators.open());
        auto& op = operators.record_as<data::Operators>();
        data::assign(op.operatorlogonname, "Installer1");
        data::assign(op.operatorrealname, "Ines Installer");
        data::assign(op.admin, "Y");
        ASSERT_TRUE(operators.add());
        operators.close();
        register_modules();
    }
    void TearDown() override {
        ::unsetenv("HALVORIN_BUILT_IN_OPERATOR_LOGON");
        ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
    }

    // The settings file as the program left it.
    static std::optional<std::string> entry(const char* section, const char* name) {
        // A new object reads the file again, so the answer comes from what is on disk and not from
        // settings the program still holds in memory.
        platform::classlib::SettingsFile file;
        file.set_up("halvorin.ini");
        return file.get(section, name);
    }

    // As a member it is made before SetUp() and outlives TearDown(), so the relative file names
    // used in between stay in one folder.
    classlib_test::WorkFolder folder;
};

TEST_F(WindowPlaces, AFormOverAMaximizedBrowseKeepsItsOwnStateAndTheBrowseItsOwn) {
    {
        // The inner block closes the stream, which puts the text on disk before the program
        // starts. The two windows get opposite Maximize values, so a state passed from one to the
        // other shows up at the end.
        std::ofstream ini("halvorin.ini");
        ini << "[BrowsePeople]\nMaximize=Yes\n\n"
               "[UpdatePeople]\nMaximize=No\nXPos=40\nYPos=20\nHeight=195\nWidth=364\n";
    }
    {
        // The driver lives only in this block; it is gone before the settings are read.
        ui::testing::Driver driver;
        driver.start([] { shell::main_program(); });
        driver.run();
        auto frame = driver.window("Halvorin");
        auto logon = driver.window(shell::logon_title);
        logon.type(shell::logon_controls::password_entry, "Installer1");
        logon.press(shell::logon_controls::ok_button);
        frame.menu(frame.find("Go To Admin Menu"));
        auto admin = driver.window("Administrative Functions");
        admin.menu(admin.find("&People File"));
        ASSERT_TRUE(driver.has_window(pb::title));
        auto browse = driver.window(pb::title);
        // Twice: a form that came and went must not leave the next one maximized for itself.
        for (int i = 0; i < 2; ++i) {
            browse.press(pb::insert_button);
            ASSERT_TRUE(driver.has_window(insert_title));
            driver.screenshot("people-form-over-maximized-browse");
            driver.window(insert_title).press(pf::cancel_button);
            EXPECT_FALSE(driver.has_window(insert_title));
        }
        // Closed from the inside out: browse, menu, frame. The run() after that lets the program
        // finish, and the frame must be gone before the file is judged.
        browse.press(pb::close_button);
        admin.close();
        frame.close();
        driver.run();
        ASSERT_FALSE(driver.has_window("Halvorin"));
    }
    // The form was opened over a maximized window but never maximized itself, so the values
    // written at the start must come back unchanged.
    EXPECT_EQ(entry("UpdatePeople", "Maximize"), "No");
    EXPECT_EQ(entry("UpdatePeople", "XPos"), "40");
    EXPECT_EQ(entry("UpdatePeople", "YPos"), "20");
    EXPECT_EQ(entry("UpdatePeople", "Width"), "364");
    EXPECT_EQ(entry("BrowsePeople", "Maximize"), "Yes");
}

} // namespace

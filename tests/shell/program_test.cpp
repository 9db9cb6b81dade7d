// The main program from start to end. Each case runs in a child process, since a fatal
// error ends the process; the child tells what it saw on stderr, the parent checks the
// working folder afterwards.

#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/ui/testing/driver.h"
#include "shell/globals.h"
#include "shell/program.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

using namespace halvorin;
using classlib_test::WorkFolder;
namespace ui = platform::ui;

// The name is taken from the current folder. A file that cannot be opened gives an empty text, in
// which no section is found.
std::string read_file(const std::string& name) {
    std::ifstream in(name);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The child is a fork: files it writes are there for the parent to read, but changes to its
// variables are not, which is why results come back through stderr, the exit code and the folder.
class Program : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "fast"); // the child keeps this working folder
        ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "TESTPW", 1);
    }
    void TearDown() override { ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD"); }

    // An operators file with one administrator, as the installation supplies it.
    void supply_operators_file() {
        platform::db::FileDefinition def = data::operators_definition();
        platform::db::File file(def);
        file.set_owner("TESTPW");
        ASSERT_TRUE(file.create());
        ASSERT_TRUE(file.open());
        // The buffer is cleared first so that the fields not assigned below are blank in the
        // stored record.
        file.clear_record();
        data::assign(file.record_as<data::Operators>().operatorlogonname, "Installer1");
        data::assign(file.record_as<data::Operators>().admin, "Y");
        ASSERT_TRUE(file.add());
        // The file is closed before the child starts, so that the program opens it by itself with
        // the password from the environment.
        file.close();
    }

    WorkFolder folder;
};

// Answers every box showing with OK and tells what it said.
void answer_boxes(ui::testing::Driver& driver) {
    // The limit of four keeps a box that returns after each OK from holding the test forever. When
    // the answer ends the program, the call does not come back.
    for (int i = 0; i < 4 && driver.box(); ++i) {
        std::fprintf(stderr, "[%s|%s]\n", driver.box()->caption.c_str(),
                     driver.box()->text.c_str());
        driver.answer(ui::buttons::ok);
    }
}

TEST_F(Program, WithoutTheOperatorsFileItEndsAfterTheAccessErrorBox) {
    auto body = [] {
        ui::testing::Driver driver;
        driver.start([] { shell::main_program(); });
        driver.run();
        std::fprintf(stderr, "frame shown: %d\n", driver.has_window("Halvorin") ? 1 : 0);
        answer_boxes(driver);
        std::fprintf(stderr, "still running\n");
        // Code 7 is reached only if the program outlives its boxes. The parent expects 0, so the
        // end has to come from the program itself.
        std::_Exit(7);
    };
    // The text is a regular expression searched for in the child's stderr, hence the escaped
    // brackets and bars; the .* parts allow other output between the two boxes, but keep their
    // order.
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0),
                "frame shown: 0\n.*\\[File Access Error\\|File \\(opid.tps\\) could not be "
                "opened.  Error: File Not Found.  Press OK to end this application\\].*"
                "\\[Halt\\|File Access Error\\]");
    EXPECT_TRUE(folder.has("dates.tps")); // opened first, and created
    EXPECT_FALSE(folder.has("opid.tps"));
    EXPECT_FALSE(folder.has("halvorin.ini"));
}

TEST_F(Program, ANormalEndWritesTheSettingsBookkeeping) {
    supply_operators_file();
    auto body = [&] {
        ui::testing::Driver driver;
        bool finished = false;
        // The flag turns true only when main_program returns, which tells an ordered end from a
        // process that was cut off.
        driver.start([&] {
            shell::main_program();
            finished = true;
        });
        driver.run();
        answer_boxes(driver);
        std::fprintf(stderr, "frame shown: %d\n", driver.has_window("Halvorin") ? 1 : 0);
        std::fprintf(stderr, "ini at start: %d\n", folder.has("halvorin.ini") ? 1 : 0);
        shell::AppSettings.put("Browsedates", "Maximize", "No"); // a window closing
        // The two lines read 0 and then 1: starting the program leaves no settings file, and the
        // first put writes one at once.
        std::fprintf(stderr, "ini after a write: %d\n", folder.has("halvorin.ini") ? 1 : 0);
        // Closing the frame is what lets main_program go on to its shut-down; the run after it
        // gives that thread the time to finish.
        driver.window("Halvorin").close();
        driver.run();
        std::fprintf(stderr, "finished: %d\n", finished ? 1 : 0);
        std::_Exit(finished ? 0 : 3);
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0),
                "frame shown: 1\nini at start: 0\nini after a write: 1\nfinished: 1");
    const std::string ini = read_file("halvorin.ini");
    EXPECT_NE(ini.find("[Browsedates]"), std::string::npos);
    EXPECT_NE(ini.find("[__Dont_Touch_Me__]"), std::string::npos) << ini;
    // The put alone does not write this line, as the fatal error case shows; it comes from the
    // shut-down, which lists the section used.
    EXPECT_NE(ini.find("Sectors=Browsedates"), std::string::npos) << ini;
}

TEST_F(Program, AFatalErrorShowsTwoBoxesAndSkipsTheShutDown) {
    supply_operators_file();
    auto body = [&] {
        ui::testing::Driver driver;
        driver.start([] { shell::main_program(); });
        driver.run();
        std::fprintf(stderr, "frame shown: %d\n", driver.has_window("Halvorin") ? 1 : 0);
        shell::AppSettings.put("Browsedates", "Maximize", "No");
        // The report is made on a second program thread while main_program still waits in its
        // frame. The two fill texts return in the first box as "Error: (Disk Full) creating
        // people.tps."
        driver.start([] {
            platform::classlib::ErrorFill fill;
            fill.file = "people.tps";
            fill.error_text = "Disk Full";
            shell::AppErrors.report(platform::classlib::MessageId::create_failed, fill);
        });
        driver.run();
        answer_boxes(driver);
        std::_Exit(7);
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0),
                "frame shown: 1\n.*\\[File Creation Error\\|Error: \\(Disk Full\\) creating "
                "people.tps.  Press OK to end this application\\].*\\[Halt\\|File Creation "
                "Error\\]");
    const std::string ini = read_file("halvorin.ini");
    // The section was on disk before the error, so it stays even though the shut-down is skipped.
    EXPECT_NE(ini.find("[Browsedates]"), std::string::npos);
    EXPECT_EQ(ini.find("Sectors"), std::string::npos) << ini;
}

} // namespace

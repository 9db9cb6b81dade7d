// A posting killed in the middle leaves the slots and setups files as they were. The child
// process posts a year of slots with a file size limit that kills it (SIGXFSZ) once the
// storage engine writes the slots file past the limit, that is while it commits: the file
// itself is then half written, and only its journal brings it back.

#include "booking/postsetup.h"
#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/ui/testing/driver.h"
#include "shell/globals.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/resource.h>

namespace {

using namespace halvorin;
using namespace halvorin::data;
using classlib_test::RecordingReporter;
using classlib_test::WorkFolder;
using platform::classlib::Level;
namespace ui = platform::ui;

class KilledPosting : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "fast"); // the child keeps this working folder
        ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "TESTPW", 1);
    }
    void TearDown() override { ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD"); }
    WorkFolder folder;
};

std::string bytes_of(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void with_files(const std::function<void()>& body) {
    RecordingReporter errors;
    errors.set_up();
    datafilesinit(errors);
    body();
    datafileskill();
    close_all_files();
}

TEST_F(KilledPosting, LeavesBothFilesAsBefore) {
    with_files([] {
        ASSERT_EQ(SetupsAccess->open(), Level::benign);
        Setups& s = setups_record();
        setups_layout().clear(&s);
        assign(s.post_this, "Y");
        assign(s.resourcename, "Room 1");
        s.fromdate = 81454;
        s.todate = 81454 + 364;
        s.dailystarttime = 2880001;
        s.dailyendtime = 6120001;
        s.timeinterval = 90001;
        ASSERT_EQ(SetupsAccess->add(), Level::benign);
        ASSERT_EQ(DatesAccess->open(), Level::benign); // created, empty
        SetupsAccess->close();
        DatesAccess->close();
    });

    const std::string before = bytes_of("dates.tps");
    auto body = [] {
        with_files([] {
            ui::testing::Driver driver;
            driver.start([] {
                SetupsRelations->open();
                DatesRelations->open();
                setups_file().get_at(1);
                ui::WindowDesc d;
                d.title = "Scheduler Setup File";
                d.controls = {ui::entry("@s20").use_(ui::Variable::text(shell::PostingStatus))};
                ui::Window w(d);
                w.open();
                booking::postsetup(w, false);
            });
            driver.run();
            // Past the journals (the pages the empty file had: 6 of 64 KiB), short of the
            // year's slots.
            const rlim_t limit = 1024 * 1024;
            struct rlimit rl {
                limit, limit
            };
            ::setrlimit(RLIMIT_FSIZE, &rl);
            driver.answer(ui::buttons::yes); // the posting runs here
        });
        std::_Exit(0);
    };
    EXPECT_EXIT(body(), ::testing::KilledBySignal(SIGXFSZ), "");
    // Killed inside the transaction: the journal that undoes it is still there.
    EXPECT_TRUE(folder.has("dates.tps-journal"));
    EXPECT_NE(bytes_of("dates.tps"), before) << "killed before the commit wrote the file";

    with_files([] {
        ASSERT_EQ(DatesAccess->open(), Level::benign);
        ASSERT_EQ(SetupsAccess->open(), Level::benign);
        EXPECT_EQ(dates_file().records(), 0);
        ASSERT_EQ(setups_file().records(), 1);
        ASSERT_TRUE(setups_file().get_at(1));
        EXPECT_TRUE(is_blank(setups_record().postedtodatefile));
        EXPECT_TRUE(is_blank(setups_record().recordnumber));
        DatesAccess->close();
        SetupsAccess->close();
    });
}

} // namespace

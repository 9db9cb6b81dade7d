// A posting killed in the middle leaves the slots and setups files as they were. The child
// process posts a year of slots with a file size limit that kills it (SIGXFSZ) once the
// storage engine writes the slots file past the limit, that is while it commits.

#include "booking/postsetup.h"
#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/ui/testing/driver.h"
#include "shell/globals.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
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
            const rlim_t limit = 256 * 1024; // past the journals, short of the year's slots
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

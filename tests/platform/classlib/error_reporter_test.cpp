/*
 * Checks how the error reporter turns a message id and a fill into text, shows it in boxes and
 * hands back a level. The tests on text and levels use a recording reporter, which keeps the boxes
 * in a list and takes its yes/no answers from one, so that even fatal messages return to the test.
 * The last two tests run the plain reporter under a UI driver, where the report waits on a box
 * until the test answers it. Each test calls set_up on its reporter before anything else is asked
 * of it.
 */
#include "platform/classlib/error_reporter.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/db/error.h"
#include "platform/runtime/runtime.h"
#include "platform/ui/testing/driver.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace {

using namespace platform::classlib;
using classlib_test::RecordingReporter;
using Box = BoxRequest;

TEST(ErrorReporter, FillsPlaceholdersFromTheFillAndTheLastFileError) {
    RecordingReporter r;
    r.set_up();
    // Sets the last file error, which the first case below depends on: its fill is empty, so both
    // "opid.tps" and "File Not Found" must come from here. The call has to precede fill_text.
    platform::db::detail::report({platform::db::ErrorCode::FileNotFound, "msg"}, "opid.tps");
    struct Case {
        MessageId id;
        ErrorFill fill;
        std::string text;
    };
    ErrorFill none;
    ErrorFill holiday;
    holiday.file = "Holiday";
    holiday.error_text = "Disk Full";
    ErrorFill key;
    key.message = "Dat:OpenDates";
    ErrorFill field;
    field.field = "DAT:DATE";
    field.message = "1 and 9";
    // The holiday fill wins over the recorded error: create_failed gives "Disk Full" and
    // "Holiday", not "File Not Found" and "opid.tps". key_invalid uses the same fill but takes
    // only the file name from it.
    const Case cases[] = {
        {MessageId::open_failed, none,
         "File (opid.tps) could not be opened.  Error: File Not Found."},
        {MessageId::create_failed, holiday, "Error: (Disk Full) creating Holiday."},
        {MessageId::duplicate_key, key,
         "Adding this record creates a duplicate entry for the key: Dat:OpenDates"},
        {MessageId::range_between, field, "The value of DAT:DATE must be between 1 and 9."},
        {MessageId::key_invalid, holiday, "Holiday key file is invalid. Key must be rebuilt."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.fill_text(c.id, c.fill), c.text);

    // Names stack up, and procedure() gives the latest one pushed; a pop brings the earlier one
    // back.
    r.push_procedure("Browsedates");
    r.push_procedure("Updateintdate");
    EXPECT_EQ(r.procedure(), "Updateintdate");
    r.pop_procedure();
    EXPECT_EQ(r.procedure(), "Browsedates");
    r.pop_procedure();
    r.pop_procedure(); // one too many does no harm
    EXPECT_EQ(r.procedure(), "");
}

TEST(ErrorReporter, EveryMessageOfTheTableHasItsLevelAndCaption) {
    // A sample across the table: the level decides the box.
    struct Case {
        MessageId id;
        MessageLevel level;
        std::string caption;
    };
    const Case cases[] = {
        {MessageId::key_invalid, MessageLevel::notice, "Invalid Key"},
        {MessageId::key_rebuild_failed, MessageLevel::fatal, "Key was not built"},
        {MessageId::open_failed, MessageLevel::fatal, "File Access Error"},
        {MessageId::read_only_fallback, MessageLevel::notice, "Access Denied"},
        {MessageId::used_before_open, MessageLevel::internal, "File Usage Error"},
        {MessageId::confirm_delete, MessageLevel::confirm, "Confirm Delete"},
        {MessageId::update_retry, MessageLevel::confirm, "Record Update Error"},
        {MessageId::changed_elsewhere, MessageLevel::notice, "Record Was Not Updated"},
        {MessageId::deleted_elsewhere, MessageLevel::notice, "Record Was Not Updated"},
        {MessageId::transaction_failed, MessageLevel::notice, "Transaction cancelled"},
        {MessageId::delete_failed, MessageLevel::notice, "Record was not deleted"},
        {MessageId::no_records, MessageLevel::notice, "No Records"},
    };
    ErrorReporter r;
    r.set_up();
    EXPECT_EQ(standard_messages().size(), 41u); // with the one for a record deleted elsewhere
    for (const Case& c : cases) {
        const MessageEntry* e = r.find(c.id);
        // Stops the test on a missing id, since the next lines dereference the entry.
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->level, c.level) << c.caption;
        EXPECT_EQ(e->caption, c.caption);
    }
}

TEST(ErrorReporter, LevelsShowTheirBoxesAndAnswer) {
    RecordingReporter r;
    r.set_up();
    EXPECT_EQ(r.report(MessageId::no_records), Level::notice);
    // Answers are used in order, one per confirm box: true (yes) gives benign, false (no) gives
    // cancel.
    r.answers = {true, false};
    EXPECT_EQ(r.report(MessageId::confirm_delete), Level::benign);
    EXPECT_EQ(r.report(MessageId::confirm_delete), Level::cancel);
    ErrorFill f;
    f.file = "opid.tps";
    f.error_text = "File Not Found";
    EXPECT_EQ(r.report(MessageId::open_failed, f), Level::fatal);
    EXPECT_EQ(r.report(MessageId::used_before_open, f), Level::internal);
    // One end for the fatal report and one for the internal one; the notice and the confirms add
    // none.
    EXPECT_EQ(r.ended, 2);

    // One notice box, two confirm boxes, then two each for the fatal and the internal report: 1 +
    // 2 + 2 + 2 = 7. The indexes below rely on this order, so a new report call above shifts them.
    ASSERT_EQ(r.boxes.size(), 7u);
    EXPECT_EQ(r.boxes[0].icon, Box::Icon::exclamation);
    EXPECT_EQ(r.boxes[0].buttons, Box::Buttons::ok);
    EXPECT_EQ(r.boxes[1].icon, Box::Icon::question);
    EXPECT_EQ(r.boxes[1].buttons, Box::Buttons::yes_no);
    // Fatal: the message with its addition, then "Halt" with the caption as its text.
    EXPECT_EQ(r.boxes[3].caption, "File Access Error");
    EXPECT_EQ(r.boxes[3].text, "File (opid.tps) could not be opened.  Error: File Not Found."
                               "  Press OK to end this application");
    EXPECT_EQ(r.boxes[3].icon, Box::Icon::exclamation);
    EXPECT_EQ(r.boxes[4].caption, "Halt");
    EXPECT_EQ(r.boxes[4].text, "File Access Error");
    EXPECT_EQ(r.boxes[4].icon, Box::Icon::stop);
    // Internal is handled as fatal.
    EXPECT_EQ(r.boxes[5].text, "Attempt to use file (opid.tps) before it was opened"
                               "  Press OK to end this application");
    EXPECT_EQ(r.boxes[6].caption, "Halt");
}

TEST(ErrorReporter, ProcedureNamesArePerThread) {
    ErrorReporter r;
    r.set_up();
    r.push_procedure("Main");
    // Both starting values differ from the expected "" and 1, so the checks fail if the started
    // thread never runs.
    std::string seen = "unset";
    std::size_t depth_there = 99;
    // The body writes to the test's locals by reference, so it must run before they are read;
    // run_ready sees to that. The name it pushes is left in place on purpose of the last two
    // checks: the outer depth must stay 1.
    platform::runtime::start([&] {
        seen = r.procedure();
        r.push_procedure("Browsedates");
        depth_there = r.procedure_depth();
    });
    platform::runtime::run_ready();
    EXPECT_EQ(seen, "");
    EXPECT_EQ(depth_there, 1u);
    EXPECT_EQ(r.procedure(), "Main");
    EXPECT_EQ(r.procedure_depth(), 1u);
}

// The real boxes, as the operator sees them.
TEST(ErrorReporterBoxes, ConfirmAsksYesNoWithYesAsDefault) {
    platform::ui::testing::Driver driver;
    ErrorReporter r;
    r.set_up();
    // Starts at a level other than the expected cancel, so the final check also proves that report
    // came back.
    Level answer = Level::fatal;
    // report does not return while its box is open, so answer is set only after the driver replies
    // below.
    driver.start([&] { answer = r.report(MessageId::confirm_delete); });
    driver.run();
    auto box = driver.box();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->caption, "Confirm Delete");
    EXPECT_EQ(box->text, "Are you sure you want to delete the highlighted record?");
    EXPECT_EQ(box->icon, platform::ui::Icon::question);
    EXPECT_EQ(box->buttons, platform::ui::buttons::yes | platform::ui::buttons::no);
    EXPECT_EQ(box->default_button, platform::ui::buttons::yes);
    driver.answer(platform::ui::buttons::no);
    EXPECT_EQ(answer, Level::cancel);
}

TEST(ErrorReporterBoxesDeathTest, FatalShowsTwoBoxesThenEndsWithCodeZero) {
    // In this style the child process runs the test binary afresh up to the death test, instead of
    // going on from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto body = [] {
        platform::ui::testing::Driver driver;
        ErrorReporter r;
        r.set_up();
        driver.start([&] {
            ErrorFill f;
            f.file = "opid.tps";
            f.error_text = "File Not Found";
            r.report(MessageId::open_failed, f);
            std::fprintf(stderr, "returned\n");
        });
        driver.run();
        // Each box is printed before it is answered, because the OK on the second one ends the
        // process and nothing after it would run. The loop also stops early if no box is open.
        for (int i = 0; i < 2 && driver.box(); ++i) {
            std::fprintf(stderr, "[%s|%s]\n", driver.box()->caption.c_str(),
                         driver.box()->text.c_str());
            driver.answer(platform::ui::buttons::ok);
        }
        std::fprintf(stderr, "still running\n");
        // Reached only if the halt did not end the process. The code 7 differs from the expected
        // 0, so the test then fails even though both boxes were printed.
        std::_Exit(7);
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0),
                "\\[File Access Error\\|File \\(opid.tps\\) could not be opened.  Error: File Not "
                "Found.  Press OK to end this application\\].*\\[Halt\\|File Access Error\\]");
}

} // namespace

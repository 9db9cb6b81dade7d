/*
 * Exercises the layer that opens, reads and writes a table file and turns its failures into
 * message levels and boxes. The fixture wires one file and one recording reporter to the access
 * object, and a test then looks at the returned level, the boxes and the record buffer. Opens, and
 * the record buffer itself, belong to the calling thread, so some tests start a second runtime
 * thread to see what it finds. Others damage the file through SQLite or lock it from a forked
 * process to reach the recovery paths.
 */
#include "platform/classlib/file_access.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/db/file.h"
#include "platform/expr/binding.h"
#include "platform/runtime/runtime.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace platform::classlib;
namespace db = platform::db;
using classlib_test::RecordingReporter;
using classlib_test::WorkFolder;

// Fixed-width fields without a terminating zero; short text is padded with blanks, so read and
// write them through the layout and not as C strings.
struct Item {
    char code[10];
    char name[20];
    std::int32_t when;
    char note[50];
};

const db::Layout& item_layout() {
    // Static because the file definition keeps only a pointer to the layout, which must stay valid
    // as long as the file is used.
    static const db::Layout layout = db::make_layout<Item>(
        "ITM",
        {db::string_field("ITM:CODE", &Item::code), db::string_field("ITM:NAME", &Item::name),
         db::date_field("ITM:WHEN", &Item::when), db::memo_field("ITM:NOTE", &Item::note)});
    return layout;
}

db::FileDefinition item_definition() {
    db::FileDefinition d;
    d.disk_name = "items.tps";
    d.layout = &item_layout();
    // The code key refuses duplicates and ignores case, so "a1" collides with "A1". The last
    // string is the name the duplicate message shows.
    d.keys = {{"ITM:CODEKEY", {"ITM:CODE"}, true, "Itm:CodeKey"},
              {"ITM:NAMEKEY", {"ITM:NAME"}, false, "Itm:NameKey"}};
    return d;
}

void fill(db::File& f, std::string_view code, std::string_view name) {
    // Clearing first keeps the date and note of an earlier record from slipping into the next one;
    // only code and name are set here.
    f.clear_record();
    Item& it = f.record_as<Item>();
    item_layout().set_text(0, &it, code);
    item_layout().set_text(1, &it, name);
}

class FileAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        errors.set_up();
        access.set_up(file, errors);
    }
    // Closes the file while the work folder still exists.
    void TearDown() override { file.close_all(); }

    // Declared first, so it is created before the file and removed after it; the relative name
    // items.tps is looked up in this folder.
    WorkFolder folder;
    RecordingReporter errors;
    db::File file{item_definition()};
    FileAccess access;
};

TEST_F(FileAccessTest, OpensLazilyAndCountsOpensPerThread) {
    ASSERT_EQ(access.use(), Level::benign);
    EXPECT_FALSE(folder.has("items.tps")); // registered, not yet opened
    EXPECT_FALSE(access.is_open());
    fill(file, "A1", "first");
    EXPECT_EQ(access.add(), Level::benign); // first use: created and opened
    EXPECT_TRUE(folder.has("items.tps"));
    EXPECT_TRUE(access.is_open());

    ASSERT_EQ(access.open(), Level::benign);
    // The lazy use() counts as one open and this open() as the second, so two closes are needed.
    EXPECT_EQ(access.open_count(), 2);
    access.close();
    EXPECT_TRUE(access.is_open());
    access.close();
    EXPECT_FALSE(access.is_open());
    EXPECT_EQ(access.open_count(), 0);
    access.close(); // one close too many is harmless
    EXPECT_EQ(access.open_count(), 0);

    // Another thread has registered nothing: using the file there is a program fault.
    ASSERT_EQ(access.open(), Level::benign);
    int count_there = -1;
    // Starts as benign so that the internal level can only come from the other thread's call.
    Level used = Level::benign;
    platform::runtime::start([&] {
        // Opens are counted per thread, so this one sees 0 although the starting thread has the
        // file open.
        count_there = access.open_count();
        used = access.attempt_get(0);
    });
    platform::runtime::run_ready();
    EXPECT_EQ(count_there, 0);
    EXPECT_EQ(used, Level::internal);
    ASSERT_EQ(errors.captions(), (std::vector<std::string>{"File Usage Error", "Halt"}));
    EXPECT_EQ(errors.boxes[0].text,
              "Attempt to use file (items.tps) before it was opened  Press OK to end this "
              "application");
    EXPECT_TRUE(access.is_open()); // still open for this thread
}

TEST_F(FileAccessTest, AMissingFileThatMayNotBeCreatedIsFatal) {
    access.set_create(false);
    EXPECT_EQ(access.open(), Level::fatal);
    EXPECT_FALSE(folder.has("items.tps"));
    // A failed open is not counted, so the caller owes no close.
    EXPECT_EQ(access.open_count(), 0);
    ASSERT_EQ(errors.captions(), (std::vector<std::string>{"File Access Error", "Halt"}));
    EXPECT_EQ(errors.boxes[0].text, "File (items.tps) could not be opened.  Error: File Not "
                                    "Found.  Press OK to end this application");
    EXPECT_EQ(errors.ended, 1);
}

TEST(FileAccessCreate, AFileThatCannotBeCreatedIsFatal) {
    WorkFolder folder;
    RecordingReporter errors;
    db::FileDefinition def = item_definition();
    // The parent folder is missing, so creating the file fails; with a plain name the missing file
    // would just be created.
    def.disk_name = "no-such-folder/items.tps";
    db::File file(def);
    FileAccess access;
    access.set_up(file, errors);
    EXPECT_EQ(access.open(), Level::fatal);
    ASSERT_EQ(errors.captions(), (std::vector<std::string>{"File Creation Error", "Halt"}));
    // The text in the parentheses depends on the underlying error, so only the wording around it
    // is compared. Finding the prefix with rfind at position 0 is a starts-with test.
    EXPECT_EQ(errors.boxes[0].text.rfind("Error: (", 0), 0u);
    EXPECT_NE(errors.boxes[0].text.find(") creating no-such-folder/items.tps.  Press OK"),
              std::string::npos)
        << errors.boxes[0].text;
}

TEST_F(FileAccessTest, InvalidKeysAreRebuiltAfterANotice) {
    ASSERT_EQ(access.open(), Level::benign);
    fill(file, "A1", "first");
    ASSERT_EQ(access.add(), Level::benign);
    // Closed before the file is changed behind the access object's back; the next open has to
    // inspect it afresh.
    access.close();
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open("items.tps", &raw), SQLITE_OK);
        char* names = nullptr;
        std::vector<std::string> indexes;
        // Collects the names of the indexes, which hold the keys of the file; returning 0 tells
        // SQLite to go on with the next row.
        sqlite3_exec(
            raw, "SELECT name FROM sqlite_master WHERE type = 'index'",
            [](void* out, int, char** v, char**) {
                static_cast<std::vector<std::string>*>(out)->push_back(v[0]);
                return 0;
            },
            &indexes, &names);
        ASSERT_FALSE(indexes.empty());
        // Quoted because an index name may hold characters that SQL would not accept in a bare
        // name.
        const std::string drop = "DROP INDEX \"" + indexes.front() + "\"";
        ASSERT_EQ(sqlite3_exec(raw, drop.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }
    // The missing index is noticed and rebuilt during the open, so the caller gets benign and the
    // operator only a notice.
    ASSERT_EQ(access.open(), Level::benign);
    ASSERT_EQ(errors.captions(), std::vector<std::string>{"Invalid Key"});
    EXPECT_EQ(errors.boxes[0].text, "items.tps key file is invalid. Key must be rebuilt.");
    // The name is left blank, so "first" can only come from the file, found through the rebuilt
    // key.
    fill(file, "a1", "");
    EXPECT_EQ(access.attempt_get(0), Level::benign);
    EXPECT_EQ(item_layout().text(1, file.record()), "first");
}

TEST_F(FileAccessTest, RefusedWriteAccessFallsBackToReadOnlyWithANotice) {
    ASSERT_EQ(access.open(), Level::benign);
    access.close();
    // Another process has the file open and lets nobody else write.
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    pid_t pid = ::fork();
    // The child keeps the file open until a byte arrives, then leaves with _exit, which skips the
    // parent's cleanup and exit handlers that fork copied along.
    if (pid == 0) {
        db::File other(item_definition());
        char c = other.open(db::OpenMode::deny_write()) ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(done[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    // Blocks until the child has tried its open, so the lock is in place before the parent goes
    // on.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    access.set_lock_recovery(1);
    // Kept in a variable and checked later, so that the child is released and reaped first
    // whatever the result.
    const Level opened = access.open();
    (void)!::write(done[1], "x", 1);
    int status = 0;
    ::waitpid(pid, &status, 0);

    EXPECT_EQ(opened, Level::benign);
    ASSERT_EQ(errors.captions(), std::vector<std::string>{"Access Denied"});
    EXPECT_EQ(errors.boxes[0].text, "Could not get write access to items.tps so trying read-only.");
    // The level alone does not tell a read-only open from a full one: both are benign, and the
    // difference is asked of the file.
    EXPECT_TRUE(file.opened_read_only());
    EXPECT_EQ(file.lock_recovery(), std::chrono::seconds(1)); // sent before the second try
}

TEST_F(FileAccessTest, GetsAndWritesReportTheirFailures) {
    ASSERT_EQ(access.open(), Level::benign);
    fill(file, "A1", "first");
    ASSERT_EQ(access.add(), Level::benign);

    // attempt_get: found 0, not found 5 with the buffer left as it was; nothing shown.
    fill(file, "zz", "kept");
    EXPECT_EQ(access.attempt_get(0), Level::notice);
    EXPECT_EQ(item_layout().text(1, file.record()), "kept");
    fill(file, "a1", "");
    EXPECT_EQ(access.attempt_get(0), Level::benign);
    EXPECT_TRUE(errors.boxes.empty());

    // Differs from the stored code only in case and still counts as a duplicate.
    fill(file, "a1", "again");
    EXPECT_EQ(access.add(), Level::notice);
    ASSERT_EQ(errors.captions(), std::vector<std::string>{"Duplicate Key Error"});
    EXPECT_EQ(errors.boxes[0].text,
              "Adding this record creates a duplicate entry for the key: Itm:CodeKey");

    // A record changed by another thread since this one read it is not overwritten.
    fill(file, "A1", "");
    // This read sets the state that the later put compares with; the record must be unchanged
    // since then for the write to go through.
    ASSERT_EQ(access.attempt_get(0), Level::benign);
    platform::runtime::start([&] {
        // The other thread needs its own open, and it reads into its own buffer, so this thread's
        // copy stays as it was read.
        access.open();
        fill(file, "A1", "");
        access.attempt_get(0);
        item_layout().set_text(1, file.record(), "theirs");
        access.put();
        access.close();
    });
    platform::runtime::run_ready();
    item_layout().set_text(1, file.record(), "mine");
    // The file now holds "theirs", so writing "mine" is refused with a notice instead of undoing
    // the other change.
    EXPECT_EQ(access.put(), Level::notice);
    EXPECT_EQ(errors.captions().back(), "Record Was Not Updated");
    EXPECT_EQ(errors.boxes.back().text, "This record was changed by another station.");
}

TEST_F(FileAccessTest, BindsTheRecordFieldsOfTheCallingThreadsBuffer) {
    ASSERT_EQ(access.open(), Level::benign);
    fill(file, "A1", "first");
    platform::expr::NameTable names;
    access.bind_record(names);
    // Names resolve without regard to case; the table holds ITM:CODE.
    auto code = names.resolve("itm:code");
    ASSERT_TRUE(code);
    EXPECT_EQ(names.value(code->id).raw_text(), "A1        "); // blank padded to the width
    EXPECT_FALSE(names.resolve("ITM:NOTE"));                   // memos are bound by overrides
    std::string there = "unset";
    // The id was resolved in the first thread, but the value is fetched at the time of the call
    // from the buffer of the thread that asks. This one has read nothing, so it sees ten blanks,
    // the width of the field.
    platform::runtime::start([&] { there = names.value(code->id).raw_text(); });
    platform::runtime::run_ready();
    EXPECT_EQ(there, std::string(10, ' '));
}

} // namespace

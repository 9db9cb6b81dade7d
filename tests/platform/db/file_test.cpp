/*
 * Runs the record file layer against real files in a temporary folder and checks both the returned
 * status and the thread's last error. Most tests follow one pattern: fill the file's record
 * buffer, call a statement that works from that buffer, then read back by key, by position or with
 * a scan. Records have a physical position, counted from 1 in the order of adding, and the keys
 * give other orders over the same records. Some tests start runtime threads and let them run with
 * run_ready, to see what buffers, errors and pending work the threads share. The last test drives
 * the same interface over a comma-separated text file, which has no keys.
 */
#include "platform/runtime/runtime.h"
#include "support.h"
#include "support/damage.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

using namespace platform::db;
using dbtest::Slot;

// Gives each test a fresh file that is already created and open, with the three keys of the slot
// definition.
class DbFile : public ::testing::Test {
protected:
    void SetUp() override {
        path = tmp.file("dates.tps");
        file = std::make_unique<File>(dbtest::slot_definition(path));
        // A fatal failure in SetUp makes the framework skip the test body, so the tests can count
        // on an open file.
        ASSERT_TRUE(file->create());
        ASSERT_TRUE(file->open());
    }
    // Asks for the buffer at each call, because a file without shared_buffer has one buffer per
    // thread.
    Slot& rec() { return file->record_as<Slot>(); }
    // Fills the buffer and stores it as a new record. A failed ASSERT here leaves just this
    // helper, and the calling test goes on.
    void add(std::string_view res, std::string_view date, std::int32_t time,
             std::string_view last = "", std::string_view first = "") {
        dbtest::fill(*file, res, date, time, last, first);
        ASSERT_TRUE(file->add()) << last_error().text();
    }
    // Resource names in an order, read with next from the start.
    std::vector<std::string> walk(int order, bool backward = false) {
        std::vector<std::string> out;
        // After set, the first next reads the first record of the order and the first previous
        // reads the last, so one call serves both directions.
        EXPECT_TRUE(file->set(order));
        while (backward ? file->previous() : file->next())
            out.push_back(TEXT(rec().resource));
        // The loop stops at any failed read. This makes sure that it was the plain end of the file
        // and not some other error.
        EXPECT_EQ(last_error().code, ErrorCode::RecordNotAvailable);
        return out;
    }
    // Takes the names from the record that scan hands to the callback, not from the file's own
    // buffer.
    std::vector<std::string> scan_names(const ScanSpec& reading) {
        std::vector<std::string> out;
        file->scan(reading, [&](const void* r, std::int64_t) {
            out.push_back(TEXT(static_cast<const Slot*>(r)->resource));
            return true;
        });
        return out;
    }
    // Reads the stored data through a separate read-only connection, to see what lies on disk
    // without the File class between. It returns an empty string when the statement does not
    // compile or gives no row.
    std::string raw_sql_text(const std::string& sql) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
        std::string out;
        if (s && sqlite3_step(s) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        // Finalizing a null statement does nothing, and closing is needed even when the open
        // failed, so both run on each path.
        sqlite3_finalize(s);
        sqlite3_close(db);
        return out;
    }

    // Members are destroyed in reverse order, so the file is closed before the folder that holds
    // it goes away. Keep tmp declared before file.
    dbtest::TempFolder tmp;
    std::string path;
    std::unique_ptr<File> file;
};

TEST_F(DbFile, KeysIgnoreCaseAndTrailingBlanks) {
    add("b", "72687", 1, "SMITH", "Ann");
    add("ABD", "72687", 2, "jones");
    add("abc", "72687", 3, "Brown");
    EXPECT_EQ(walk(dbtest::Resources), (std::vector<std::string>{"abc", "ABD", "b"}));
    EXPECT_EQ(walk(dbtest::Resources, true), (std::vector<std::string>{"b", "ABD", "abc"}));
    EXPECT_EQ(walk(dbtest::People), (std::vector<std::string>{"abc", "ABD", "b"}));
    // Physical order is the order of adding and takes no notice of any key.
    EXPECT_EQ(walk(physical_order), (std::vector<std::string>{"b", "ABD", "abc"}));

    // The lookup differs from the stored SMITH and Ann in case alone. The resource is left blank,
    // and the record that is found fills it in.
    dbtest::fill(*file, "", "", 0, "smith", "ANN");
    std::memcpy(rec().date, "72687", 5);
    ASSERT_TRUE(file->get(dbtest::People));
    EXPECT_EQ(TEXT(rec().lastname), "SMITH");
    EXPECT_EQ(TEXT(rec().resource), "b");
    EXPECT_EQ(file->position(), 1);

    // Stored without the trailing blanks.
    EXPECT_EQ(raw_sql_text("SELECT '[' || LASTNAME || ']' FROM DAT WHERE _pos = 1"), "[SMITH]");
}

// A caller can keep what was typed into the buffer when a lookup fails, as the comparison covers
// each byte of the record.
TEST_F(DbFile, GetThatFindsNothingLeavesTheBuffer) {
    add("r", "72687", 1, "Smith");
    dbtest::fill(*file, "", "", 0, "Nobody");
    Slot before = rec();
    Status s = file->get(dbtest::People);
    EXPECT_EQ(s.code, ErrorCode::RecordNotFound);
    EXPECT_EQ(std::memcmp(&before, &rec(), sizeof(Slot)), 0);
    EXPECT_EQ(last_error().text(), "Record Not Found");
    EXPECT_EQ(last_error().file, "dates.tps");
    file->eof(); // a test, not a statement
    // The error of the failed get is still there, since eof does not count as a statement that
    // resets it.
    EXPECT_EQ(last_error().code, ErrorCode::RecordNotFound);
    EXPECT_EQ(file->get_at(99).code, ErrorCode::RecordNotFound);
    EXPECT_EQ(std::memcmp(&before, &rec(), sizeof(Slot)), 0);
    // The next statement clears the error.
    EXPECT_TRUE(file->get_at(1));
    EXPECT_EQ(last_error().code, ErrorCode::None);
}

// A key leaves out a record when all of its own fields are blank. The record r2 has no name or
// date but has a time and a resource, so it is missing from People and present in OpenDates.
TEST_F(DbFile, OptionalKeysLeaveOutBlankRecords) {
    add("r1", "72687", 1, "Smith");
    add("r2", "", 2); // blank name and date: not in DAT:PEOPLE
    for (int i = 0; i < 2; ++i) {
        // Blank in every key, twice: the unique key does not hold blank records.
        file->clear_record();
        ASSERT_TRUE(file->add()) << last_error().text();
    }
    EXPECT_EQ(walk(dbtest::People), (std::vector<std::string>{"r1"}));
    EXPECT_EQ(walk(dbtest::OpenDates).size(), 2u);
    ScanSpec all_people;
    all_people.order = dbtest::People;
    EXPECT_EQ(file->count(all_people), 1);
    // All four records are stored, though People holds one and OpenDates two.
    EXPECT_EQ(file->records(), 4);
    // Two blank records are in the file, yet a lookup with blank values finds neither, because the
    // key does not hold them.
    file->clear_record();
    EXPECT_EQ(file->get(dbtest::OpenDates).code, ErrorCode::RecordNotFound);
}

TEST_F(DbFile, UniqueKeyRefusesDuplicatesOnAddAndPut) {
    add("Room", "72687", 2880001);
    add("Hall", "72687", 2880001);
    dbtest::fill(*file, "ROOM", "72687", 2880001); // differs only in case
    Status s = file->add();
    EXPECT_EQ(s.code, ErrorCode::DuplicateKey);
    // The message names the key that refused, while text() gives the general wording of the error.
    EXPECT_EQ(s.message, "Dat:OpenDates");
    EXPECT_EQ(last_error().message, "Dat:OpenDates");
    EXPECT_EQ(last_error().text(), "Creates Duplicate Key");
    EXPECT_EQ(file->records(), 2);

    ASSERT_TRUE(file->get_at(2));
    // Turns Hall into a second Room with the same date and time, which the unique key takes as
    // equal whatever the case.
    SET_TEXT(rec().resource, "room");
    EXPECT_EQ(file->put().code, ErrorCode::DuplicateKey);
    // Read again from the file: the refused put changed the buffer's copy but not the stored
    // record.
    ASSERT_TRUE(file->get_at(2));
    EXPECT_EQ(TEXT(rec().resource), "Hall");
}

// Unlike add, append does not check the unique key. The check comes with the build, and a
// duplicate there undoes the whole pending append.
TEST_F(DbFile, AppendFindsDuplicatesOnlyAtTheBuildAndRollsBack) {
    // Stored with add before any append, so it is not part of what the rollback removes.
    add("Keep", "72680", 1);
    for (int i = 0; i < 3; ++i) {
        dbtest::fill(*file, "Dup", "72687", 2880001);
        ASSERT_TRUE(file->append()) << last_error().text();
    }
    EXPECT_EQ(file->records(), 4); // seen inside the pending append
    Status s = file->build_key(dbtest::OpenDates);
    EXPECT_EQ(s.code, ErrorCode::DuplicateKey);
    EXPECT_EQ(s.message, "Dat:OpenDates");
    // Four records become one: even the first Dup goes, although it clashed with nothing when it
    // was appended.
    EXPECT_EQ(file->records(), 1);

    // The keys are whole: the file reopens without a key complaint and they work.
    ASSERT_TRUE(file->close());
    ASSERT_TRUE(file->open()) << last_error().text();
    // Found through the key in another case, which shows that the key still holds the record from
    // before the rollback.
    dbtest::fill(*file, "keep", "72680", 1);
    EXPECT_TRUE(file->get(dbtest::OpenDates));

    for (int i = 0; i < 3; ++i) {
        // The names run R3, R2, R1 while the times run 1, 2, 3, so the key by resource and the
        // order of appending differ.
        dbtest::fill(*file, "R" + std::to_string(3 - i), "72690", 1 + i, "Name");
        ASSERT_TRUE(file->append());
    }
    ASSERT_TRUE(file->close()); // the build runs with the file closed
    EXPECT_TRUE(file->build_keys()) << last_error().text();
    ASSERT_TRUE(file->open()) << last_error().text();
    EXPECT_EQ(walk(dbtest::Resources), (std::vector<std::string>{"Keep", "R1", "R2", "R3"}));
    // Keep has a blank name and sorts first. The other three share a name and a date and come in
    // the order they were appended.
    EXPECT_EQ(walk(dbtest::People), (std::vector<std::string>{"Keep", "R3", "R2", "R1"}));
}

// Closing ends the pending append, finds the duplicate and drops both records. The first build
// afterwards reports the loss once more, and the second has nothing left to tell.
TEST_F(DbFile, AppendResolvedAtTheLastCloseReportsAtTheBuild) {
    for (int i = 0; i < 2; ++i) {
        dbtest::fill(*file, "Dup", "72687", 1);
        ASSERT_TRUE(file->append());
    }
    EXPECT_EQ(file->close().code, ErrorCode::DuplicateKey);
    EXPECT_EQ(file->build_key(dbtest::People).code, ErrorCode::DuplicateKey);
    EXPECT_TRUE(file->build_key(dbtest::People));
    ASSERT_TRUE(file->open());
    EXPECT_EQ(file->records(), 0);
}

// A thread that ends, or a program that closes everything, with a duplicate in a pending
// append has no close to answer it: the next build still tells that the append was lost.
TEST_F(DbFile, AppendEndedWithoutACloseReportsAtTheBuild) {
    // Closed on this thread first, so the new thread's open is the one that the append depends on.
    ASSERT_TRUE(file->close());
    bool appended = false;
    // An ASSERT inside the lambda returns from the lambda alone, which is why the flag is set last
    // and checked outside.
    platform::runtime::start([&] {
        ASSERT_TRUE(file->open());
        for (int i = 0; i < 2; ++i) {
            dbtest::fill(*file, "Dup", "72687", 1);
            ASSERT_TRUE(file->append());
        }
        appended = true; // the thread ends with the file open
    });
    platform::runtime::run_ready();
    ASSERT_TRUE(appended);
    // The loss is reported once: the first build tells of it and the next one succeeds.
    EXPECT_EQ(file->build_keys().code, ErrorCode::DuplicateKey);
    EXPECT_TRUE(file->build_keys());

    ASSERT_TRUE(file->open());
    for (int i = 0; i < 2; ++i) {
        dbtest::fill(*file, "Dup", "72687", 1);
        ASSERT_TRUE(file->append());
    }
    // The same loss by the other way: everything is closed with the append still pending, and this
    // call returns no status that is looked at.
    close_all_files();
    EXPECT_EQ(file->build_keys().code, ErrorCode::DuplicateKey);
    ASSERT_TRUE(file->open()) << last_error().text();
    EXPECT_EQ(file->records(), 0);
}

TEST_F(DbFile, BuildThatMeetsADuplicateLeavesKeysAndRecordsAsBefore) {
    // A file made while the key still allowed duplicates.
    FileDefinition loose = dbtest::slot_definition(path);
    // This definition differs from the strict one in a single flag, so the two describe the same
    // records but not the same key.
    loose.keys[dbtest::OpenDates].unique = false;
    // Lets go of the fixture's file before it is removed from the disk and made anew under the
    // same path.
    file.reset();
    std::filesystem::remove(path);
    {
        // The block ends this object, and with it its hold on the file, before the strict
        // definition opens the same path.
        File old(loose);
        ASSERT_TRUE(old.create());
        ASSERT_TRUE(old.open());
        for (int i = 0; i < 2; ++i) {
            dbtest::fill(old, "Same", "72687", 1);
            ASSERT_TRUE(old.add());
        }
    }
    File strict(dbtest::slot_definition(path));
    // The stored key is not unique and the definition wants it so, which open reports as a key to
    // be rebuilt.
    EXPECT_EQ(strict.open().code, ErrorCode::InvalidKeyFile);
    EXPECT_EQ(strict.build_keys().code, ErrorCode::DuplicateKey);
    // Still the same refusal as before the build, so the failed build did not leave a key that
    // passes for a unique one.
    EXPECT_EQ(strict.open().code, ErrorCode::InvalidKeyFile);

    File old(loose);
    ASSERT_TRUE(old.open()) << last_error().text(); // its keys are intact
    EXPECT_EQ(old.records(), 2);
}

// Open does not add a key by itself. It refuses until build_keys has been called, and then the
// same object opens with its records kept.
TEST_F(DbFile, AKeyMissingFromTheFileIsBuiltAndTheOpenRepeated) {
    add("Room", "72687", 1, "Smith");
    // The file is closed before a second object with a longer list of keys opens it.
    file.reset();
    FileDefinition more = dbtest::slot_definition(path);
    // The slot definition has keys 0 to 2, so the new one gets number 3, the number that
    // key_fields is asked for below.
    more.keys.push_back({"DAT:FIRST", {"DAT:FIRSTNAME"}, false, "first"});
    File f(more);
    EXPECT_EQ(f.open().code, ErrorCode::InvalidKeyFile);
    EXPECT_EQ(last_error().text(), "Invalid Key File");
    ASSERT_TRUE(f.build_keys());
    ASSERT_TRUE(f.open()) << last_error().text();
    EXPECT_EQ(f.key_fields(3), std::vector<int>{f.layout().find("DAT:FIRSTNAME")});
    EXPECT_EQ(f.records(), 1);
}

// Each refusal has its own code, so a caller can tell a file to be created from one to be rebuilt
// or one that is no data file.
TEST_F(DbFile, OpenRefusals) {
    File missing(dbtest::slot_definition(tmp.file("none.tps")));
    EXPECT_EQ(missing.open().code, ErrorCode::FileNotFound);
    EXPECT_EQ(last_error().text(), "File Not Found");
    EXPECT_EQ(missing.next().code, ErrorCode::FileNotOpen);
    EXPECT_EQ(missing.build_keys().code, ErrorCode::FileNotFound);
    // Refused because this thread has it open already. The file stays open and usable after the
    // refusal.
    EXPECT_EQ(file->open().code, ErrorCode::FileAlreadyOpen);
    EXPECT_TRUE(file->is_open());

    struct Other {
        char name[10];
    };
    // The definition keeps a pointer to the layout, so the layout is declared before the File that
    // uses it and outlives it.
    Layout other = make_layout<Other>("DAT", {string_field("DAT:NAME", &Other::name)});
    FileDefinition def;
    def.disk_name = path;
    def.layout = &other;
    File wrong(def);
    EXPECT_EQ(wrong.open().code, ErrorCode::InvalidRecordDeclaration);

    // The stream is a temporary, so the text is written and the file closed before the next line
    // opens it.
    std::ofstream(tmp.file("junk.tps")) << "this is not a data file, not at all, no";
    File junk(dbtest::slot_definition(tmp.file("junk.tps")));
    EXPECT_EQ(junk.open().code, ErrorCode::UnreadableFile);
}

// Damage shows when a read reaches it, not when the file is opened. The records before it can
// still be read.
TEST_F(DbFile, ADamagedFileSaysSoAndAScanKeepsWhatLiesBeforeTheDamage) {
    constexpr int total = 3000;
    // One transaction takes all the adds, so the 3000 records are committed together and not one
    // by one.
    Transaction tx;
    ASSERT_TRUE(tx.begin({file.get()}));
    for (int i = 0; i < total; ++i) {
        dbtest::fill(*file, "Room " + std::to_string(i % 7), std::to_string(70000 + i), i + 1,
                     "Name " + std::to_string(i));
        // A full memo makes each record larger, so the data spread over more pages and records
        // remain before and after the zeroed ones.
        std::memset(rec().memo, 'm', sizeof rec().memo);
        ASSERT_TRUE(file->add()) << last_error().text();
    }
    ASSERT_TRUE(tx.commit());
    // The pages are changed with the file closed, so the next open reads them from the disk again.
    ASSERT_TRUE(file->close());
    ASSERT_TRUE(halvorin::test::zero_middle_pages(path, 3));
    ASSERT_TRUE(file->open()) << last_error().text(); // its first pages are sound

    std::size_t visited = 0;
    // The count that scan returns looks the same for an early stop as for a normal end. A caller
    // has to look at last_error to tell them apart.
    const std::size_t scanned = file->scan({}, [&](const void*, std::int64_t) {
        ++visited;
        return true;
    });
    EXPECT_EQ(last_error().code, ErrorCode::DamagedFile);
    EXPECT_EQ(last_error().text(), "Data File Is Damaged");
    EXPECT_EQ(last_error().file, "dates.tps");
    EXPECT_GT(visited, 0u);
    // Together with the line above, this proves that the scan gave some records and stopped before
    // the last one.
    EXPECT_LT(visited, std::size_t{total});
    EXPECT_EQ(scanned, visited);

    EXPECT_EQ(file->build_keys().code, ErrorCode::DamagedFile);
    file->set(physical_order);
    Status s;
    // A Status counts as true when the statement succeeded, so the loop ends at the first failure
    // and keeps its code. A sound file would end with RecordNotAvailable.
    while ((s = file->next()))
        ;
    EXPECT_EQ(s.code, ErrorCode::DamagedFile);
}

// The mode does not depend on the umask. With 022 a plain 0660 would come out as 0640, and with 0
// nothing would be taken from the others' rights, yet each case expects 0660.
TEST(DbFileModes, NewFilesAreForTheOwnerAndTheGroupOnly) {
    dbtest::TempFolder tmp;
    struct Case {
        const char* name;
        Driver driver;
        mode_t umask;
    };
    const Case cases[] = {
        {"dates.tps", Driver::Indexed, 022},
        {"people.tps", Driver::Indexed, 0},
        {"appts.csv", Driver::CommaSeparated, 022},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The umask belongs to the whole process, so the old one is kept and put back right after
        // the file is made.
        const mode_t before = ::umask(c.umask);
        FileDefinition def = dbtest::slot_definition(tmp.file(c.name));
        def.driver = c.driver;
        // The comma-separated driver has no keys, so the definition's keys are taken out for it.
        if (c.driver == Driver::CommaSeparated)
            def.keys.clear();
        File f(def);
        // EXPECT and not ASSERT: a failure must not leave the function before the umask is put
        // back.
        EXPECT_TRUE(f.create()) << last_error().text();
        ::umask(before);
        struct stat st {};
        ASSERT_EQ(::stat(tmp.file(c.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0660u);
    }
    // A file that is there keeps the mode its owner gave it.
    ASSERT_EQ(::chmod(tmp.file("appts.csv").c_str(), 0600), 0);
    FileDefinition def = dbtest::slot_definition(tmp.file("appts.csv"));
    def.driver = Driver::CommaSeparated;
    def.keys.clear();
    File again(def);
    // Creating over an existing file empties it but does not set the mode again, so 0600 stays.
    EXPECT_TRUE(again.create());
    struct stat st {};
    ASSERT_EQ(::stat(tmp.file("appts.csv").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DbFile, CloseAllFilesEndsPendingWork) {
    dbtest::fill(*file, "Appended", "72687", 1);
    ASSERT_TRUE(file->append());
    // There is no duplicate here, so the pending append is completed and kept, unlike the one in
    // the test above that closes everything.
    close_all_files();
    EXPECT_FALSE(file->is_open());
    ASSERT_TRUE(file->open()) << last_error().text(); // keys built, append committed
    EXPECT_EQ(file->records(), 1);
}

// A name without an extension gets .TPS. path() gives the full name before the file exists, and
// create uses the same one.
TEST_F(DbFile, DefaultExtension) {
    FileDefinition def = dbtest::slot_definition(tmp.file("HOLIDAY"));
    File f(def);
    EXPECT_EQ(f.path(), tmp.file("HOLIDAY.TPS"));
    ASSERT_TRUE(f.create());
    EXPECT_TRUE(std::filesystem::exists(tmp.file("HOLIDAY.TPS")));
}

TEST_F(DbFile, SequenceFromAKeyPositionAndAcrossDeletes) {
    for (int i = 1; i <= 5; ++i)
        add("R" + std::to_string(i), "72687", i);
    // set_at without a position takes the key values from the buffer, and r3 finds R3 because the
    // key ignores case.
    dbtest::fill(*file, "r3", "", 0);
    ASSERT_TRUE(file->set_at(dbtest::Resources));
    ASSERT_TRUE(file->next());
    EXPECT_EQ(TEXT(rec().resource), "R3");
    ASSERT_TRUE(file->next());
    EXPECT_EQ(TEXT(rec().resource), "R4");
    // Steps back from the record read last, R4, so it gives R3 and not R4 again.
    ASSERT_TRUE(file->previous());
    EXPECT_EQ(TEXT(rec().resource), "R3");

    dbtest::fill(*file, "r3", "", 0);
    ASSERT_TRUE(file->set_at(dbtest::Resources));
    // After set_at the matching record lies ahead: next would read R3, as above, while previous
    // goes to the one before it.
    ASSERT_TRUE(file->previous());
    EXPECT_EQ(TEXT(rec().resource), "R2");

    // With a position given, the next read starts at that record itself, here the fourth.
    ASSERT_TRUE(file->set_at(physical_order, 4));
    ASSERT_TRUE(file->next());
    EXPECT_EQ(TEXT(rec().resource), "R4");
    ASSERT_TRUE(file->next());
    // Kept to show that reading past the end leaves the last record in the buffer.
    Slot last = rec();
    EXPECT_EQ(file->next().code, ErrorCode::RecordNotAvailable);
    EXPECT_EQ(std::memcmp(&last, &rec(), sizeof(Slot)), 0);
    EXPECT_TRUE(file->eof());

    // Delete every other record while passing over the file.
    ASSERT_TRUE(file->set(physical_order));
    int n = 0;
    while (!file->eof()) {
        ASSERT_TRUE(file->next());
        // Erases at n = 0, 2 and 4, which are R1, R3 and R5. Erasing the current record does not
        // lose the place, so the loop still meets all five.
        if (n++ % 2 == 0) {
            ASSERT_TRUE(file->erase());
        }
    }
    EXPECT_EQ(n, 5);
    EXPECT_EQ(walk(physical_order), (std::vector<std::string>{"R2", "R4"}));
    // The walk ended on a failed read, which left R4 as the current record. It is erased here, and
    // then there is no current record for the second call.
    ASSERT_TRUE(file->erase());
    EXPECT_EQ(file->erase().code, ErrorCode::NoCurrentRecord);
}

TEST_F(DbFile, ScanRangesAnchorsAndCounts) {
    // Three dates with three times each give positions 1 to 9. The resource takes the date's last
    // digit, so 72689 at 200 is Room9 at position 8.
    const char* dates[] = {"72687", "72688", "72689"};
    for (const char* d : dates)
        for (int t = 1; t <= 3; ++t)
            add(std::string("Room") + d[4], d, t * 100);
    ScanSpec reading;
    reading.order = dbtest::OpenDates;
    // A bound may name just the first fields of a key. The same date as low and high, both
    // inclusive, takes in all three times of that day.
    reading.low = KeyBound{{std::string("72688")}, true};
    reading.high = KeyBound{{std::string("72688")}, true};
    EXPECT_EQ(file->count(reading), 3);
    std::vector<std::int32_t> times;
    file->scan(reading, [&](const void* r, std::int64_t) {
        times.push_back(static_cast<const Slot*>(r)->time);
        return true;
    });
    EXPECT_EQ(times, (std::vector<std::int32_t>{100, 200, 300}));

    // Backward from a record position, two at a time: a browse's previous page.
    ScanSpec page;
    page.order = dbtest::OpenDates;
    page.backward = true;
    page.limit = 2;
    // The anchor gives the whole key and the position of record 8 and is exclusive. Reading
    // backward therefore starts with record 7, Room9 at 100, and goes on to record 6, Room8 at
    // 300.
    page.from =
        Anchor{{std::string("72689"), std::int64_t{200}, std::string("Mon"), std::string("room9")},
               8,
               false};
    EXPECT_EQ(scan_names(page), (std::vector<std::string>{"Room9", "Room8"}));
    std::vector<std::int64_t> positions;
    file->scan(page, [&](const void*, std::int64_t p) {
        positions.push_back(p);
        return true;
    });
    EXPECT_EQ(positions, (std::vector<std::int64_t>{7, 6}));

    // Low bound exclusive on the first component, forward from the start.
    ScanSpec after;
    after.order = dbtest::OpenDates;
    // Exclusive on a date alone leaves out the whole date: nine records less three are six.
    after.low = KeyBound{{std::string("72687")}, false};
    EXPECT_EQ(file->count(after), 6);
    ScanSpec bad;
    // There is no key with this number. The scan visits nothing, returns 0 and leaves the reason
    // in last_error.
    bad.order = 17;
    EXPECT_EQ(file->scan(bad, [](const void*, std::int64_t) { return true; }), 0u);
    EXPECT_EQ(last_error().code, ErrorCode::NotSupported);
}

// Works out each expected result by filtering a full reading of the same order with simple
// comparisons, and then compares it with what a bounded scan returns.
TEST_F(DbFile, BoundsThatFixLeadingValuesReadOnlyWithinThem) {
    // Two spellings of one resource, three dates, two times.
    for (const char* res : {"Room A", "ROOM a", "Room B", "Room C"})
        for (const char* date : {"72687", "72688", "72689"})
            for (int t : {100, 200})
                add(res, date, res[1] == 'O' ? t + 50 : t); // the key of dates ignores case
    // Folds case as the key does. The cast is needed because std::tolower is undefined for
    // negative values, which a plain char may have.
    auto lower = [](std::string t) {
        for (char& c : t)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };
    // Every record of the order, with its key as comparable text.
    struct Entry {
        std::string res, date;
        std::int32_t time;
        std::int64_t pos;
    };
    // Filled by a scan without bounds, so it also gives the order in which the matching records
    // are expected.
    std::vector<Entry> all;
    ScanSpec whole;
    whole.order = dbtest::Resources;
    file->scan(whole, [&](const void* r, std::int64_t p) {
        const auto* s = static_cast<const Slot*>(r);
        all.push_back({lower(TEXT(s->resource)), TEXT(s->date), s->time, p});
        return true;
    });
    // Four resources, three dates and two times make 24. The test stops here if the reference list
    // is not complete.
    ASSERT_EQ(all.size(), 24u);
    // -1, 0, 1: the entry against a bound's values, on as many components as given.
    auto cmp = [&](const Entry& e, const std::vector<Value>& v) {
        // clip takes off the trailing blank, so "Room B " compares equal to "room b" as it does in
        // the key.
        if (int c = e.res.compare(lower(std::string(clip(std::get<std::string>(v[0]))))))
            return c < 0 ? -1 : 1;
        if (v.size() > 1)
            if (int c = e.date.compare(std::get<std::string>(v[1])))
                return c < 0 ? -1 : 1;
        if (v.size() > 2 && e.time != std::get<std::int64_t>(v[2]))
            return e.time < std::get<std::int64_t>(v[2]) ? -1 : 1;
        // All the values that were given agree. A bound with the resource alone thus equals each
        // of its records, whatever their dates and times.
        return 0;
    };
    // One is in lower case and one ends in a blank, so the bounds match the stored names just when
    // case and trailing blanks are ignored.
    const std::string a = "room a", b = "Room B ";
    struct Case {
        std::optional<KeyBound> low, high;
        std::optional<Anchor> from;
        bool backward;
    };
    // In the first case the low bound has a date and the high bound does not: two dates with four
    // times each, eight records of room a. With an exclusive anchor on the resource alone nothing
    // is left in either direction, since the anchor equals each record in the range.
    const std::vector<Case> cases = {
        {KeyBound{{a, std::string("72688")}, true}, KeyBound{{a}, true}, {}, false},
        {KeyBound{{a}, true}, KeyBound{{a, std::string("72688")}, false}, {}, false},
        {KeyBound{{a, std::string("72688")}, false}, KeyBound{{a}, true}, {}, true},
        {KeyBound{{a, std::string("72688")}, true},
         KeyBound{{a, std::string("72688")}, true},
         {},
         false},
        {KeyBound{{b}, true}, KeyBound{{b}, true}, Anchor{{b, std::string("72688")}, 0, true},
         false},
        {KeyBound{{b}, true}, KeyBound{{b}, true}, Anchor{{b}, 0, false}, false},
        {KeyBound{{b}, true}, KeyBound{{b}, true}, Anchor{{b}, 0, false}, true},
        {KeyBound{{a, std::string("72687")}, true}, KeyBound{{a, std::string("72689")}, true},
         Anchor{{a, std::string("72688"), std::int64_t{200}}, 0, false}, true},
        {KeyBound{{a}, false}, KeyBound{{a}, true}, {}, false}, // nothing
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Both bounds are read without a check, so each case in the table has to set low and high.
        auto in_range = [&](const Entry& e) {
            const int lo = cmp(e, c.low->values);
            const int hi = cmp(e, c.high->values);
            return (lo > 0 || (lo == 0 && c.low->inclusive)) &&
                   (hi < 0 || (hi == 0 && c.high->inclusive));
        };
        auto past_anchor = [&](const Entry& e) {
            if (!c.from)
                return true;
            // The sign is turned for a backward reading, so a positive value means further along
            // in the reading direction either way.
            const int f = c.backward ? -cmp(e, c.from->values) : cmp(e, c.from->values);
            return f > 0 || (f == 0 && c.from->inclusive);
        };
        std::vector<std::int64_t> want;
        for (const Entry& e : all)
            if (in_range(e) && past_anchor(e))
                want.push_back(e.pos);
        // The list was collected in forward order, so a backward scan is expected to give it
        // reversed.
        if (c.backward)
            std::reverse(want.begin(), want.end());
        ScanSpec reading;
        reading.order = dbtest::Resources;
        reading.low = c.low;
        reading.high = c.high;
        reading.from = c.from;
        reading.backward = c.backward;
        std::vector<std::int64_t> got;
        file->scan(reading, [&](const void*, std::int64_t p) {
            got.push_back(p);
            return true;
        });
        EXPECT_EQ(got, want) << "case " << i;
        // A count ignores the anchor.
        EXPECT_EQ(file->count(reading), std::count_if(all.begin(), all.end(), in_range))
            << "case " << i;
    }
}

// A record read on one thread and then changed on another cannot be overwritten or erased from the
// old copy. It has to be read again first.
TEST_F(DbFile, PutRefusesARecordChangedOnAnotherThread) {
    add("Room", "72687", 1);
    ASSERT_TRUE(file->get_at(1));
    bool other_ran = false;
    platform::runtime::start([&] {
        // A new thread's buffer starts blank and has its own last error.
        EXPECT_EQ(TEXT(file->record_as<Slot>().resource), "");
        EXPECT_EQ(last_error().code, ErrorCode::None);
        // A file is opened for each thread on its own: this succeeds although the starting thread
        // has it open too.
        ASSERT_TRUE(file->open());
        ASSERT_TRUE(file->get_at(1));
        SET_TEXT(file->record_as<Slot>().lastname, "Booked");
        EXPECT_TRUE(file->put());
        EXPECT_TRUE(file->close());
        other_ran = true;
    });
    // Lets the other thread run to its end, so its put lies between this thread's read and its own
    // put.
    platform::runtime::run_ready();
    ASSERT_TRUE(other_ran);
    EXPECT_EQ(TEXT(rec().lastname), ""); // this thread's buffer was not touched
    SET_TEXT(rec().lastname, "Also");
    EXPECT_EQ(file->put().code, ErrorCode::RecordChanged);
    EXPECT_EQ(file->erase().code, ErrorCode::RecordChanged);
    // Reading again brings in the other thread's value and gives the next put a current copy to be
    // checked against.
    ASSERT_TRUE(file->get_at(1));
    EXPECT_EQ(TEXT(rec().lastname), "Booked");
    SET_TEXT(rec().lastname, "Also");
    EXPECT_TRUE(file->put());
}

// With shared_buffer all threads see one record. The buffer is there without the file being
// created or opened.
TEST_F(DbFile, SharedBufferIsOneForAllThreads) {
    FileDefinition def = dbtest::slot_definition(tmp.file("people.tps"));
    def.shared_buffer = true;
    File shared(def);
    SET_TEXT(shared.record_as<Slot>().lastname, "Seen");
    std::string seen;
    platform::runtime::start([&] { seen = TEXT(shared.record_as<Slot>().lastname); });
    platform::runtime::run_ready();
    EXPECT_EQ(seen, "Seen");
}

// The identity says which record a put or an erase is for and which content it was read with, so a
// window can write its record after the buffer has been used for another.
TEST_F(DbFile, PutAndEraseWriteOverTheIdentityGivenNotWhereTheBufferWasLastRead) {
    add("a", "72687", 1);
    add("b", "72687", 2);
    add("c", "72687", 3);
    ASSERT_TRUE(file->get_at(1));
    const RecordIdentity first = file->identity();
    EXPECT_EQ(first.position, 1);
    // The identity does not bring the record's content back, so the content is copied as well and
    // put back below.
    const Slot shown = rec();
    ASSERT_TRUE(file->get_at(2)); // the buffer moves on
    rec() = shown;
    SET_TEXT(rec().lastname, "Edited");
    // Without this the put would go to record 2, the one read last.
    file->set_identity(first);
    ASSERT_TRUE(file->put());
    EXPECT_EQ(file->position(), 1);
    EXPECT_EQ(scan_names({}), (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_TRUE(file->get_at(1));
    EXPECT_EQ(TEXT(rec().lastname), "Edited");
    ASSERT_TRUE(file->get_at(2));
    EXPECT_EQ(TEXT(rec().lastname), "");
    // The copy read before the edit no longer matches the stored record.
    file->set_identity(first);
    EXPECT_EQ(file->put().code, ErrorCode::RecordChanged);
    EXPECT_EQ(file->erase().code, ErrorCode::RecordChanged);
    ASSERT_TRUE(file->get_at(3));
    file->set_identity(file->identity());
    ASSERT_TRUE(file->erase());
    EXPECT_EQ(scan_names({}), (std::vector<std::string>{"a", "b"}));
    // A record not stored has nothing to write over.
    file->set_identity({});
    EXPECT_EQ(file->put().code, ErrorCode::NoCurrentRecord);
}

// A hold keeps one thread's record, edits and position in the shared buffer whenever that thread
// runs, though other threads read over it in between.
TEST_F(DbFile, AHeldSharedBufferHoldsTheThreadsRecordWheneverThatThreadRuns) {
    namespace rt = platform::runtime;
    FileDefinition def = dbtest::slot_definition(tmp.file("people.tps"));
    def.shared_buffer = true;
    File shared(def);
    ASSERT_TRUE(shared.create());
    ASSERT_TRUE(shared.open());
    for (const char* name : {"a", "b"}) {
        dbtest::fill(shared, name, "72687", 1);
        ASSERT_TRUE(shared.add());
    }
    // One reference serves all the threads here, because the buffer is shared.
    auto& buffer = shared.record_as<Slot>();
    auto shown = [&] { return TEXT(buffer.resource) + "/" + TEXT(buffer.lastname); };
    bool go = false;
    // exchange clears the flag as it is read, so one resume lets one wait pass and the next wait
    // blocks again.
    auto wait = [&] { rt::wait_until([&] { return std::exchange(go, false); }); };
    std::vector<std::string> seen; // what each thread finds when it runs again
    const rt::ThreadId a = rt::start([&] {
        ASSERT_TRUE(shared.open());
        ASSERT_TRUE(shared.get_at(1));
        RecordHold hold = shared.hold_record();
        SET_TEXT(buffer.lastname, "Typed"); // an edit not yet written
        {
            // This second hold ends before the first. The record must still be held afterwards, as
            // the put below relies on it.
            RecordHold nested = shared.hold_record(); // a second window on this thread
            wait();
        }
        seen.push_back("a: " + shown() + " at " + std::to_string(shared.position()));
        EXPECT_TRUE(shared.put());
        wait();
        seen.push_back("a: " + shown());
        // Assigning an empty hold releases the record before the thread ends.
        hold = RecordHold{};
        wait();
        seen.push_back("a: " + shown());
    });
    const rt::ThreadId b = rt::start([&] {
        ASSERT_TRUE(shared.open());
        seen.push_back("b: " + shown());
        ASSERT_TRUE(shared.get_at(2));
        wait();
        seen.push_back("b: " + shown());
        // Reads over the shared buffer once more, so that a finds its own record only because it
        // holds it.
        ASSERT_TRUE(shared.get_at(2));
    });
    // Sets the flag, wakes the one thread and runs it until it waits again or ends.
    auto resume = [&](rt::ThreadId id) {
        go = true;
        rt::wake(id);
        rt::run_ready();
    };
    rt::run_ready(); // a holds record 1 and waits; b reads record 2
    resume(a);       // a finds its own record, edit and position, and writes it
    resume(b);       // threads see what a left in the buffer, as they share it
    resume(a);       // b read record 2 again, a still finds its own; then lets go
    // Puts record b in the buffer while a no longer holds anything, so a now sees b with a blank
    // name.
    ASSERT_TRUE(shared.get_at(2));
    resume(a); // no longer held: a sees what was read last
    EXPECT_FALSE(rt::is_alive(a));
    EXPECT_FALSE(rt::is_alive(b));
    const std::vector<std::string> expected = {"b: a/Typed", "a: a/Typed at 1", "b: a/Typed",
                                               "a: a/Typed", "a: b/"};
    EXPECT_EQ(seen, expected);
    // The stored records show that a's put went to record 1 although b had read record 2 in
    // between.
    std::vector<std::string> stored;
    shared.scan({}, [&](const void* r, std::int64_t) {
        stored.push_back(TEXT(static_cast<const Slot*>(r)->lastname));
        return true;
    });
    EXPECT_EQ(stored, (std::vector<std::string>{"Typed", ""}));
}

TEST_F(DbFile, EmptyAndOptions) {
    add("a", "72687", 1);
    add("b", "72687", 2);
    // empty is a statement that removes all records, not a question whether there are any.
    ASSERT_TRUE(file->empty());
    EXPECT_EQ(file->records(), 0);
    add("a", "72687", 1); // keys still in place after empty
    dbtest::fill(*file, "A", "72687", 1);
    EXPECT_EQ(file->add().code, ErrorCode::DuplicateKey);

    // send takes NAME=value and can hand back the value now in force. An unknown name and a value
    // that is not a number where one is needed are both refused with InvalidOption.
    std::string answer;
    EXPECT_TRUE(file->send("QUICKSCAN=on", &answer));
    EXPECT_EQ(answer, "on");
    EXPECT_TRUE(file->send("Recover=10"));
    EXPECT_EQ(file->lock_recovery(), std::chrono::seconds(10));
    EXPECT_EQ(file->send("Recover=ten").code, ErrorCode::InvalidOption);
    EXPECT_EQ(file->send("NOSUCH=1").code, ErrorCode::InvalidOption);
    EXPECT_TRUE(file->flush());
}

// Changes to two files are kept or lost together, whichever statements made them.
TEST_F(DbFile, TransactionKeepsOrLosesBothFiles) {
    FileDefinition def2 = dbtest::slot_definition(tmp.file("RSetup.tps"));
    File setups(def2);
    ASSERT_TRUE(setups.create());
    ASSERT_TRUE(setups.open());
    add("slot", "72687", 1);
    dbtest::fill(setups, "setup", "72687", 1);
    ASSERT_TRUE(setups.add());

    // Rolling back comes first, as it leaves the slot record for the second pass. After the commit
    // that record is gone.
    for (bool keep : {false, true}) {
        Transaction tx;
        ASSERT_TRUE(tx.begin({&setups, file.get()})) << last_error().detail;
        ASSERT_TRUE(file->get_at(1));
        ASSERT_TRUE(file->erase());
        ASSERT_TRUE(setups.get_at(1));
        SET_TEXT(setups.record_as<Slot>().lastname, "changed");
        ASSERT_TRUE(setups.put());
        add("new", "72690", 5);
        if (keep)
            ASSERT_TRUE(tx.commit());
        else
            ASSERT_TRUE(tx.rollback());
        EXPECT_FALSE(tx.active());
        EXPECT_EQ(walk(physical_order),
                  keep ? std::vector<std::string>{"new"} : std::vector<std::string>{"slot"});
        ASSERT_TRUE(setups.get_at(1));
        EXPECT_EQ(TEXT(setups.record_as<Slot>().lastname), keep ? "changed" : "");
    }
    {
        Transaction dropped; // destroyed without commit: rolled back
        ASSERT_TRUE(dropped.begin({file.get(), &setups}));
        ASSERT_TRUE(file->empty());
    }
    // The record named new is there again, so the removal of all records was undone when the
    // transaction was destroyed.
    EXPECT_EQ(file->records(), 1);
}

TEST_F(DbFile, OwnerPasswordEnciphersTheWholeFile) {
    struct Op {
        char logon[20];
        char name[20];
        char admin[1];
    };
    Layout ops = make_layout<Op>("OPI", {string_field("OPI:OPERATORLOGONNAME", &Op::logon),
                                         string_field("OPI:OPERATORREALNAME", &Op::name),
                                         string_field("OPI:ADMIN", &Op::admin)});
    FileDefinition def;
    def.disk_name = tmp.file("opid.tps");
    def.layout = &ops;
    def.keys = {{"OPI:OPID", {"OPI:OPERATORLOGONNAME"}, true, "OPI:OPID"}};
    def.owner = "QWERTY";
    {
        File f(def);
        ASSERT_TRUE(f.create()) << last_error().detail;
        ASSERT_TRUE(f.open()) << last_error().detail;
        // The password is part of the definition, so the record is filled and stored just as in a
        // plain file.
        Op& o = f.record_as<Op>();
        SET_TEXT(o.logon, "ZEBRAFISH42");
        SET_TEXT(o.name, "Operator Name");
        SET_TEXT(o.admin, "Y");
        ASSERT_TRUE(f.add());
    }
    // Reads the raw bytes after the block above has ended the File object. Neither the stored
    // values nor the password may appear in them.
    std::ifstream in(def.disk_name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // Without this the searches below would also succeed on an empty file.
    EXPECT_GT(bytes.size(), 0u);
    EXPECT_EQ(bytes.find("ZEBRAFISH42"), std::string::npos);
    EXPECT_EQ(bytes.find("Operator Name"), std::string::npos);
    EXPECT_EQ(bytes.find("QWERTY"), std::string::npos);

    // A password that does not match gives the same code as a file that holds no data at all, so a
    // caller cannot tell the two apart by it.
    for (std::string pw : {"", "QWERTZ"}) {
        FileDefinition other = def;
        other.owner = pw;
        File f(other);
        EXPECT_EQ(f.open().code, ErrorCode::UnreadableFile) << pw;
    }
    File f(def);
    ASSERT_TRUE(f.open()) << last_error().detail;
    Op& o = f.record_as<Op>();
    // Written in lower case: the key ignores case in an enciphered file too.
    SET_TEXT(o.logon, "zebrafish42");
    ASSERT_TRUE(f.get(0));
    EXPECT_EQ(TEXT(o.name), "Operator Name");

    // A plain file joins a transaction with the enciphered one.
    Transaction tx;
    ASSERT_TRUE(tx.begin({file.get(), &f})) << last_error().detail;
    add("in tx", "72687", 1);
    SET_TEXT(o.name, "Renamed");
    // The record was read before the transaction began, and the put inside it still accepts that
    // copy.
    ASSERT_TRUE(f.put());
    ASSERT_TRUE(tx.commit());
    EXPECT_EQ(file->records(), 1);
}

// The text file shares the interface for adding and for reading in sequence, but a lookup by key
// is not supported.
TEST(DbCsvFile, WritesAndReadsTheTextFile) {
    dbtest::TempFolder tmp;
    struct Row {
        char name[10];
        std::int32_t id;
    };
    Layout layout = make_layout<Row>(
        "ADT", {string_field("ADT:NAME", &Row::name), long_field("ADT:IDNUM", &Row::id)});
    FileDefinition def;
    def.driver = Driver::CommaSeparated;
    def.disk_name = tmp.file("appts.csv");
    def.layout = &layout;
    File f(def);
    EXPECT_EQ(f.open().code, ErrorCode::FileNotFound);
    ASSERT_TRUE(f.create());
    ASSERT_TRUE(f.open());
    const std::pair<const char*, int> rows[] = {{"O\"Neil", 123}, {"  x", -4}, {"", 0}};
    for (auto [name, id] : rows) {
        // Blanks the buffer before each row, so nothing of the row before is left in it.
        f.clear_record();
        SET_TEXT(f.record_as<Row>().name, name);
        f.record_as<Row>().id = id;
        ASSERT_TRUE(f.add());
    }
    ASSERT_TRUE(f.flush());
    ASSERT_TRUE(f.close());
    // Read after flush and close, so the bytes are those on the disk and not ones still waiting to
    // be written.
    std::ifstream in(def.disk_name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes, "\"O\"\"Neil\",123\r\n\"  x\",-4\r\n\"\",0\r\n");

    ASSERT_TRUE(f.open());
    ASSERT_TRUE(f.set(physical_order));
    std::vector<std::pair<std::string, int>> read;
    while (!f.eof()) {
        ASSERT_TRUE(f.next());
        read.emplace_back(TEXT(f.record_as<Row>().name), f.record_as<Row>().id);
    }
    // ASSERT, because the lines below index into the vector.
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0], (std::pair<std::string, int>{"O\"Neil", 123}));
    EXPECT_EQ(read[1], (std::pair<std::string, int>{"  x", -4}));
    EXPECT_EQ(f.next().code, ErrorCode::RecordNotAvailable);
    EXPECT_EQ(f.get(0).code, ErrorCode::NotSupported);
    EXPECT_EQ(f.records(), 3);
    ASSERT_TRUE(f.empty());
    EXPECT_EQ(f.records(), 0);
    ASSERT_TRUE(f.close());
    ASSERT_TRUE(f.create()); // re-created empty
    EXPECT_EQ(std::filesystem::file_size(def.disk_name), 0u);
}

} // namespace

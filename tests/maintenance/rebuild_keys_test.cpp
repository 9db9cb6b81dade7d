// The key-rebuild processes over real data files in a temporary working folder: keys made
// to disagree with their records underneath the program, then a pass through the progress
// window, then the keys checked against the records by the storage engine itself.

#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "maintenance/rebuild_keys.h"
#include "maintenance/register.h"
#include "platform/classlib/recording_reporter.h"
#include "platform/classlib/report_controller.h"
#include "platform/classlib/window_controller.h"
#include "platform/db/file.h"
#include "platform/runtime/runtime.h"
#include "platform/ui/testing/driver.h"
#include "shell/globals.h"
#include "shell/procedures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace halvorin;
namespace cl = platform::classlib;
namespace db = platform::db;
namespace ui = platform::ui;
using cl::Level;
using ui::testing::Driver;
using Names = std::vector<std::string>;

// The caption by which the tests find the progress window, so it has to match the procedures'
// window exactly.
constexpr const char* title = "Processing Records";

// The data file opened directly by the storage engine, beside the program.
class Raw {
public:
    // Opens without the create flag, so a wrong path fails the test and does not leave a new empty
    // database behind. The failure is non-fatal, because a constructor cannot use the ASSERT
    // macros.
    explicit Raw(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << path;
        // The program may still hold a lock on the same file. Statements here wait up to two
        // seconds for it before they fail as busy.
        sqlite3_busy_timeout(db_, 2000);
    }
    // Many calls use a temporary Raw, whose connection ends with the statement. Closing succeeds
    // only once each prepared statement is finalized, which the methods below do before they
    // return.
    ~Raw() { sqlite3_close(db_); }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;

    void exec(const std::string& sql) {
        char* error = nullptr;
        // A failed statement is recorded and the caller goes on, so later failures may only be
        // consequences of the first one reported.
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (error ? error : "?");
            sqlite3_free(error);
        }
    }
    // The first column of every row.
    Names column(const std::string& sql, const std::string& bound = {}) {
        Names out;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
            return out;
        }
        // An empty `bound` means that the query has no parameter. A placeholder left unbound would
        // be NULL and compare equal to nothing.
        if (!bound.empty())
            sqlite3_bind_text(s, 1, bound.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(s) == SQLITE_ROW) {
            // The text pointer lasts only until the next step or the finalize, so it is copied
            // into a string at once. SQL NULL gives a null pointer and is stored as an empty
            // string, which keeps one entry per row.
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            out.push_back(t ? t : "");
        }
        sqlite3_finalize(s);
        return out;
    }
    // The engine's own check of every index against the table: {"ok"} when they agree.
    Names integrity() { return column("PRAGMA integrity_check"); }
    // The indexes that check finds disagreeing with the table.
    std::size_t broken_indexes() {
        // The messages name the index at fault after a space, as in "row 1 missing from index X".
        // One hollow index yields several such messages but adds just 1 to the count, since any_of
        // gives a single true or false per name. The check stops at 100 messages by default, so
        // the count suits small files: four empty keys over three records stay far below that.
        const Names problems = integrity();
        std::size_t broken = 0;
        for (const std::string& name :
             column("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"))
            broken += std::any_of(problems.begin(), problems.end(), [&](const std::string& p) {
                return p.find(" " + name) != std::string::npos;
            });
        return broken;
    }

    // Empties every index of the file while the schema still describes each as it was, so
    // that the program takes the keys as valid though they hold nothing.
    void hollow_every_key() {
        struct Index {
            std::string name, sql;
        };
        // Names and statements are gathered before the first DROP, because dropping an index also
        // removes the schema row that holds its SQL. Indexes without SQL are the engine's
        // automatic ones, which cannot be dropped, so the query passes over them.
        std::vector<Index> indexes;
        for (const std::string& name :
             column("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"))
            indexes.push_back(
                {name, column("SELECT sql FROM sqlite_master WHERE name = ?", name).at(0)});
        ASSERT_FALSE(indexes.empty());
        for (const Index& i : indexes) {
            exec("DROP INDEX \"" + i.name + "\"");
            // The trick below needs a partial index: " AND 0" extends an existing WHERE clause and
            // would be a syntax error without one.
            ASSERT_NE(i.sql.find(" WHERE "), std::string::npos) << i.sql;
            // With the condition false for each row, the new index is built with no entries. Only
            // its declared SQL then differs from the original, and restore_schema puts that back.
            exec(i.sql + " AND 0");
        }
        restore_schema(indexes.size(),
                       [&](std::size_t n) { return std::pair(indexes[n].name, indexes[n].sql); });
    }

    // Runs `change` while the unique `index` is an ordinary one, then declares it unique
    // again, whatever equal entries it now holds.
    void while_not_unique(const std::string& index, const std::string& change) {
        // `at(0)` throws when no index has this name, which fails the test before anything is
        // dropped.
        const std::string sql = column("SELECT sql FROM sqlite_master WHERE name = ?", index).at(0);
        ASSERT_EQ(sql.rfind("CREATE UNIQUE INDEX ", 0), 0u) << sql;
        exec("DROP INDEX \"" + index + "\"");
        // Keeps what follows the 20-character prefix, so name, columns and condition stay the same
        // and only the uniqueness goes.
        exec("CREATE INDEX " + sql.substr(std::string("CREATE UNIQUE INDEX ").size()));
        // The engine updates the ordinary index along with the table, so the index and the records
        // agree afterwards. The duplicate is then the only thing wrong.
        exec(change);
        restore_schema(1, [&](std::size_t) { return std::pair(index, sql); });
    }

private:
    // Rewrites the SQL text of `n` indexes directly in the schema table, taking each name and
    // statement from `at`. The stored index entries are not touched, which is how an index can
    // come to be described as something its contents do not match. CREATE INDEX could not do this,
    // since it builds the entries from the records.
    void restore_schema(std::size_t n,
                        const std::function<std::pair<std::string, std::string>(std::size_t)>& at) {
        const std::string version = column("PRAGMA schema_version").at(0);
        // Without this setting the engine refuses an UPDATE of its schema table.
        exec("PRAGMA writable_schema = ON");
        for (std::size_t i = 0; i < n; ++i) {
            auto [name, sql] = at(i);
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(db_, "UPDATE sqlite_master SET sql = ? WHERE name = ?", -1, &s,
                               nullptr);
            sqlite3_bind_text(s, 1, sql.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, name.c_str(), -1, SQLITE_TRANSIENT);
            // An UPDATE that matches no row also ends in SQLITE_DONE, so this catches errors but
            // not a wrong name.
            EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
            sqlite3_finalize(s);
        }
        // Direct edits of the schema table do not change the version number by which other
        // connections notice a new schema. Raising it, say from 12 to 13, makes them read the
        // restored text and drop any cached description with the altered condition.
        exec("PRAGMA schema_version = " + std::to_string(std::stoll(version) + 1));
        exec("PRAGMA writable_schema = OFF");
    }

    sqlite3* db_ = nullptr;
};

// While this is false, a halt ends the process with code 1 and a message on stderr.
bool halt_expected = false;

class RebuildKeys : public ::testing::Test {
public:
    // Builds the program's shared state in order of dependence: globals first, then errors and
    // settings, then the data files, which are given the error object, and last the frame context,
    // which points to both objects. TearDown takes it apart again.
    void SetUp() override {
        // A halt ends the process with code 0, which would pass for success.
        static const bool guarded = [] {
            // The static initializer registers this handler once per process, however many tests
            // run. `_exit` leaves at once, without running exit handlers or static destructors.
            platform::runtime::on_halt([] {
                if (!halt_expected) {
                    std::fprintf(stderr, "the program ended unexpectedly\n");
                    ::_exit(1);
                }
            });
            return true;
        }();
        (void)guarded;
        ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "TESTPW", 1);
        shell::load_globals();
        shell::AppErrors.set_up();
        shell::AppSettings.set_up("halvorin.ini");
        data::datafilesinit(shell::AppErrors);
        // The request, response and VCR references come from a function, so they are fetched when
        // a window asks for them and not fixed here on the test's thread.
        cl::set_frame_context({[] {
                                   return cl::RequestRefs{shell::PendingRequest(),
                                                          shell::PendingResponse(),
                                                          shell::PendingVcrRequest()};
                               },
                               &shell::AppErrors, &shell::AppSettings});
    }
    void TearDown() override {
        // The driver goes first, while the files, errors and settings that its windows use still
        // exist. The `driver` reference must not be used after this.
        driver_owner.reset();
        cl::set_frame_context({});
        data::datafileskill();
        data::close_all_files();
        shell::AppSettings.shut_down();
        shell::AppErrors.shut_down();
        shell::load_globals();
        ::unsetenv("HALVORIN_OPERATORS_FILE_PASSWORD");
    }

    // Adds one record through the program's own access object, so the keys are kept up as usual.
    // Clearing before `fill` matters because the buffer is shared between calls: a field that
    // `fill` leaves alone would otherwise keep the previous record's value. A failed open returns
    // from this function only, not from the test.
    static void add(cl::FileAccess* access, const std::function<void()>& fill) {
        ASSERT_EQ(access->open(), Level::benign);
        access->clear_record();
        fill();
        EXPECT_EQ(access->add(), Level::benign);
        access->close();
    }

    // Runs the procedure on its own thread; `last` then holds what its thread's record
    // buffer held when the procedure returned (the last record the pass read).
    void start(const std::function<void()>& procedure, const std::function<std::string()>& read) {
        // Emptied so that a value from an earlier run cannot satisfy a check.
        last.clear();
        // Both functions are captured by value, because the procedure is still running when
        // start() returns and the caller's temporaries are gone. The buffer and the response are
        // read on this thread before its files are closed.
        driver.start([this, procedure, read] {
            procedure();
            last = read();
            response = shell::PendingResponse();
            data::close_all_files();
        });
        driver.run();
    }
    // Ticks the progress window until it closes; false when it stays open.
    bool run_pass(int most_ticks = 200) {
        // Also stops at a message box, which waits for an answer that ticks cannot give. A box
        // over an open progress window therefore yields false, and the tick limit keeps a stuck
        // pass from looping forever.
        for (int i = 0; i < most_ticks && driver.has_window(title) && !driver.box(); ++i)
            driver.tick();
        return !driver.has_window(title);
    }

    std::string last;
    std::uint8_t response = 0; // PendingResponse on the procedure's thread
    // Declared ahead of the driver and created before SetUp, so it is destroyed only after
    // TearDown has closed the files.
    classlib_test::WorkFolder folder;
    // Held by pointer so that TearDown can end it early, before the fixture's members are
    // destroyed.
    std::unique_ptr<Driver> driver_owner = std::make_unique<Driver>();
    Driver& driver = *driver_owner;
    // Only tick() moves a pass on: a loaded machine must not finish it inside run().
    platform::ui::testing::ManualTimers timers;
};

// --- the members ---------------------------------------------------------------------------

void add_slot(const char* resource, int date, int time, const char* last) {
    RebuildKeys::add(data::DatesAccess, [&] {
        data::Dates& d = data::dates_record();
        data::assign(d.resourcename, resource);
        data::assign_digits(d.date, date);
        d.time = time;
        data::assign(d.day, "MON");
        data::assign(d.lastname, last);
        data::assign(d.firstname, "Pat");
        data::assign(d.setuprecnumber, "7");
    });
}

// One rebuild procedure with what the shared tests need to fill its file, run it and recognise its
// last record.
struct MemberCase {
    const char* procedure;
    std::function<void()> run;
    // A function and not a reference, because the cases are built when the tests are registered,
    // before any SetUp has prepared the data files.
    db::File& (*file)();
    std::function<void()> fill;        // three records
    std::function<std::string()> read; // the thread's buffer, as text
    std::string last;                  // the pass's last record
    // Makes the test framework print the procedure's name in place of the raw bytes of the
    // structure.
    friend void PrintTo(const MemberCase& c, std::ostream* os) { *os << c.procedure; }
};

// Records are added out of name order on purpose, so that `last` tells which order the pass
// followed. Of Zeta, Alpha, Mid, record order ends with Mid and name order with Zeta.
const std::vector<MemberCase>& members() {
    static const std::vector<MemberCase> cases = {
        {"builddate", maintenance::builddate, data::dates_file,
         [] {
             // By date or by last name the final slot would be Zed's. Moore comes last in record
             // order.
             add_slot("Dr. Ames", 80002, 900, "Zed");
             add_slot("Dr. Ames", 80001, 1000, "Adams");
             add_slot("Dr. Bell", 80001, 900, "Moore");
         },
         [] { return std::string(data::clipped(data::dates_record().lastname)); }, "Moore"},
        {"buildsetup", maintenance::buildsetup, data::setups_file,
         [] {
             for (const char* n : {"Zeta", "Alpha", "Mid"})
                 RebuildKeys::add(data::SetupsAccess, [n] {
                     data::assign(data::setups_record().resourcename, n);
                     data::setups_record().fromdate = 80000;
                     data::setups_record().todate = 80005;
                     // The name doubles as the record number, which keeps that field different in
                     // each record while the dates are the same.
                     data::assign(data::setups_record().recordnumber, n);
                 });
         },
         [] { return std::string(data::clipped(data::setups_record().resourcename)); }, "Mid"},
        {"buildresnames", maintenance::buildresnames, data::resources_file,
         [] {
             for (const char* n : {"Zeta", "Alpha", "Mid"})
                 RebuildKeys::add(data::ResourcesAccess,
                                  [n] { data::assign(data::resources_record().name, n); });
         },
         [] { return std::string(data::clipped(data::resources_record().name)); }, "Zeta"},
        {"buildpeople", maintenance::buildpeople, data::people_file,
         [] {
             for (const char* n : {"Zed", "Adams", "Moore"})
                 RebuildKeys::add(data::PeopleAccess, [n] {
                     data::People& p = data::people_record();
                     data::assign(p.idnumber, n);
                     data::assign(p.lastname, n);
                     data::assign(p.state, "MA");
                     data::assign(p.city, n);
                 });
         },
         [] { return std::string(data::clipped(data::people_record().lastname)); }, "Moore"},
        {"buildreasons", maintenance::buildreasons, data::reasons_file,
         [] {
             for (const char* n : {"Zeta", "Alpha", "Mid"})
                 RebuildKeys::add(data::ReasonsAccess,
                                  [n] { data::assign(data::reasons_record().reason, n); });
         },
         [] { return std::string(data::clipped(data::reasons_record().reason)); }, "Mid"},
        {"buildholiday", maintenance::buildholiday, data::holiday_file,
         [] {
             // Both name and date order would end with Zeta, and only record order ends with Mid.
             // The lambda copies `n` and `d` through initializers because C++17 cannot capture
             // structured bindings by name.
             for (auto [n, d] : {std::pair{"Zeta", 80300}, {"Alpha", 80100}, {"Mid", 80200}})
                 RebuildKeys::add(data::HolidayAccess, [n = n, d = d] {
                     data::assign(data::holiday_record().name, n);
                     data::holiday_record().date = d;
                 });
         },
         [] { return std::string(data::clipped(data::holiday_record().name)); }, "Mid"},
    };
    return cases;
}

class Members : public RebuildKeys, public ::testing::WithParamInterface<MemberCase> {
protected:
    // The number of records each key of the file lists.
    std::vector<std::int64_t> in_each_key() {
        db::File& file = GetParam().file();
        std::vector<std::int64_t> out;
        EXPECT_TRUE(file.open());
        // Scans the file once in the order of each key and keeps the count that the scan returns.
        // Records missing from a key are not met in its order, so its count falls below the number
        // in the table.
        for (int k = 0; k < file.key_count(); ++k) {
            db::ScanSpec reading;
            reading.order = k;
            out.push_back(static_cast<std::int64_t>(
                file.scan(reading, [](const void*, std::int64_t) { return true; })));
        }
        EXPECT_TRUE(file.close());
        return out;
    }
};

TEST_P(Members, APassMakesEveryKeyAgreeWithTheRecordsAndClosesSilently) {
    const MemberCase& c = GetParam();
    c.fill();
    const std::string path = c.file().path();
    // One count of 3 per key, matching the three records that `fill` adds. The dates file has four
    // keys, so it expects {3, 3, 3, 3}.
    const std::vector<std::int64_t> all(static_cast<std::size_t>(c.file().key_count()), 3);
    {
        // The inner scope closes this connection before the file is examined again.
        Raw raw(path);
        raw.hollow_every_key();
    }
    // Proves that the damage is real, both to the engine's check on a fresh connection and to the
    // program's own scans. Without this the later checks could pass although the procedure did
    // nothing.
    ASSERT_NE(Raw(path).integrity(), Names{"ok"});
    ASSERT_NE(in_each_key(), all);

    start(c.run, c.read);
    auto w = driver.window(title);
    EXPECT_EQ(w.text(cl::progress::upper), maintenance::rebuild_keys::rebuilding);
    EXPECT_EQ(w.text(cl::progress::cancel), "Cancel");
    ASSERT_TRUE(run_pass());
    // The streamed text is evaluated only when the expectation fails, so the null box of a good
    // run is never dereferenced.
    EXPECT_FALSE(driver.box()) << driver.box()->caption << ": " << driver.box()->text;

    EXPECT_EQ(Raw(path).integrity(), Names{"ok"});
    EXPECT_EQ(in_each_key(), all);
    // The pass read every record, in name order for the resources, else in record order.
    EXPECT_EQ(last, c.last);
    EXPECT_EQ(response, cl::responses::completed);
    // The run must also have left settings entries under the procedure's name.
    EXPECT_FALSE(shell::AppSettings.entries(c.procedure).empty());
}

TEST_P(Members, AnEmptyFileSaysThereIsNothingToProcessAndCloses) {
    const MemberCase& c = GetParam();
    // Creates the file with no records in it.
    ASSERT_TRUE(c.file().create());
    start(c.run, c.read);
    // The message may appear while the progress window is still open, in which case run_pass()
    // returns false. Either state is accepted here, and the next line insists on the box.
    ASSERT_TRUE(run_pass() || driver.box());
    ASSERT_TRUE(driver.box());
    EXPECT_EQ(driver.box()->caption, cl::no_records_caption);
    EXPECT_EQ(driver.box()->text, cl::no_records_text);
    driver.answer(ui::buttons::ok);
    EXPECT_FALSE(driver.has_window(title));
    EXPECT_FALSE(driver.box());
}

TEST_P(Members, TheMenuStartsItByItsName) {
    const MemberCase& c = GetParam();
    c.fill();
    // Starts from an empty table, so the name can be found only through register_procedures(). The
    // table is cleared again at the end to keep the entries from later tests.
    shell::clear_procedures();
    maintenance::register_procedures();
    shell::start_procedure(c.procedure, 25000);
    driver.run();
    EXPECT_TRUE(driver.has_window(title));
    EXPECT_TRUE(run_pass());
    EXPECT_FALSE(driver.box());
    shell::clear_procedures();
}

// The procedure name becomes the last part of the test name, so it must be unique and contain only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryMember, Members, ::testing::ValuesIn(members()),
                         [](const auto& info) { return std::string(info.param.procedure); });

// --- cancel and duplicates -------------------------------------------------------------------

TEST_F(RebuildKeys, CancelDuringThePassClosesTheWindowAtOnce) {
    ASSERT_TRUE(data::ResourcesAccess->open() == Level::benign);
    // Enough records that one slice cannot finish the pass. The names run from "Room 1000" to
    // "Room 1299", all four digits long, so name order equals the order of adding and the final
    // record is known.
    for (int i = 0; i < 300; ++i) {
        data::resources_file().clear_record();
        data::assign(data::resources_record().name, "Room " + std::to_string(1000 + i));
        ASSERT_EQ(data::ResourcesAccess->add(), Level::benign);
    }
    data::ResourcesAccess->close();

    start(maintenance::buildresnames,
          [] { return std::string(data::clipped(data::resources_record().name)); });
    driver.tick(); // the key
    driver.tick(); // the first slice
    auto w = driver.window(title);
    ASSERT_TRUE(w.is_open());
    w.press(cl::progress::cancel);
    EXPECT_FALSE(driver.has_window(title));
    EXPECT_FALSE(driver.box());
    // Something was read before the cancel, so the test did interrupt a pass that was under way.
    EXPECT_FALSE(last.empty());
    EXPECT_NE(last, "Room 1299"); // the pass stopped before its end
    EXPECT_EQ(response, cl::responses::cancelled);
}

TEST_F(RebuildKeys, TheWindowShowsFirstThenEachKeyIsBuiltInATickOfItsOwnWithItsProgress) {
    add_slot("Dr. Ames", 80002, 900, "Zed");
    add_slot("Dr. Ames", 80001, 1000, "Adams");
    add_slot("Dr. Bell", 80001, 900, "Moore");
    const std::string path = data::dates_file().path();
    Raw(path).hollow_every_key();
    const std::size_t keys = static_cast<std::size_t>(data::dates_file().key_count());
    // The percentages below rest on this number.
    ASSERT_EQ(keys, 4u);
    ASSERT_EQ(Raw(path).broken_indexes(), keys);

    start(maintenance::builddate,
          [] { return std::string(data::clipped(data::dates_record().lastname)); });
    auto w = driver.window(title);
    // Open and drawn before any key is built.
    EXPECT_EQ(w.text(cl::progress::upper), maintenance::rebuild_keys::rebuilding);
    EXPECT_EQ(w.text(cl::progress::lower), "0% Completed");
    // Still four broken keys after start(), so opening the window has not built one already.
    EXPECT_EQ(Raw(path).broken_indexes(), keys);
    for (std::size_t built = 1; built <= keys; ++built) {
        SCOPED_TRACE(built);
        driver.tick();
        EXPECT_EQ(Raw(path).broken_indexes(), keys - built);
        // The work counts as one share per key plus one for reading the records. With four keys
        // the ticks give 20, 40, 60 and 80, and the last fifth is left to the record pass.
        const int percent = static_cast<int>(built * 100 / (keys + 1));
        EXPECT_EQ(w.text(cl::progress::lower), std::to_string(percent) + "% Completed");
        EXPECT_EQ(static_cast<int>(w.value(cl::progress::bar)), percent);
    }
    ASSERT_TRUE(run_pass());
    EXPECT_EQ(Raw(path).integrity(), Names{"ok"});
    EXPECT_EQ(last, "Moore");
    EXPECT_EQ(response, cl::responses::completed);
}

TEST_F(RebuildKeys, ADuplicateInAUniqueKeyIsNotShownAndLeavesRecordsAndKeysAsTheyWere) {
    add_slot("Dr. Ames", 80001, 900, "Smith");
    // The time differs by one minute, so the unique key accepts the second slot. It is made equal
    // only afterwards.
    add_slot("Dr. Ames", 80001, 901, "Jones");
    const std::string path = data::dates_file().path();
    {
        // Underneath the program: the second slot now has the first one's key values.
        Raw raw(path);
        raw.while_not_unique("DAT_OPENDATES", "UPDATE DAT SET TIME = 900 WHERE TIME = 901");
    }
    // Lists the slots as "name@time" using a default scan. Comparing the lists shows both lost
    // records and changed times.
    auto slots = [] {
        Names out;
        db::File& f = data::dates_file();
        EXPECT_TRUE(f.open());
        f.scan({}, [&](const void* r, std::int64_t) {
            const auto& d = *static_cast<const data::Dates*>(r);
            out.push_back(std::string(data::clipped(d.lastname)) + "@" + std::to_string(d.time));
            return true;
        });
        EXPECT_TRUE(f.close());
        return out;
    };
    const Names before = slots();
    ASSERT_EQ(before, (Names{"Smith@900", "Jones@900"}));
    // Sorting by name makes the comparison independent of the order of schema rows, which changes
    // when an index is dropped and created again.
    const Names schema_before =
        Raw(path).column("SELECT sql FROM sqlite_master WHERE type = 'index' ORDER BY name");
    // The engine's own build meets the duplicate.
    EXPECT_EQ(data::dates_file().build_keys().code, db::ErrorCode::DuplicateKey);

    start(maintenance::builddate,
          [] { return std::string(data::clipped(data::dates_record().lastname)); });
    ASSERT_TRUE(run_pass());
    EXPECT_FALSE(driver.box()) << driver.box()->caption << ": " << driver.box()->text;
    EXPECT_EQ(last, "Jones"); // the pass went on to the end
    EXPECT_EQ(slots(), before);
    EXPECT_EQ(Raw(path).column("SELECT sql FROM sqlite_master WHERE type = 'index' ORDER BY name"),
              schema_before);
}

} // namespace

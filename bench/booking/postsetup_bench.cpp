// Posts 20 resources' setups over some years of weekdays (07:00 to 18:00 by 15 minutes,
// lunch 12:00 to 13:00: 41 slots a day, 1,000,000 slots in about five years) through
// postsetup, one posting per resource, each in its own transaction with every key kept.
// The raw baseline inserts the very same rows through the plain SQLite C API with one
// prepared statement in one transaction, then builds the same four indexes.
//
//     booking_postsetup_bench [slots]      (default 1000000; 20000 for a quick run)

#include "booking/postsetup.h"
#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "platform/classlib/error_reporter.h"
#include "platform/format/clock.h"
#include "platform/format/date.h"
#include "platform/ui/testing/driver.h"
#include "shell/globals.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace db = platform::db;
namespace fmt = platform::format;
namespace ui = platform::ui;
using namespace halvorin;
using namespace halvorin::data;

constexpr int resources = 20;
// 45 quarter-hour starts from 07:00 through 18:00 inclusive, less four for lunch.
constexpr int slots_per_day = 41;

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s: %s\n", what, std::string(db::last_error().text()).c_str());
    std::exit(1);
}

Setups setup_for(int resource, std::int32_t from, std::int32_t to) {
    Setups s;
    // Gives the fields not assigned below their cleared values; a plain local would leave them
    // indeterminate.
    setups_layout().clear(&s);
    assign(s.post_this, "Y");
    assign(s.resourcename, "Resource " + std::to_string(resource + 1));
    s.fromdate = from;
    s.todate = to;
    // Times count hundredths of a second from midnight, plus one: 7 * 360000 + 1 = 2520001. The
    // interval is held the same way, so 15 minutes is 15 * 6000 + 1 = 90001.
    s.dailystarttime = 2520001; // 07:00
    s.dailyendtime = 6480001;   // 18:00
    s.timeinterval = 90001;     // 00:15
    // The lunch times are the same kind of number but kept as digits in text fields.
    assign_digits(s.lunchtimestart, 4320001);
    assign_digits(s.lunchtimeend, 4680001);
    // Main's 7 / 5 stretch of the date range counts on both weekend days being dropped.
    assign(s.eliminatesaturday, "Y");
    assign(s.eliminatesunday, "Y");
    return s;
}

// Every posting through the setup form's call, the question answered at once.
double run_postings(std::int32_t from, std::int32_t to) {
    ui::testing::Driver driver;
    std::size_t written = 0;
    bool ok = true;
    driver.start([&] {
        SetupsRelations->open();
        DatesRelations->open();
        HolidayRelations->open();
        ui::WindowDesc d;
        d.title = "Scheduler Setup File";
        d.controls = {ui::entry("@s20").use_(ui::Variable::text(shell::PostingStatus))};
        ui::Window w(d);
        w.open();
        for (int r = 0; r < resources; ++r) {
            // postsetup takes no setup as an argument, so the values go into the setups file's
            // record buffer first.
            setups_file().clear_record();
            setups_record() = setup_for(r, from, to);
            booking::PostingResult result = booking::postsetup(w, true);
            // One posting that ends otherwise keeps ok false for good, though the later setups are
            // still tried.
            ok = ok && result.outcome == booking::PostingOutcome::posted;
            written += result.slots_written;
        }
        w.close();
    });
    // The clock starts after driver.start returns, so work done inside that call is not timed.
    auto t0 = std::chrono::steady_clock::now();
    driver.run();
    while (driver.box())
        driver.answer(ui::buttons::yes);
    double t = seconds_since(t0);
    // ok starts out true, so alone it would accept a run that never reached a posting; the zero
    // count catches that.
    if (!ok || written == 0) {
        std::fprintf(stderr, "the postings did not all complete\n");
        std::exit(1);
    }
    return t;
}

// Accepts the success code of open, exec and prepare, and the two codes sqlite3_step returns for a
// row and for completion.
void check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

std::string in_quotes(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

// The same table and keys as the slots file, inserted and indexed the plain way: all rows in
// one transaction and the indexes built afterwards, or (`keys_kept`) the indexes made first
// and one transaction per posting, as postsetup must.
double run_plain(const std::string& path, const std::vector<Dates>& rows, bool keys_kept) {
    const db::Layout& l = dates_layout();
    const db::FileDefinition def = dates_definition();
    // _pos is an alias of SQLite's rowid, and the NULL given for it in the insert makes SQLite
    // number the rows.
    std::string create = "CREATE TABLE DAT (_pos INTEGER PRIMARY KEY";
    std::string insert = "INSERT INTO DAT VALUES (NULL";
    for (const db::Field& f : l.fields()) {
        create += ", " + in_quotes(db::Layout::bare_name(f.name));
        if (f.type == db::FieldType::String)
            create += " TEXT NOT NULL DEFAULT '' COLLATE NOCASE";
        else if (f.type == db::FieldType::Memo)
            create += " TEXT NOT NULL DEFAULT ''";
        else
            create += " INTEGER NOT NULL DEFAULT 0";
        // One placeholder per column, added in the same pass, keeps the parameters in the order
        // the binding loop walks later.
        insert += ", ?";
    }
    create += ")";
    insert += ")";
    std::vector<std::string> indexes;
    // Each index is partial and leaves out rows whose key fields are all empty or zero. A key over
    // a text field NAME and a number DAY gets WHERE ("NAME" <> '' OR "DAY" <> 0), so a row with
    // just one of them set is still indexed.
    for (const db::Key& k : def.keys) {
        std::string columns, where;
        for (const std::string& c : k.components) {
            const db::Field& f = l.field(l.find(c));
            std::string col = in_quotes(db::Layout::bare_name(f.name));
            columns += (columns.empty() ? "" : ", ") + col;
            where += (where.empty() ? "" : " OR ") + col +
                     (f.type == db::FieldType::String ? " <> ''" : " <> 0");
        }
        indexes.push_back(std::string(k.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") +
                          in_quotes("DAT_" + std::string(db::Layout::bare_name(k.name))) +
                          " ON DAT (" + columns + ") WHERE (" + where + ")");
    }

    sqlite3* db = nullptr;
    check(db, sqlite3_open(path.c_str(), &db));
    // The page size must be set before the first table is created. A negative cache size counts
    // KiB, so this is 64 MiB.
    check(db, sqlite3_exec(db, "PRAGMA page_size = 4096; PRAGMA cache_size = -65536", 0, 0, 0));
    check(db, sqlite3_exec(db, create.c_str(), 0, 0, 0));
    if (keys_kept)
        for (const std::string& sql : indexes)
            check(db, sqlite3_exec(db, sql.c_str(), 0, 0, 0));
    // Indexes made up front already exist here, so with keys_kept the time covers their upkeep and
    // not their creation.
    auto t0 = std::chrono::steady_clock::now();
    check(db, sqlite3_exec(db, "BEGIN IMMEDIATE", 0, 0, 0));
    sqlite3_stmt* st = nullptr;
    check(db, sqlite3_prepare_v2(db, insert.c_str(), -1, &st, nullptr));
    const Dates* previous = nullptr;
    for (const Dates& row : rows) {
        // A change of setuprecnumber marks the next posting, which relies on the rows of one setup
        // standing together: 20 groups give 19 commits here and one at the end. previous is null
        // on the first row, so no empty transaction is committed.
        if (keys_kept && previous &&
            std::memcmp(previous->setuprecnumber, row.setuprecnumber, sizeof row.setuprecnumber))
            check(db, sqlite3_exec(db, "COMMIT; BEGIN IMMEDIATE", 0, 0, 0));
        previous = &row;
        const auto* base = reinterpret_cast<const char*>(&row);
        int p = 1;
        for (const db::Field& f : l.fields()) {
            const char* at = base + f.offset;
            if (f.type == db::FieldType::String || f.type == db::FieldType::Memo) {
                // Trailing blanks are padding and are not stored. An all-blank field binds as an
                // empty string, which meets NOT NULL and counts as empty for the partial indexes.
                std::size_t len = f.size;
                while (len > 0 && at[len - 1] == ' ')
                    --len;
                // SQLITE_STATIC lets SQLite read the bytes in place, so the row must stay
                // unchanged until the step below is done.
                sqlite3_bind_text(st, p++, at, static_cast<int>(len), SQLITE_STATIC);
            } else {
                std::int32_t v;
                std::memcpy(&v, at, 4);
                sqlite3_bind_int64(st, p++, v);
            }
        }
        check(db, sqlite3_step(st));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // These builds run in the still open transaction and before the time is taken, so they count
    // towards the baseline.
    if (!keys_kept)
        for (const std::string& sql : indexes)
            check(db, sqlite3_exec(db, sql.c_str(), 0, 0, 0));
    check(db, sqlite3_exec(db, "COMMIT", 0, 0, 0));
    double t = seconds_since(t0);
    sqlite3_close(db);
    return t;
}

} // namespace

int main(int argc, char** argv) {
    long n = argc > 1 ? std::atol(argv[1]) : 1000000;
    // atol gives 0 for text that is not a number, so such an argument ends here too.
    if (n <= 0) {
        std::fprintf(stderr, "usage: %s [slots]\n", argv[0]);
        return 2;
    }
    std::string dir = (std::filesystem::temp_directory_path() / "halvorin-bench-XXXXXX");
    // mkdtemp writes the unique name over the X's in dir's own buffer, so dir names the real
    // folder from here on.
    if (!::mkdtemp(dir.data()))
        return 1;
    std::filesystem::current_path(dir);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0); // no display needed
    // The operators file is never opened here: keep the installation's own setting unread.
    ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "unused", 0);
    platform::classlib::ErrorReporter errors;
    errors.set_up();
    datafilesinit(errors);
    shell::assign(shell::OperatorRealName, "Bench");

    const std::int32_t from = fmt::date_from_mdy(1, 1, 2024);
    // Rounded up: 1,000,000 slots at 820 a day need 1220 weekdays, and 1220 * 7 / 5 spans 1708
    // calendar days. The slot total printed at the end is the count read back, not this estimate.
    const long weekdays = (n + resources * slots_per_day - 1) / (resources * slots_per_day);
    const std::int32_t to = from + static_cast<std::int32_t>(weekdays * 7 / 5);
    const double posting = run_postings(from, to);

    std::vector<Dates> rows;
    if (!dates_file().open())
        fail("open");
    rows.reserve(static_cast<std::size_t>(dates_file().records()));
    dates_file().scan({}, [&](const void* r, std::int64_t) {
        rows.push_back(*static_cast<const Dates*>(r));
        return true;
    });
    dates_file().close();
    const double plain = run_plain(dir + "/plain.tps", rows, false);
    const double plain_kept = run_plain(dir + "/kept.tps", rows, true);

    datafileskill();
    close_all_files();
    // Steps out of the scratch folder before deleting it, once its data files are closed.
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    std::printf("post %d setups of %ld weekdays each: %zu slots, 4 keys kept\n", resources,
                weekdays, rows.size());
    std::printf("  postsetup:        %8.3f s\n", posting);
    std::printf("  plain SQLite API: %8.3f s (one transaction, then the index builds)\n", plain);
    // The goal is only printed; the exit code is 0 whatever the ratio.
    std::printf("  ratio:            %8.3f (goal <= 1.5)\n", posting / plain);
    std::printf("  for comparison, plain SQLite keeping the indexes, one transaction a posting: "
                "%.3f s (postsetup / that: %.3f)\n",
                plain_kept, posting / plain_kept);
    return 0;
}

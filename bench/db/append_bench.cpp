// Appends slot-shaped records (31 fields) without key update and builds four keys, against
// the plain SQLite C API doing the same inserts and index builds in one transaction.
//
//     db_append_bench [records]      (default 1000000)

#include "platform/db/file.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sqlite3.h>
#include <string>
#include <unistd.h>

namespace {

using namespace platform::db;

// run_plain() reads these members through the layout's field offsets, so a member left out of
// layout() would be missing from both tables. The text members are padded with spaces and have no
// terminating zero.
struct Slot {
    char resourcename[30];
    char date[10];
    std::int32_t time;
    char day[3];
    char firstname[20];
    char companyname[35];
    char faxnumber[14];
    char title[20];
    char middleinit[1];
    char lastname[25];
    std::int32_t duration;
    char acctnum[14];
    char reason[30];
    char idnum[14];
    char address1[35];
    char address2[35];
    char city[25];
    char state[2];
    char zipcode[10];
    char salutation[20];
    char dayphone[14];
    char evephone[14];
    std::int32_t lastdate;
    char resourceused[30];
    char ssnum[11];
    char keptappt[1];
    char setuprecnumber[20];
    char holdnumber[20];
    char opid[30];
    char booked[1];
    char holiday[1];
};

// Joins the "DAT:" prefix to the field name at compile time and pairs it with its member. It takes
// strings alone; the time and date fields are written out in the list.
#define S(name, member) string_field("DAT:" name, &Slot::member)
// The order of this list is also the column order of the plain table and the order in which its
// values are bound.
const Layout& layout() {
    static const Layout l = make_layout<Slot>("DAT", {S("RESOURCENAME", resourcename),
                                                      S("DATE", date),
                                                      time_field("DAT:TIME", &Slot::time),
                                                      S("DAY", day),
                                                      S("FIRSTNAME", firstname),
                                                      S("COMPANYNAME", companyname),
                                                      S("FAXNUMBER", faxnumber),
                                                      S("TITLE", title),
                                                      S("MIDDLEINIT", middleinit),
                                                      S("LASTNAME", lastname),
                                                      time_field("DAT:DURATION", &Slot::duration),
                                                      S("ACCTNUM", acctnum),
                                                      S("REASON", reason),
                                                      S("IDNUM", idnum),
                                                      S("ADDRESS1", address1),
                                                      S("ADDRESS2", address2),
                                                      S("CITY", city),
                                                      S("STATE", state),
                                                      S("ZIPCODE", zipcode),
                                                      S("SALUTATION", salutation),
                                                      S("DAYPHONE", dayphone),
                                                      S("EVEPHONE", evephone),
                                                      date_field("DAT:LASTDATE", &Slot::lastdate),
                                                      S("RESOURCEUSED", resourceused),
                                                      S("SSNUM", ssnum),
                                                      S("KEPTAPPT", keptappt),
                                                      S("SETUPRECNUMBER", setuprecnumber),
                                                      S("HOLDNUMBER", holdnumber),
                                                      S("OPID", opid),
                                                      S("BOOKED", booked),
                                                      S("HOLIDAY", holiday)});
    return l;
}
#undef S

// Writes text into a fixed-width field: "81454" in a field of 10 becomes five digits and five
// spaces. Longer text is cut at the width.
void set(char* field, std::size_t width, const std::string& text) {
    std::size_t n = std::min(width, text.size());
    std::memcpy(field, text.data(), n);
    std::memset(field + n, ' ', width - n);
}
// sizeof gives the width because the members are arrays; with a pointer it would give the size of
// the pointer.
#define SET(field, text) set(field, sizeof(field), text)

const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// The i-th slot of a posting: 20 resources, 33 times a day, every third one booked.
void make_slot(long i, Slot& s) {
    // The caller reuses one record, so without the clearing an open slot would keep the name and
    // city of the booked slot before it. The result depends on i alone, which gives both engines
    // the same rows.
    layout().clear(&s);
    // A day has 20 * 33 = 660 slots. For i = 1000 the resource is 0, the step is 50 % 33 = 17 and
    // the day is 1. No two values of i share all three, so the unique key meets no duplicates.
    long resource = i % 20, step = (i / 20) % 33, day = i / 660;
    SET(s.resourcename, "Resource " + std::to_string(resource));
    SET(s.date, std::to_string(81454 + day));
    // Steps run from 0 to 32, so the times go from 2880001 to 5760033 and differ within a day for
    // the same resource.
    s.time = static_cast<std::int32_t>(2880001 + step * 90001);
    // The remainder picks the weekday from the day number: 81454 % 7 = 2 gives "Tue".
    SET(s.day, days[(81454 + day) % 7]);
    s.duration = 90001;
    // The number changes once in 260 days, so 171,600 successive slots share one value and its key
    // has long runs of equal entries. The L suffix is needed because the value does not fit in 32
    // bits.
    SET(s.setuprecnumber, std::to_string(814545220001L + day / 260));
    // The other two thirds keep blank names, but still enter the DAT:PEOPLE key because their date
    // is filled.
    if (i % 3 == 0) {
        SET(s.lastname, "Lastname" + std::to_string(i % 997));
        SET(s.firstname, "First" + std::to_string(i % 89));
        SET(s.city, "Springfield");
        SET(s.state, "IL");
        SET(s.dayphone, "(555) 555-0100");
        SET(s.opid, "Operator");
        SET(s.booked, "Y");
        SET(s.reason, "Checkup");
    }
}

// The four keys must match the four CREATE INDEX statements in run_plain(), in their fields, order
// and uniqueness, or the two sides would be doing different work.
FileDefinition definition(const std::string& path) {
    FileDefinition def;
    def.disk_name = path;
    def.layout = &layout();
    def.keys = {
        {"DAT:OPENDATES",
         {"DAT:DATE", "DAT:TIME", "DAT:DAY", "DAT:RESOURCENAME"},
         true,
         "Dat:OpenDates"},
        {"DAT:RESOURCES",
         {"DAT:RESOURCENAME", "DAT:DATE", "DAT:TIME", "DAT:DAY"},
         false,
         "Dat:Resources"},
        {"DAT:RECNUMBER", {"DAT:SETUPRECNUMBER"}, false, "Dat:recnumber"},
        {"DAT:PEOPLE",
         {"DAT:LASTNAME", "DAT:FIRSTNAME", "DAT:DATE"},
         false,
         "who had appointments"},
    };
    return def;
}

// Both runs are timed with this on a clock that does not follow changes of the system time.
double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Times the appends and the key builds. Creating and opening the file comes before the clock
// starts, and a failing step prints the engine's last error and ends the process.
double run_engine(const std::string& path, long n) {
    File f(definition(path));
    if (!f.create() || !f.open(OpenMode::exclusive())) {
        std::fprintf(stderr, "cannot make %s: %s\n", path.c_str(),
                     std::string(last_error().text()).c_str());
        std::exit(1);
    }
    auto t0 = std::chrono::steady_clock::now();
    // This is the file's own record buffer: make_slot() writes straight into it and append() takes
    // the record from there, with no copy between.
    Slot& s = f.record_as<Slot>();
    for (long i = 0; i < n; ++i) {
        make_slot(i, s);
        if (!f.append()) {
            std::fprintf(stderr, "append: %s\n", std::string(last_error().text()).c_str());
            std::exit(1);
        }
    }
    // Appending leaves the keys alone, so they are built here in one pass. That is part of the
    // work being compared and stays inside the timing.
    if (!f.build_keys()) {
        std::fprintf(stderr, "build: %s\n", std::string(last_error().text()).c_str());
        std::exit(1);
    }
    double t = seconds_since(t0);
    // Confirms after the timing that the file holds as many records as were appended, so a short
    // file cannot pass as a fast one.
    if (f.records() != n)
        std::exit(1);
    return t;
}

// No statement here returns rows, so a row counts as a failure along with the real error codes.
void check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The baseline: the same rows from make_slot(), the same columns and the same indexes, through
// SQLite directly.
double run_plain(const std::string& path, long n) {
    sqlite3* db = nullptr;
    check(db, sqlite3_open(path.c_str(), &db));
    // The page size has to be set while the database is still empty. The cache size is negative
    // and so counts in KiB, 64 MiB in all.
    check(db, sqlite3_exec(db, "PRAGMA page_size = 4096; PRAGMA cache_size = -65536", 0, 0, 0));
    const Layout& l = layout();
    std::string create = "CREATE TABLE DAT (_pos INTEGER PRIMARY KEY";
    std::string insert = "INSERT INTO DAT VALUES (NULL";
    for (const Field& f : l.fields()) {
        // The layout holds strings, times and dates, so a field that is not a string is a number.
        // Strings compare without regard to ASCII case.
        bool text = f.type == FieldType::String;
        create +=
            ", " + std::string(Layout::bare_name(f.name)) +
            (text ? " TEXT NOT NULL DEFAULT '' COLLATE NOCASE" : " INTEGER NOT NULL DEFAULT 0");
        insert += ", ?";
    }
    create += ")";
    insert += ")";
    check(db, sqlite3_exec(db, create.c_str(), 0, 0, 0));

    // The table exists by now, just as run_engine() starts its clock with the file already created
    // and open.
    auto t0 = std::chrono::steady_clock::now();
    // One transaction around the inserts and index builds spares a commit per row.
    check(db, sqlite3_exec(db, "BEGIN IMMEDIATE", 0, 0, 0));
    sqlite3_stmt* st = nullptr;
    check(db, sqlite3_prepare_v2(db, insert.c_str(), -1, &st, nullptr));
    Slot s;
    for (long i = 0; i < n; ++i) {
        make_slot(i, s);
        const auto* base = reinterpret_cast<const char*>(&s);
        int p = 1;
        for (const Field& f : l.fields()) {
            const char* at = base + f.offset;
            if (f.type == FieldType::String) {
                // Drops the padding, so a blank field is stored as '', the value that the index
                // conditions below test for.
                std::size_t len = f.size;
                while (len > 0 && at[len - 1] == ' ')
                    --len;
                // SQLite is told not to copy the text and reads it from s during the step, so s
                // may be refilled only after that.
                sqlite3_bind_text(st, p++, at, static_cast<int>(len), SQLITE_STATIC);
            } else {
                // Time and date fields are 4-byte integers in the record.
                std::int32_t v;
                std::memcpy(&v, at, 4);
                sqlite3_bind_int64(st, p++, v);
            }
        }
        check(db, sqlite3_step(st));
        // Makes the statement ready for the next row; the loop then binds every parameter again.
        sqlite3_reset(st);
    }
    // An unfinalized statement would keep sqlite3_close from closing the database.
    sqlite3_finalize(st);
    // Written by hand to mirror definition(). The WHERE clauses leave out rows whose key fields
    // are all blank or zero.
    const char* indexes[] = {
        "CREATE UNIQUE INDEX DAT_OPENDATES ON DAT (DATE, TIME, DAY, RESOURCENAME) WHERE "
        "(DATE <> '' OR TIME <> 0 OR DAY <> '' OR RESOURCENAME <> '')",
        "CREATE INDEX DAT_RESOURCES ON DAT (RESOURCENAME, DATE, TIME, DAY) WHERE "
        "(RESOURCENAME <> '' OR DATE <> '' OR TIME <> 0 OR DAY <> '')",
        "CREATE INDEX DAT_RECNUMBER ON DAT (SETUPRECNUMBER) WHERE (SETUPRECNUMBER <> '')",
        "CREATE INDEX DAT_PEOPLE ON DAT (LASTNAME, FIRSTNAME, DATE) WHERE "
        "(LASTNAME <> '' OR FIRSTNAME <> '' OR DATE <> '')",
    };
    for (const char* sql : indexes)
        check(db, sqlite3_exec(db, sql, 0, 0, 0));
    // The commit is inside the timing, so the cost of writing the data out counts.
    check(db, sqlite3_exec(db, "COMMIT", 0, 0, 0));
    double t = seconds_since(t0);
    sqlite3_close(db);
    return t;
}

} // namespace

int main(int argc, char** argv) {
    long n = argc > 1 ? std::atol(argv[1]) : 1000000;
    // Text that is not a number reads as 0 and also leads to the usage line.
    if (n <= 0) {
        std::fprintf(stderr, "usage: %s [records]\n", argv[0]);
        return 2;
    }
    std::string dir = (std::filesystem::temp_directory_path() / "halvorin-bench-XXXXXX");
    // Fills in the X's of dir in place and creates the folder; the paths below rely on the
    // finished name.
    if (!::mkdtemp(dir.data()))
        return 1;
    // The two runs use separate files in one folder, so they share a disk but no data.
    double plain = run_plain(dir + "/plain.tps", n);
    double engine = run_engine(dir + "/dates.tps", n);
    std::filesystem::remove_all(dir);
    std::printf("append %ld slot records (31 fields) and build 4 keys\n", n);
    std::printf("  halvorin_db:      %8.3f s\n", engine);
    std::printf("  plain SQLite API: %8.3f s\n", plain);
    // Below 1 the engine is the faster one. The goal is not enforced, and the exit status stays 0
    // if it is missed.
    std::printf("  ratio:            %8.3f (goal <= 1.5)\n", engine / plain);
    return 0;
}

/*
 * Tests views that list the records of a keyed file in a chosen order and through a filter, one
 * page at a time. Each fixture builds a file in a fresh temporary folder, and the tests fill it
 * with slots around a fixed day. Most tests compare what a view lists with a plain scan of the
 * file that is filtered by the same view and sorted in memory, then walk the pages both ways and
 * again from each row. Limits on the number of records read check that a view narrows its reading
 * instead of passing over the whole file. A second fixture keeps just the resource key, so that
 * date filters have to be applied under each resource.
 */
#include "platform/db/file.h"
#include "platform/views/view.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace db = platform::db;
namespace expr = platform::expr;
using platform::views::OnFilterError;
using platform::views::Order;
using platform::views::Row;
using platform::views::View;

// The day that today() gives in the filters. The dates fill() makes, 81997 to 82003, all have five
// digits, so their text order is also their number order; tests that need the two to differ add
// odd spellings.
constexpr int today = 82000;

// A small slot-like record: resource, date as day-serial digits, time, day, last name.
struct Slot {
    // The fields have a fixed width and need not end in a zero byte: "Mon" takes all three bytes
    // of day. Read them through text_of with the right width.
    char resource[30];
    char date[10];
    std::int32_t time;
    char day[3];
    char last_name[25];
};

// The order of the fields here gives the numbers 0 to 4 that set_text and set_number take. The
// layout is static because the file definition keeps its address.
const db::Layout& slot_layout() {
    static const db::Layout layout = db::make_layout<Slot>(
        "DAT", {db::string_field("DAT:RESOURCENAME", &Slot::resource),
                db::string_field("DAT:DATE", &Slot::date), db::time_field("DAT:TIME", &Slot::time),
                db::string_field("DAT:DAY", &Slot::day),
                db::string_field("DAT:LASTNAME", &Slot::last_name)});
    return layout;
}

// Indexes into the key list that SetUp builds, so both must stay in the same order. They do not
// hold for ResourceFile, where the resource key is number 0.
enum { opendates, resources, people };

std::string text_of(const char* field, std::size_t width) {
    return std::string(db::clip(std::string_view(field, width)));
}

struct SlotFile : ::testing::Test {
    std::filesystem::path folder;
    std::unique_ptr<db::File> file;
    expr::NameTable globals;
    // Read through the globals table under the name FltDates, so a test can change it after the
    // filter is set.
    double flt_dates = today;
    bool resource_key_only = false; // no date-ordered key to read through and sort

    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "halvorin-views-XXXXXX").string();
        // mkdtemp writes the folder's real name over the X's in the string itself, which is why
        // pattern is not const and is copied to folder only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        db::FileDefinition d;
        d.disk_name = (folder / "dates.tps").string();
        d.layout = &slot_layout();
        d.keys = {
            {"DAT:OPENDATES",
             {"DAT:DATE", "DAT:TIME", "DAT:DAY", "DAT:RESOURCENAME"},
             true,
             "Dat:OpenDates"},
            {"DAT:RESOURCES",
             {"DAT:RESOURCENAME", "DAT:DATE", "DAT:TIME", "DAT:DAY"},
             false,
             "Dat:Resources"},
            {"DAT:PEOPLE", {"DAT:LASTNAME", "DAT:DATE"}, false, "who had appointments"},
        };
        // Leaves the resource key alone in the list, so its number drops from 1 to 0. The flag
        // must be set before SetUp runs.
        if (resource_key_only)
            d.keys = {d.keys[resources]};
        file = std::make_unique<db::File>(d);
        ASSERT_TRUE(file->create().ok());
        ASSERT_TRUE(file->open().ok());
        // The lambda reads the member each time it is called instead of capturing its value.
        globals.add(
            "FltDates", [this] { return expr::Value::number(flt_dates); }, false);
        globals.set_today([] { return today; });
    }

    void TearDown() override {
        // The file is closed and released before its folder is deleted.
        file->close_all();
        file.reset();
        std::filesystem::remove_all(folder);
    }

    // Writes one slot and leaves it in the file's record buffer. A failed ASSERT returns from this
    // helper alone; the calling test goes on, with the failure recorded.
    void add(const std::string& resource, const std::string& date, int time,
             const std::string& last_name = "") {
        const db::Layout& l = slot_layout();
        // Clears what the last add or read left in the buffer before the fields are set.
        file->clear_record();
        void* r = file->record();
        l.set_text(0, r, resource);
        l.set_text(1, r, date);
        l.set_number(2, r, time);
        l.set_text(3, r, "Mon");
        l.set_text(4, r, last_name);
        ASSERT_TRUE(file->add().ok()) << resource << " " << date << " " << time;
    }

    // Three resources, seven days around today, four times a day; every third slot booked.
    void fill() {
        // n runs on across the resources, 84 slots in all, and those where it divides by 3 get
        // "Smith": 28 of them. The names are unsorted and in mixed case, and the times run from 4
        // down to 1, so record order differs from each key's order.
        int n = 0;
        for (const char* resource : {"charlie", "Alpha", "bravo"})
            for (int d = today - 3; d <= today + 3; ++d)
                for (int t = 4; t >= 1; --t)
                    add(resource, std::to_string(d), t * 100000 + 1, ++n % 3 ? "" : "Smith");
    }

    View view(int key, std::vector<std::string> then_by = {}) {
        return View(*file, Order{key, std::move(then_by)});
    }

    // Every record the filter passes, in the order given: what a view must list.
    std::vector<std::int64_t> expected(View& v, bool (*less)(const Slot&, std::int64_t, const Slot&,
                                                             std::int64_t)) {
        // Uses the view's own accepts() for the filter, so the result checks which rows are listed
        // and in what order, but not what the filter means. The fixed counts in the tests, such as
        // 32 and 12, cover that.
        std::vector<std::pair<Slot, std::int64_t>> all;
        db::ScanSpec reading;
        file->scan(reading, [&](const void* record, std::int64_t position) {
            if (v.accepts(record)) {
                Slot s;
                // The sort runs after the scan has ended, so each slot is copied out of the record
                // passed to the callback.
                std::memcpy(&s, record, sizeof s);
                all.emplace_back(s, position);
            }
            return true;
        });
        std::sort(all.begin(), all.end(), [&](const auto& a, const auto& b) {
            // The comparisons end with the record position, which no two records share, so equal
            // keys still have one definite order.
            return less(a.first, a.second, b.first, b.second);
        });
        std::vector<std::int64_t> positions;
        for (const auto& [s, p] : all)
            positions.push_back(p);
        return positions;
    }

    static std::vector<std::int64_t> positions(const std::vector<Row>& rows) {
        std::vector<std::int64_t> p;
        for (const auto& r : rows)
            p.push_back(r.position);
        return p;
    }

    // Pages of `n` forward from the start, then backward from the end.
    static void expect_paging(View& v, const std::vector<std::int64_t>& want, std::size_t n) {
        std::vector<std::int64_t> forward;
        // The last row of a page is the mark from which after() goes on; an empty page ends the
        // walk.
        for (auto page = v.first(n); !page.empty(); page = v.after(page.back(), n)) {
            ASSERT_LE(page.size(), n);
            for (const auto& r : page)
                forward.push_back(r.position);
            // Stops a walk that never reaches an empty page, for instance when after() keeps
            // giving the same rows. One row more than wanted is let through so that EXPECT_EQ can
            // show it.
            ASSERT_LE(forward.size(), want.size() + 1);
        }
        EXPECT_EQ(forward, want);
        std::vector<std::int64_t> backward;
        for (auto page = v.last(n); !page.empty(); page = v.before(page.front(), n)) {
            auto p = positions(page);
            // before() gives its page in list order, not reversed, so the whole page goes in front
            // of those already gathered.
            backward.insert(backward.begin(), p.begin(), p.end());
            ASSERT_LE(backward.size(), want.size() + 1);
        }
        EXPECT_EQ(backward, want);
        // A page read again from any of its rows starts at that row.
        std::vector<Row> rows;
        for (auto page = v.first(n); !page.empty(); page = v.after(page.back(), n))
            rows.insert(rows.end(), page.begin(), page.end());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Near the end fewer than n rows remain: with 32 rows and n = 5, row 30 gives the two
            // rows 30 and 31.
            const std::size_t end = std::min(want.size(), i + n);
            ASSERT_EQ(positions(v.from_row(rows[i], n)),
                      std::vector<std::int64_t>(want.begin() + static_cast<std::ptrdiff_t>(i),
                                                want.begin() + static_cast<std::ptrdiff_t>(end)))
                << "from row " << i << " of " << rows.size();
        }
    }
};

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Restates the order of DAT:OPENDATES in plain code, with the resource compared regardless of
// case. The day is left out because add() writes "Mon" into every record.
bool by_opendates(const Slot& a, std::int64_t pa, const Slot& b, std::int64_t pb) {
    return std::make_tuple(text_of(a.date, 10), a.time, lower(text_of(a.resource, 30)), pa) <
           std::make_tuple(text_of(b.date, 10), b.time, lower(text_of(b.resource, 30)), pb);
}
// The order of DAT:RESOURCES, again without the constant day.
bool by_resources(const Slot& a, std::int64_t pa, const Slot& b, std::int64_t pb) {
    return std::make_tuple(lower(text_of(a.resource, 30)), text_of(a.date, 10), a.time, pa) <
           std::make_tuple(lower(text_of(b.resource, 30)), text_of(b.date, 10), b.time, pb);
}
bool by_position(const Slot&, std::int64_t pa, const Slot&, std::int64_t pb) {
    return pa < pb;
}

TEST_F(SlotFile, OpenSlotsFromTodayInDateOrderPageAlikeBothWays) {
    fill();
    View v = view(opendates);
    v.bind(&globals);
    ASSERT_TRUE(v.set_filter("(dat:lastname = '' and dat:date = > today())").ok);
    const auto want = expected(v, by_opendates);
    ASSERT_EQ(want.size(), 32u); // 3 resources x 4 days x 4 times, a third booked
    // Single rows, two sizes that do not divide 32, so the last page is a short one, and a size
    // that takes everything at once.
    for (std::size_t n : {1u, 5u, 7u, 100u})
        expect_paging(v, want, n);

    // The first page reads about what it shows, not the days before today.
    View fresh = view(opendates);
    fresh.bind(&globals);
    fresh.set_filter("(dat:lastname = '' and dat:date = > today())");
    EXPECT_EQ(positions(fresh.first(5)), std::vector<std::int64_t>(want.begin(), want.begin() + 5));
    // The three days before today hold 36 slots, so a view that began at the top of the key would
    // be far over this limit.
    EXPECT_LE(fresh.records_read(), 10u);
    // From a row's position: that row, then on.
    EXPECT_EQ(positions(fresh.from_position(want[3], 2)),
              std::vector<std::int64_t>(want.begin() + 3, want.begin() + 5));
}

TEST_F(SlotFile, OneDayInResourceOrderReadsThatDayOnly) {
    fill();
    View v = view(resources);
    v.bind(&globals);
    ASSERT_TRUE(v.set_filter("dat:date = FltDates").ok);
    // Changed after the filter was compiled, so 82001 is used only if the name is looked up again
    // when reading.
    flt_dates = today + 1;
    const auto want = expected(v, by_resources);
    ASSERT_EQ(want.size(), 12u);
    // Taken after expected(), so whatever that call costs is left out of the limit below.
    const auto read_before = v.records_read();
    EXPECT_EQ(positions(v.first(100)), want);
    // 16 at most, out of 84 records in the file.
    EXPECT_LE(v.records_read() - read_before, 12u + 4); // and a look-up of each resource
    expect_paging(v, want, 5);

    // The bound name is read at each read: another date selects another day.
    flt_dates = today - 3;
    EXPECT_EQ(positions(v.first(100)), expected(v, by_resources));
    std::vector<std::int64_t> each;
    v.for_each([&](const Row& r) {
        each.push_back(r.position);
        return true;
    });
    EXPECT_EQ(each, expected(v, by_resources));
}

TEST_F(SlotFile, NarrowingKeepsDatesSpelledOtherwise) {
    fill();
    add("delta", "0082000", 100); // leading zero
    add("delta", " 82000", 200);  // leading blank
    add("delta", "82000.0", 300); // a decimal point
    add("delta", "820001", 400);  // another number that shares the digits
    for (int key : {opendates, resources}) {
        View v = view(key);
        v.bind(&globals);
        ASSERT_TRUE(v.set_filter("dat:date = 82000 and dat:resourcename = 'delta'").ok);
        const auto rows = v.first(100);
        std::vector<int> times;
        for (const auto& r : rows)
            times.push_back(static_cast<const Slot*>(r.data())->time);
        // The spellings of one date sort differently as text, so only the set of slots is
        // compared. Time 400 must be missing, because 820001 is another number.
        std::sort(times.begin(), times.end());
        EXPECT_EQ(times, (std::vector<int>{100, 200, 300})) << key;
    }
}

TEST_F(SlotFile, LocatorLandsOnTheFirstRowAtOrAfterTheValue) {
    fill();
    View v = view(resources);
    v.bind(&globals);
    ASSERT_TRUE(v.set_filter("(dat:lastname = '' and dat:date = > today())").ok);
    const auto want = expected(v, by_resources);

    // The values are given in the order of the key's fields, and fewer than the key has will do.
    // Upper case finds "bravo", as names compare regardless of case.
    auto at = v.from_key({std::string("BRAVO")}, 3);
    ASSERT_EQ(at.size(), 3u);
    const auto it = std::find(want.begin(), want.end(), at.front().position);
    ASSERT_NE(it, want.end());
    EXPECT_EQ(text_of(static_cast<const Slot*>(at.front().data())->resource, 30), "bravo");
    // Every row before it sorts before "bravo".
    for (auto p = want.begin(); p != it; ++p) {
        // A row made of a position alone is enough for reread, which fetches the record from the
        // file.
        auto row = v.reread(Row{{}, *p});
        ASSERT_TRUE(row);
        EXPECT_LT(lower(text_of(static_cast<const Slot*>(row->data())->resource, 30)), "bravo");
    }
    // Between two values: the next one; beyond the last: nothing.
    auto between = v.from_key({std::string("b")}, 1);
    ASSERT_EQ(between.size(), 1u);
    EXPECT_EQ(between.front().position, at.front().position);
    EXPECT_TRUE(v.from_key({std::string("zulu")}, 1).empty());

    // Date order: the first open slot on or after a date, also one with no slots.
    View dates = view(opendates);
    dates.bind(&globals);
    dates.set_filter("(dat:lastname = '' and dat:date = > today())");
    auto day = dates.from_key({std::to_string(today + 2)}, 1);
    ASSERT_EQ(day.size(), 1u);
    EXPECT_EQ(text_of(static_cast<const Slot*>(day.front().data())->date, 10),
              std::to_string(today + 2));
    // A date before every listed one lands on the first row.
    auto early = dates.from_key({std::to_string(today - 10)}, 1);
    ASSERT_EQ(early.size(), 1u);
    EXPECT_EQ(early.front().position, dates.first(1).front().position);
}

TEST_F(SlotFile, OptionalKeyListsOnlyItsRecords) {
    fill();
    add("", "", 0);         // in no key: all of its components blank
    add("echo", "", 0, ""); // not in DAT:PEOPLE
    View v = view(people);
    const auto rows = v.first(1000);
    for (const auto& r : rows) {
        const Slot* s = static_cast<const Slot*>(r.data());
        EXPECT_FALSE(text_of(s->last_name, 25).empty() && text_of(s->date, 10).empty());
    }
    // The 84 slots of fill() without the two added above.
    EXPECT_EQ(rows.size(), 84u);
    // Also when the view reads through another key and sorts.
    View echo = view(people);
    ASSERT_TRUE(echo.set_filter("dat:resourcename = 'echo'").ok);
    // The resource key can find this record, but the view is in the order of DAT:PEOPLE and must
    // still leave it out.
    EXPECT_TRUE(echo.first(10).empty());
    View by_resource = view(resources);
    ASSERT_TRUE(by_resource.set_filter("dat:resourcename = 'echo'").ok);
    EXPECT_EQ(by_resource.first(10).size(), 1u);
}

TEST_F(SlotFile, OptionalKeyWithTheOthersAfterItListsEveryRecord) {
    fill();
    for (const char* resource : {"echo", "Alpha", "delta", "bravo"})
        add(resource, "", 0); // out of DAT:PEOPLE: last name and date blank
    add("", "", 0);
    add("foxtrot", "", 7, "Jones"); // in it by the name alone
    // The first tuple member puts the key's records, 0, before the others, 1. The others carry
    // nothing but their position, so they follow in record order.
    auto ordered = [](const Slot& a, std::int64_t pa, const Slot& b, std::int64_t pb) {
        auto key = [](const Slot& x, std::int64_t p) {
            const bool out = text_of(x.last_name, 25).empty() && text_of(x.date, 10).empty();
            return out ? std::make_tuple(1, std::string(), std::string(), p)
                       : std::make_tuple(0, lower(text_of(x.last_name, 25)), text_of(x.date, 10),
                                         p);
        };
        return key(a, pa) < key(b, pb);
    };
    // These cover a page break on either side of the step from the key's records to the rest; the
    // one for echo matches only a record outside the key, so the first part of the list is empty.
    const char* filters[] = {"", "dat:time < 300000", "dat:resourcename = 'echo'", "dat:date = ''"};
    for (const char* filter : filters) {
        SCOPED_TRACE(filter);
        View v(*file, Order{people, {}, true});
        v.bind(&globals);
        ASSERT_TRUE(v.set_filter(filter).ok);
        const auto want = expected(v, ordered);
        ASSERT_FALSE(want.empty());
        for (std::size_t n : {1u, 4u, 200u})
            expect_paging(v, want, n);
        std::vector<std::int64_t> each;
        v.for_each([&](const Row& r) {
            each.push_back(r.position);
            return true;
        });
        EXPECT_EQ(each, want);
    }
    View v(*file, Order{people, {}, true});
    // 84 slots from fill(), four in the loop, one blank and foxtrot make 90.
    EXPECT_EQ(v.first(1000).size(), 90u);
    EXPECT_FALSE(v.unkeyed(v.first(1).front().data()));
    EXPECT_TRUE(v.unkeyed(v.last(1).front().data()));
    // Ends at the key's own last record, "Smith", which sorts after "Jones", and not at the last
    // row of the list.
    ASSERT_EQ(v.last_in_key(1).size(), 1u);
    EXPECT_EQ(text_of(static_cast<const Slot*>(v.last_in_key(1).front().data())->last_name, 25),
              "Smith");
    // A locator lands among the key's records; past them come the others.
    const auto located = v.from_key({std::string("zzz")}, 3);
    ASSERT_EQ(located.size(), 3u);
    EXPECT_TRUE(v.unkeyed(located.front().data()));
}

TEST_F(SlotFile, FurtherFieldsOrderRowsOfEqualKeys) {
    // Equal last name and date: the time decides, not the record order.
    for (int t : {5, 3, 9, 1, 7})
        add("r", "82000", t, "Smith");
    add("r", "82001", 2, "Smith");
    View v = view(people, {"DAT:TIME"});
    std::vector<int> times;
    for (const auto& r : v.first(100))
        times.push_back(static_cast<const Slot*>(r.data())->time);
    // Time 2 comes last because its date, 82001, is part of the key and counts before the further
    // field.
    EXPECT_EQ(times, (std::vector<int>{1, 3, 5, 7, 9, 2}));
    std::vector<std::int64_t> all = positions(v.first(100));
    // With one row a page, each step starts between rows of equal key value, so the mark must take
    // the time into account as well as the key.
    expect_paging(v, all, 1);
    expect_paging(v, all, 4);
}

TEST_F(SlotFile, RecordOrderWithAFilter) {
    fill();
    View v = view(db::physical_order);
    v.bind(&globals);
    ASSERT_TRUE(v.set_filter("dat:date => today() and dat:lastname > ''").ok);
    const auto want = expected(v, by_position);
    // Of the 48 slots from today on, 16 have n divisible by 3: five for charlie, five for Alpha
    // and six for bravo.
    EXPECT_EQ(want.size(), 16u);
    expect_paging(v, want, 3);
    EXPECT_EQ(positions(v.from_position(want[5], 3)),
              std::vector<std::int64_t>(want.begin() + 5, want.begin() + 8));
    View day = view(db::physical_order);
    day.bind(&globals);
    ASSERT_TRUE(day.set_filter("dat:date = FltDates").ok);
    // flt_dates keeps its initial value here, so this is today's 12 slots in record order.
    expect_paging(day, expected(day, by_position), 5);
}

TEST_F(SlotFile, EveryOrderPagesAlikeAndReadsAgainFromAnyRow) {
    fill(); // the file's first record heads the people and record orders
    struct Case {
        int key;
        std::vector<std::string> then_by;
        bool (*less)(const Slot&, std::int64_t, const Slot&, std::int64_t);
    };
    const Case cases[] = {
        {opendates, {}, by_opendates},
        {resources, {}, by_resources},
        {people,
         {"DAT:TIME"},
         [](const Slot& a, std::int64_t pa, const Slot& b, std::int64_t pb) {
             return std::make_tuple(lower(text_of(a.last_name, 25)), text_of(a.date, 10), a.time,
                                    pa) < std::make_tuple(lower(text_of(b.last_name, 25)),
                                                          text_of(b.date, 10), b.time, pb);
         }},
        {db::physical_order, {}, by_position},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // No filter is set, so each view must list the whole file; every slot from fill() has a
        // date and so is in DAT:PEOPLE too.
        View v = view(c.key, c.then_by);
        const auto want = expected(v, c.less);
        for (std::size_t n : {1u, 6u})
            expect_paging(v, want, n);
    }
}

TEST_F(SlotFile, FilterThatDoesNotCompile) {
    fill();
    View browse = view(opendates);
    auto status = browse.set_filter("(dat:lastname = '' and dat:date = > todya())");
    EXPECT_FALSE(status.ok);
    // The message gives the name in capitals, though the filter has it in small letters; find()
    // tells the two apart.
    EXPECT_NE(status.error_text.find("TODYA"), std::string::npos);
    EXPECT_EQ(browse.first(1000).size(), 84u); // listed without the filter
    EXPECT_FALSE(browse.stopped());

    View report = view(opendates);
    // With Stop, a filter that fails to compile makes the view list nothing, where the default
    // above lists everything.
    EXPECT_FALSE(report.set_filter("dat:lastname >", OnFilterError::Stop).ok);
    EXPECT_TRUE(report.stopped());
    EXPECT_TRUE(report.first(10).empty());
    EXPECT_EQ(report.for_each([](const Row&) { return true; }), 0u);
    // A filter that compiles lifts the stop.
    EXPECT_TRUE(report.set_filter("dat:lastname > ''", OnFilterError::Stop).ok);
    // for_each returns the number of rows it passed on: the 28 slots named "Smith".
    EXPECT_EQ(report.for_each([](const Row&) { return true; }), 28u);
}

TEST_F(SlotFile, RereadSeesTheFileAsItIsNow) {
    fill();
    View v = view(opendates);
    auto rows = v.first(2);
    ASSERT_EQ(rows.size(), 2u);
    // get_at makes this the current record and fills the buffer, so put() writes back the changed
    // name under the same position.
    ASSERT_TRUE(file->get_at(rows[0].position).ok());
    slot_layout().set_text(4, file->record(), "Jones");
    ASSERT_TRUE(file->put().ok());
    auto again = v.reread(rows[0]);
    ASSERT_TRUE(again);
    EXPECT_EQ(text_of(static_cast<const Slot*>(again->data())->last_name, 25), "Jones");
    ASSERT_TRUE(file->get_at(rows[1].position).ok());
    ASSERT_TRUE(file->erase().ok());
    // reread gives an empty result for a record that has been erased, so callers must test it
    // before use.
    EXPECT_FALSE(v.reread(rows[1]));
}

// Only the resource key: a filter on the date bounds its second field, so the view reads
// under each resource from the bound on.
struct ResourceFile : SlotFile {
    static constexpr int key = 0;
    // Set in the constructor because gtest runs SetUp afterwards, and SetUp builds the key list
    // from the flag.
    ResourceFile() { resource_key_only = true; }

    // Many resources: some with every slot past, some fully booked, one spelled in two
    // cases, with odd date spellings and six-digit serials.
    void fill_many() {
        // The seed is fixed and the raw numbers are used with %, without a library distribution,
        // so the file is the same on every run and platform.
        std::mt19937 random(7);
        for (int r = 0; r < 30; ++r) {
            const std::string name = (r == 11 ? "RES " : "Res ") + std::to_string(100 + r);
            int from = today - 4;
            int to = today + 4;
            // Both rules hold for r = 10: the days would run from 82002 to 81999, so the loop
            // never runs and "Res 110" has no slots at all.
            if (r % 5 == 0)
                to = today - 1; // all past
            if (r % 7 == 3)
                from = today + 2; // all ahead
            for (int d = from; d <= to; ++d)
                for (int t = 1; t <= 3; ++t)
                    if (random() % 4 != 0)
                        add(name, std::to_string(d), t * 100000 + 1,
                            r % 9 == 4 || random() % 3 == 0 ? "Booked" : "");
        }
        // Its time, 1, is before the 100001 of the generated slots, so on that day the two
        // spellings belong to one resource and this slot comes first.
        add("res 111", std::to_string(today + 1), 1); // the other spelling of "RES 111"
        // As text "0082001" sorts before "82000", though the number is larger. Reading from the
        // bound's text alone would miss it, and the same goes for the leading blank below.
        add("Res 102", "0082001", 2);                 // leading zero
        add("Res 102", " 82003", 3);                  // leading blank
        add("Res 104", "900000", 4);                  // six digits, after the bound's text
    }

    void set_up(View& v, const std::string& text) {
        v.bind(&globals);
        // A failure here ends only this helper, not the calling test.
        ASSERT_TRUE(v.set_filter(text).ok) << text;
    }
};

TEST_F(ResourceFile, PagesUnderEachResourceMatchAFullRead) {
    fill_many();
    const char* filters[] = {
        "(dat:lastname = '' and dat:date = > today())",
        "dat:date >= today() - 1 and dat:date <= today() + 1 and dat:lastname = ''",
        "dat:date = FltDates",
        "dat:date > today() + 4", // only the odd spellings and the six-digit serial
    };
    flt_dates = today + 2;
    for (const char* filter : filters) {
        SCOPED_TRACE(filter);
        View v = view(key);
        set_up(v, filter);
        const auto want = expected(v, by_resources);
        ASSERT_FALSE(want.empty());
        // fill_many writes at most 30 x 9 x 3 + 4 = 814 records, so 1000 takes any list in one
        // page.
        for (std::size_t n : {1u, 4u, 13u, 1000u})
            expect_paging(v, want, n);
        std::vector<std::int64_t> each;
        v.for_each([&](const Row& r) {
            each.push_back(r.position);
            return true;
        });
        EXPECT_EQ(each, want);
    }

    // The first page reads about what it shows, not the slots before today.
    View fresh = view(key);
    set_up(fresh, "(dat:lastname = '' and dat:date = > today())");
    const auto want = expected(fresh, by_resources);
    EXPECT_EQ(positions(fresh.first(5)), std::vector<std::int64_t>(want.begin(), want.begin() + 5));
    // "Res 100" has dates up to 81999 only, so the first row lies under a later resource; the
    // limit leaves room for passing over it.
    EXPECT_LE(fresh.records_read(), 12u);
    // A filter that no record can pass reads nothing.
    View none = view(key);
    set_up(none, "dat:date > today() + 1 and dat:date < today()");
    EXPECT_TRUE(none.first(10).empty());
    // A date above 82001 and below 82000 cannot exist, and the view must see that from the bounds
    // alone.
    EXPECT_EQ(none.records_read(), 0u);
}

TEST_F(ResourceFile, APageReadAgainFromTheFileFirstRecordKeepsIt) {
    // The file's first record heads the list: its position is 1, the lowest there is.
    add("Res 000", std::to_string(today), 1);
    for (const char* resource : {"Res 001", "Res 000", "Res 002"})
        for (int d = today - 1; d <= today + 1; ++d)
            for (int t = 2; t <= 3; ++t)
                add(resource, std::to_string(d), t);
    View v = view(key);
    set_up(v, "(dat:lastname = '' and dat:date = > today())");
    const auto page = v.first(6);
    // "Res 000" has five slots from today on, so the sixth row is the first of "Res 001" and the
    // page crosses from one resource to the next.
    ASSERT_EQ(page.size(), 6u);
    ASSERT_EQ(page.front().position, 1);
    EXPECT_EQ(positions(v.from_row(page.front(), 6)), positions(page));
}

TEST_F(ResourceFile, FurtherFieldsUnderEachResource) {
    fill_many();
    // Slots with equal key values: the last name orders them.
    for (const char* name : {"Zed", "adams", "Moss", ""})
        add("Res 107", std::to_string(today + 1), 7, name);
    View v = view(key, {"DAT:LASTNAME"});
    set_up(v, "dat:date >= today()");
    const auto want =
        expected(v, [](const Slot& a, std::int64_t pa, const Slot& b, std::int64_t pb) {
            return std::make_tuple(lower(text_of(a.resource, 30)), text_of(a.date, 10), a.time,
                                   lower(text_of(a.last_name, 25)), pa) <
                   std::make_tuple(lower(text_of(b.resource, 30)), text_of(b.date, 10), b.time,
                                   lower(text_of(b.last_name, 25)), pb);
        });
    for (std::size_t n : {1u, 3u, 50u})
        expect_paging(v, want, n);
}

TEST_F(SlotFile, PagesFollowTheFileAsItChanges) {
    // A small file: the resource order reads the date range and sorts it.
    fill();
    View v = view(resources);
    v.bind(&globals);
    ASSERT_TRUE(v.set_filter("(dat:lastname = '' and dat:date = > today())").ok);
    expect_paging(v, expected(v, by_resources), 5);
    add("aaa", std::to_string(today + 1), 100);
    add("zzz", std::to_string(today + 2), 100);
    // This is the "aaa" slot just added, so erasing it changes the start of the list once more.
    auto first = v.first(1);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_TRUE(file->get_at(first.front().position).ok());
    ASSERT_TRUE(file->erase().ok());
    // The expected rows are worked out anew, and the same view object has to follow both the added
    // and the erased records.
    expect_paging(v, expected(v, by_resources), 5);
}

TEST_F(ResourceFile, SixDigitSerialsBelowTheBoundsTextAreLeftOut) {
    fill_many();
    // 100000 is a larger number than 82000, so accepts() passes it, but its text sorts before
    // "82000", where reading under each resource begins.
    add("Res 106", "100000", 5); // a larger number whose text sorts before the bound's
    View v = view(key);
    set_up(v, "(dat:lastname = '' and dat:date = > today())");
    auto want = expected(v, by_resources);
    std::vector<std::int64_t> got;
    v.for_each([&](const Row& r) {
        got.push_back(r.position);
        return true;
    });
    // expected() tests every record by the filter and so counts this slot; the view lists exactly
    // one fewer.
    ASSERT_EQ(got.size() + 1, want.size());
    auto missing = want;
    // Takes out of want each position the view listed, which leaves the one it passed over.
    missing.erase(std::remove_if(missing.begin(), missing.end(),
                                 [&](std::int64_t p) {
                                     return std::find(got.begin(), got.end(), p) != got.end();
                                 }),
                  missing.end());
    ASSERT_EQ(missing.size(), 1u);
    auto row = v.reread(Row{{}, missing.front()});
    ASSERT_TRUE(row);
    EXPECT_EQ(text_of(static_cast<const Slot*>(row->data())->date, 10), "100000");
    // The one after the bound's text is listed.
    bool listed = false;
    for (auto p : got)
        listed = listed || text_of(static_cast<const Slot*>(v.reread(Row{{}, p})->data())->date,
                                   10) == "900000";
    EXPECT_TRUE(listed);
}

TEST_F(ResourceFile, LocatorsLandOnTheFirstOpenSlotAtOrAfterTheValues) {
    fill_many();
    View v = view(key);
    set_up(v, "(dat:lastname = '' and dat:date = > today())");
    const auto want = expected(v, by_resources);
    auto resource_of = [&](std::int64_t p) {
        // Dereferences the result of reread directly, which holds because the positions come from
        // want and this test erases nothing.
        return lower(text_of(static_cast<const Slot*>(v.reread(Row{{}, p})->data())->resource, 30));
    };
    auto date_of = [&](std::int64_t p) {
        return text_of(static_cast<const Slot*>(v.reread(Row{{}, p})->data())->date, 10);
    };
    // Every resource (in either case), one with every slot past, values between names and
    // past the last one.
    std::vector<std::string> values = {"",        "a",        "res 1",   "Res 115", "res 120",
                                       "RES 111", "Res 1115", "Res 129", "Res 13",  "zulu"};
    for (int r = 0; r < 30; ++r)
        values.push_back("RES " + std::to_string(100 + r));
    for (const auto& value : values) {
        SCOPED_TRACE(value);
        // want is sorted by resource without regard to case, so the first match is where the
        // locator must land.
        const auto it = std::find_if(want.begin(), want.end(), [&](std::int64_t p) {
            return resource_of(p) >= lower(value);
        });
        const std::vector<std::int64_t> tail(it, std::min(want.end(), it + 6));
        EXPECT_EQ(positions(v.from_key({value}, 6)), tail);
    }
    // A resource and a date: its first open slot on or after that date.
    for (const int day : {today - 10, today + 2, today + 9}) {
        const std::string date = std::to_string(day);
        const auto it = std::find_if(want.begin(), want.end(), [&](std::int64_t p) {
            const auto r = resource_of(p);
            // The date counts only within the same resource; any later resource qualifies whatever
            // its date.
            return r > "res 103" || (r == "res 103" && date_of(p) >= date);
        });
        const std::vector<std::int64_t> tail(it, std::min(want.end(), it + 4));
        EXPECT_EQ(positions(v.from_key({std::string("Res 103"), date}, 4)), tail) << date;
    }
}

} // namespace

// Time to the first page of the open-slots view and to all slots of one day in resource
// order, and to the first page and a locator's jump of the open slots in resource order
// (the filter bounds the key's second field), on files of 100,000 and 1,000,000 slots (or
// the counts given as arguments), half of them past.
// Baseline: the engine's own keyed read of the same rows, without filter or view, in the
// same run.

#include "platform/db/file.h"
#include "platform/views/view.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace db = platform::db;
namespace expr = platform::expr;

// 20 resources with 20 times each make 400 slots a day, so 100,000 slots span 250 days.
constexpr int resources = 20;
constexpr int times_per_day = 20;

// The in-memory record. layout() describes it through member pointers, so a field added here stays
// unknown to the file until it is listed there.
struct Slot {
    char resource[30];
    char date[10];
    std::int32_t time;
    char day[3];
    char last_name[25];
    char first_name[20];
    char reason[30];
    char memo[255];
};

// Built once and kept for the whole process, because the file definition stores its address. The
// position in this list is the field number that run() passes to set_text() and set_number(): 0 is
// the resource, 4 the last name.
const db::Layout& layout() {
    static const db::Layout l = db::make_layout<Slot>(
        "DAT",
        {db::string_field("DAT:RESOURCENAME", &Slot::resource),
         db::string_field("DAT:DATE", &Slot::date), db::time_field("DAT:TIME", &Slot::time),
         db::string_field("DAT:DAY", &Slot::day),
         db::string_field("DAT:LASTNAME", &Slot::last_name),
         db::string_field("DAT:FIRSTNAME", &Slot::first_name),
         db::string_field("DAT:REASON", &Slot::reason), db::memo_field("DAT:MEMO", &Slot::memo)});
    return l;
}

// Takes its own copy to sort. It needs at least one sample; for the usual 15 the result is the one
// at index 7.
double median_ms(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Calls `f` `repeats` times and returns the median in milliseconds. The default of 15 is also the
// divisor for `jump_reads` in run(), so the two have to change together.
template <class F>
double time_ms(F&& f, int repeats = 15) {
    std::vector<double> samples;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        const auto end = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    return median_ms(samples);
}

// Builds one file of `count` slots, times the reads on it and prints the figures. A failed create
// or key build prints a line and returns, and main() goes on with the next count.
void run(const std::filesystem::path& folder, std::int64_t count) {
    db::FileDefinition d;
    d.disk_name = (folder / ("dates" + std::to_string(count) + ".tps")).string();
    d.layout = &layout();
    // The position in this list is the order number used by the views and scans below: 0 is by
    // date, 1 is by resource.
    d.keys = {
        {"DAT:OPENDATES",
         {"DAT:DATE", "DAT:TIME", "DAT:DAY", "DAT:RESOURCENAME"},
         true,
         "Dat:OpenDates"},
        {"DAT:RESOURCES",
         {"DAT:RESOURCENAME", "DAT:DATE", "DAT:TIME", "DAT:DAY"},
         false,
         "Dat:Resources"},
        {"DAT:PEOPLE", {"DAT:LASTNAME", "DAT:FIRSTNAME", "DAT:DATE"}, false, "people"},
    };
    db::File file(d);
    if (!file.create().ok() || !file.open(db::OpenMode::exclusive()).ok()) {
        std::printf("cannot create %s\n", d.disk_name.c_str());
        return;
    }
    // Slots centred on today: half of them lie in the past.
    const std::int32_t today = expr::clock_today();
    const std::int64_t per_day = resources * times_per_day;
    // Rounded up to whole days. 100,000 slots give 250 days, from today - 125 to today + 124.
    const std::int64_t days = (count + per_day - 1) / per_day;
    const std::int32_t first_day = today - static_cast<std::int32_t>(days / 2);
    const auto build_start = std::chrono::steady_clock::now();
    std::int64_t n = 0;
    // Each loop also tests `n`, so the last day may stay partly filled and the file holds exactly
    // `count` slots.
    for (std::int64_t day = 0; day < days && n < count; ++day)
        for (int r = 0; r < resources && n < count; ++r)
            for (int t = 0; t < times_per_day && n < count; ++t, ++n) {
                file.clear_record();
                void* rec = file.record();
                // The numbers are not padded, so in text order "Resource 10" comes before
                // "Resource 2".
                layout().set_text(0, rec, "Resource " + std::to_string(r));
                layout().set_text(1, rec, std::to_string(first_day + day));
                layout().set_number(2, rec, 2880001 + t * 90000);
                layout().set_text(3, rec, "Mon");
                // One slot in three is booked. The others keep the blank last name left by
                // clear_record(), which the filters below look for.
                if (n % 3 == 0)
                    layout().set_text(4, rec, "Booked " + std::to_string(n % 1000));
                file.append();
            }
    // The keys are built once, after the last append, and before the first keyed read that depends
    // on them.
    if (!file.build_keys().ok()) {
        std::printf("key build failed\n");
        return;
    }
    const double build_s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - build_start).count();

    expr::NameTable globals;
    // The getter below captures this variable by reference, so it has to outlive the views that
    // evaluate FltDates.
    double flt_dates = today + 10;
    globals.add(
        "FltDates", [&] { return expr::Value::number(flt_dates); }, false);

    // Open slots, first page of 20 in date order.
    platform::views::View open(file, {0, {"DAT:RESOURCENAME"}});
    open.bind(&globals);
    open.set_filter("(dat:lastname = '' and dat:date = > today())");
    std::size_t rows = 0;
    const double open_ms = time_ms([&] { rows = open.first(20).size(); });
    // The baseline starts at today in the same order but does not skip booked slots. It stops
    // after 20 records, while the view, with a third of the slots booked, has to pass about 30 to
    // list 20.
    const double open_base_ms = time_ms([&] {
        db::ScanSpec reading;
        reading.order = 0;
        reading.low = db::KeyBound{{std::to_string(today)}, true};
        reading.limit = 20;
        file.scan(reading, [](const void*, std::int64_t) { return true; });
    });

    // One day in resource order.
    platform::views::View day(file, {1, {}});
    day.bind(&globals);
    // FltDates is today + 10, a day that exists only if the file reaches that far: 8,000 slots
    // make 20 days and end at today + 9, so the view would list nothing.
    day.set_filter("dat:date = FltDates");
    std::size_t day_rows = 0;
    // The limit is far above the 400 slots of a full day, so the whole day is returned.
    const double day_ms = time_ms([&] { day_rows = day.first(100000).size(); });
    // Both bounds name the same day and include it, so the scan covers that day's slots, here in
    // time order instead of resource order.
    const double day_base_ms = time_ms([&] {
        db::ScanSpec reading;
        reading.order = 0;
        reading.low = db::KeyBound{{std::to_string(today + 10)}, true};
        reading.high = db::KeyBound{{std::to_string(today + 10)}, true};
        file.scan(reading, [](const void*, std::int64_t) { return true; });
    });

    // Open slots in resource order: a read under each resource from today on.
    platform::views::View by_resource(file, {1, {}});
    by_resource.bind(&globals);
    by_resource.set_filter("(dat:lastname = '' and dat:date = > today())");
    std::size_t resource_rows = 0;
    // The same view serves all 15 runs, so work done only on its first read does not show in the
    // median. `fresh_ms` below includes that work in every sample.
    const double resource_ms = time_ms([&] { resource_rows = by_resource.first(20).size(); });
    // A view made afresh first chooses its plan (it counts the ranges it could sort).
    const double fresh_ms = time_ms([&] {
        platform::views::View v(file, {1, {}});
        v.bind(&globals);
        v.set_filter("(dat:lastname = '' and dat:date = > today())");
        v.first(20);
    });
    std::size_t jump_rows = 0;
    // The view's counter is cumulative, so the reads of the first-page runs above have to be
    // subtracted.
    const std::uint64_t reads_before = by_resource.records_read();
    const double jump_ms =
        time_ms([&] { jump_rows = by_resource.from_key({std::string("Resource 12")}, 20).size(); });
    // 15 is the default number of repeats in time_ms(), which makes this the average number of
    // records read per jump.
    const double jump_reads = static_cast<double>(by_resource.records_read() - reads_before) / 15;
    // Baseline: a keyed read of as many rows from today on.
    const double resource_base_ms = time_ms([&] {
        db::ScanSpec reading;
        reading.order = 0;
        reading.low = db::KeyBound{{std::to_string(today)}, true};
        reading.limit = 20;
        file.scan(reading, [](const void*, std::int64_t) { return true; });
    });

    std::printf("%lld slots (built in %.1f s)\n", static_cast<long long>(count), build_s);
    std::printf("  open slots, first page (%zu rows): view %.3f ms, raw keyed read %.3f ms, "
                "ratio %.2f\n",
                rows, open_ms, open_base_ms, open_ms / open_base_ms);
    std::printf("  one day by resource (%zu rows):   view %.3f ms, raw keyed read %.3f ms, "
                "ratio %.2f\n",
                day_rows, day_ms, day_base_ms, day_ms / day_base_ms);
    std::printf("  open slots by resource, first page (%zu rows): view %.3f ms, raw keyed read "
                "%.3f ms, ratio %.2f\n",
                resource_rows, resource_ms, resource_base_ms, resource_ms / resource_base_ms);
    std::printf("  open slots by resource, fresh view's first page: view %.3f ms, raw keyed read "
                "%.3f ms, ratio %.2f\n",
                fresh_ms, resource_base_ms, fresh_ms / resource_base_ms);
    std::printf("  open slots by resource, locator jump (%zu rows, %.0f records read): view "
                "%.3f ms, raw keyed read %.3f ms, ratio %.2f\n",
                jump_rows, jump_reads, jump_ms, resource_base_ms, jump_ms / resource_base_ms);
    // main() deletes the folder after the last count, so the file is closed before returning.
    file.close_all();
}

} // namespace

// Arguments are slot counts. atoll() turns text that is not a number into 0, and the loop below
// skips counts that are not positive.
int main(int argc, char** argv) {
    std::vector<std::int64_t> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoll(argv[i]));
    if (counts.empty())
        counts = {100000, 1000000};
    const auto folder = std::filesystem::temp_directory_path() / "halvorin-views-bench";
    std::filesystem::create_directories(folder);
    for (auto c : counts)
        if (c > 0)
            run(folder, c);
    std::filesystem::remove_all(folder);
    return 0;
}

// Time to the first page and to a page down of the open-slots browse (the list control
// filled through its pictures), on files of 100,000 and 1,000,000 slots (or the counts given
// as arguments). Baseline: the same view's own reads of the same rows, in the same run. The
// figures must not grow with the file.

#include "platform/classlib/list_browser.h"
#include "platform/db/file.h"
#include "platform/ui/application.h"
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
namespace ui = platform::ui;
namespace views = platform::views;
namespace cl = platform::classlib;

// With times_per_day this makes 400 slots a day, so 100,000 slots span 250 days and 1,000,000 span
// 2500.
constexpr int resources = 20;
constexpr int times_per_day = 20;

struct Slot {
    char date[10];
    std::int32_t time;
    char day[3];
    std::int32_t duration;
    char resource[30];
    char holiday[1];
    char last_name[25];
    char memo[255];
};

// The order of the fields sets the indexes used with set_text, set_number and text below: 0 is the
// date, 1 the time, 2 the day, 3 the duration, 4 the resource and 6 the last name.
const db::Layout& layout() {
    static const db::Layout l = db::make_layout<Slot>(
        "DAT",
        {db::string_field("DAT:DATE", &Slot::date), db::time_field("DAT:TIME", &Slot::time),
         db::string_field("DAT:DAY", &Slot::day), db::time_field("DAT:DURATION", &Slot::duration),
         db::string_field("DAT:RESOURCENAME", &Slot::resource),
         db::string_field("DAT:HOLIDAY", &Slot::holiday),
         db::string_field("DAT:LASTNAME", &Slot::last_name),
         db::memo_field("DAT:MEMO", &Slot::memo)});
    return l;
}

// Returns the median, so a few slow samples do not move the result: of 25 sorted samples it takes
// the one at index 12. At least one repeat is needed, as an empty list has no middle.
template <class F>
double time_ms(F&& f, int repeats = 25) {
    std::vector<double> samples;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        const auto end = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// The open-slot browse's list: date with the row icon, day, time, duration, resource, holiday.
class OpenSlots : public cl::ListBrowser {
public:
    using ListBrowser::ListBrowser;

protected:
    void fill_row(const views::Row& row, cl::BrowseRow& out) override {
        ListBrowser::fill_row(row, out);
        // Set after the base class has filled the row, so that its work cannot replace the choice.
        // A blank last name means an open slot and gives 2, a booked one gives 1.
        out.icon = layout().text(6, row.data()).empty() ? 2 : 1;
    }
};

ui::WindowDesc window_desc() {
    ui::WindowDesc d;
    d.title = "Schedule Appointments";
    d.at = {0, 0, 358, 171};
    // The columns must stand in the same order as the add_column calls in run(). Both put the day
    // before the time, while the record has the time first.
    d.controls.push_back(
        ui::list({ui::column("Date", 57, "@d2"), ui::column("Day", 18, "@s3"),
                  ui::column("Time", 37, "@t03"), ui::column("Duration", 39, "@T1"),
                  ui::column("Resource", 108, "@s30"), ui::column("Holiday", 33, "@s1")})
            .icons_()
            .at_(4, 20, 340, 120));
    return d;
}

// Builds a file of the given size, then times the browse and the view on it. If the file or its
// keys cannot be made it says so and returns, and main goes on with the next size.
void run(const std::filesystem::path& folder, std::int64_t count) {
    db::FileDefinition d;
    d.disk_name = (folder / ("dates" + std::to_string(count) + ".tps")).string();
    d.layout = &layout();
    d.keys = {{"DAT:OPENDATES",
               {"DAT:DATE", "DAT:TIME", "DAT:DAY", "DAT:RESOURCENAME"},
               true,
               "Dat:OpenDates"},
              {"DAT:RESOURCES",
               {"DAT:RESOURCENAME", "DAT:DATE", "DAT:TIME", "DAT:DAY"},
               false,
               "Dat:Resources"}};
    db::File file(d);
    if (!file.create().ok() || !file.open(db::OpenMode::exclusive()).ok()) {
        std::printf("cannot create %s\n", d.disk_name.c_str());
        return;
    }
    // Slots centred on today: half of them lie in the past, a third are booked.
    const std::int32_t today = expr::clock_today();
    const std::int64_t per_day = resources * times_per_day;
    // Rounded up, so a count that is not a multiple of 400 leaves the last day part filled. For
    // 100,000 slots the 250 days run from 125 days before today to 124 after it.
    const std::int64_t days = (count + per_day - 1) / per_day;
    const std::int32_t first_day = today - static_cast<std::int32_t>(days / 2);
    const auto build_start = std::chrono::steady_clock::now();
    std::int64_t n = 0;
    // The three loops share n and test it, so filling stops at exactly count records even in the
    // middle of a day.
    for (std::int64_t day = 0; day < days && n < count; ++day)
        for (int r = 0; r < resources && n < count; ++r)
            for (int t = 0; t < times_per_day && n < count; ++t, ++n) {
                file.clear_record();
                void* rec = file.record();
                // The day number is stored as text, which sorts in date order as long as the
                // numbers have the same count of digits.
                layout().set_text(0, rec, std::to_string(first_day + day));
                // Starts at 08:00 and steps by a quarter of an hour, 90000 hundredths of a second;
                // the last of the 20 times is 4590001, or 12:45.
                layout().set_number(1, rec, 2880001 + t * 90000);
                layout().set_text(2, rec, "Mon");
                layout().set_number(3, rec, 90001);
                layout().set_text(4, rec, "Resource " + std::to_string(r));
                // A last name marks the slot as booked, and the filter below then passes it over.
                // The reads therefore have to skip rows, as they would in real use.
                if (n % 3 == 0)
                    layout().set_text(6, rec, "Booked " + std::to_string(n % 1000));
                file.append();
            }
    // The appends leave the keys to this call, and the ordered reads below depend on it.
    if (!file.build_keys().ok()) {
        std::printf("key build failed\n");
        return;
    }
    const double build_s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - build_start).count();

    views::View view(file);
    ui::Window window(window_desc());
    window.open();
    OpenSlots browse(window, 1, file, view);
    for (const char* f :
         {"DAT:DATE", "DAT:DAY", "DAT:TIME", "DAT:DURATION", "DAT:RESOURCENAME", "DAT:HOLIDAY"}) {
        browse.add_column(f);
    }
    browse.set_icons({"~mark.ico", "~openfold.ico"});
    // Order and filter are in place before the first timing. The baseline reads through the same
    // view object, so both sides work on the same selection of open slots after today.
    browse.add_order(views::Order{0, {"DAT:RESOURCENAME"}});
    browse.set_filter("(dat:lastname = '' and dat:date = > today())");
    // The row count comes from the size of the list control, and the baseline asks the view for
    // the same number.
    const std::size_t page = static_cast<std::size_t>(browse.page_size());

    // First page.
    const double first_ms = time_ms([&] { browse.reset(); });
    // Keeps the first page from the last sample; its rows are the starting point for the page-down
    // timing.
    std::vector<views::Row> rows;
    const double first_base_ms = time_ms([&] { rows = view.first(page); });

    // Page down from the first page, and from a page in the middle of the list.
    auto page_down_ms = [&](const std::vector<views::Row>& start) {
        // A page down moves the list, so each sample first returns it to the start page. The
        // reload is then timed alone and subtracted: 1.8 ms for both less 1.1 ms for the reload
        // leaves 0.7 ms. The start page must hold at least one row.
        double browse_ms = time_ms([&] {
            browse.reload_at(start.front().data(), start.front().position);
            browse.page_down();
        });
        double reload_ms =
            time_ms([&] { browse.reload_at(start.front().data(), start.front().position); });
        double base_ms = time_ms([&] { (void)view.after(start.back(), page); });
        // The difference of two separate medians can fall slightly below zero through noise, so it
        // is held at zero.
        return std::pair{std::max(0.0, browse_ms - reload_ms), base_ms};
    };
    auto [down_ms, down_base_ms] = page_down_ms(rows);
    // A made-up row to read on from, dated about halfway through the future slots: for 100,000
    // slots, 62 days ahead of 124. Its other key fields are blank and sort before real values, so
    // reading starts with the first open slot of that day.
    views::Row middle_anchor;
    // The buffer must have the full record size before clear() and set_text() write into it.
    middle_anchor.record.assign(layout().record_size(), 0);
    layout().clear(middle_anchor.record.data());
    layout().set_text(0, middle_anchor.record.data(), std::to_string(today + days / 4));
    auto middle = view.after(middle_anchor, page);
    auto [deep_ms, deep_base_ms] = page_down_ms(middle);

    std::printf("%lld slots (built in %.1f s), %zu rows a page\n", static_cast<long long>(count),
                build_s, page);
    std::printf("  first page:            browse %.3f ms, view's own read %.3f ms, ratio %.2f\n",
                first_ms, first_base_ms, first_ms / first_base_ms);
    std::printf("  page down (top):       browse %.3f ms, view's own read %.3f ms, ratio %.2f\n",
                down_ms, down_base_ms, down_ms / down_base_ms);
    std::printf("  page down (mid-list):  browse %.3f ms, view's own read %.3f ms, ratio %.2f\n",
                deep_ms, deep_base_ms, deep_ms / deep_base_ms);
    // The window goes before the file that its list reads from.
    window.close();
    file.close_all();
}

} // namespace

int main(int argc, char** argv) {
    // Windows are opened in run(), so the application object has to exist first.
    ui::ensure_application();
    std::vector<std::int64_t> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoll(argv[i]));
    if (counts.empty())
        counts = {100000, 1000000};
    const auto folder = std::filesystem::temp_directory_path() / "halvorin-browse-bench";
    std::filesystem::create_directories(folder);
    // The sizes run one after another, so the printed blocks can be compared to see whether a time
    // grows with the file.
    for (auto c : counts)
        if (c > 0)
            run(folder, c);
    std::filesystem::remove_all(folder);
    return 0;
}

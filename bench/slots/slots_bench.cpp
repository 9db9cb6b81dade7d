// Time from starting Browsedates (as the F5 gate does) to its first page shown, and from a
// date typed in its locator to the page at that date; the same for OpenResources with a
// resource name. Slots files of 100,000 and 1,000,000 slots (or the counts given), half of
// them in the past, a tenth booked, 20 resources with 20 times a day. Baseline: the view's
// own read of the same page (a fresh view with the open-slot filter for the first page, a
// key read for the jump), measured in the same run. The figures must not grow with the file.
//
//     booking_slots_bench [slots ...]      (default 100000 1000000; 20000 for a quick run)

#include "booking/browsedates.h"
#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "platform/classlib/window_controller_context.h"
#include "platform/format/clock.h"
#include "platform/format/date.h"
#include "platform/format/picture.h"
#include "platform/ui/testing/driver.h"
#include "platform/views/view.h"
#include "shell/globals.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace cl = platform::classlib;
namespace db = platform::db;
namespace fmt = platform::format;
namespace ui = platform::ui;
namespace views = platform::views;
using namespace halvorin;
using namespace halvorin::data;

// Together these give 400 slots a day, so 100,000 slots cover 250 days and 1,000,000 cover 2,500.
constexpr int resources = 20;
constexpr int times_per_day = 20;
// measure() looks up the window of either procedure by this one title, so both windows have to
// carry it.
constexpr const char* title = "Schedule Appointments";
// Has to stay the same condition as the browses' own filter, or the baseline would read other rows
// than the window lists.
constexpr std::string_view filter = "(dat:lastname = '' and dat:date = > today())";

double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The median of `repeats` runs of `f`, in milliseconds; `before` runs untimed ahead of each.
double median_ms(int repeats, const std::function<void(int)>& f,
                 const std::function<void(int)>& before = {}) {
    // Needs at least one repeat, because the result is the element at size / 2: index 4 of nine
    // samples, the upper of the two middle ones for an even count.
    std::vector<double> samples;
    for (int i = 0; i < repeats; ++i) {
        if (before)
            before(i);
        const auto t0 = std::chrono::steady_clock::now();
        f(i);
        samples.push_back(ms_since(t0));
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// The error text is fetched here, so call this directly after the operation that failed.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s: %s\n", what, std::string(db::last_error().text()).c_str());
    std::exit(1);
}

// Starting at 10 keeps the numbers at two digits, "Resource 10" to "Resource 29" for the 20
// resources, so text order is also number order.
std::string resource_name(int r) {
    return "Resource " + std::to_string(10 + r);
}

// Each browse time stands beside its baseline, in milliseconds. `rows` is the page size found in
// the window, and the baseline reads ask for exactly as many.
struct Figures {
    double open_ms = 0, open_base_ms = 0, jump_ms = 0, jump_base_ms = 0;
    std::size_t rows = 0;
};

// `locate_text(i)` is typed into the locator; `locate_key(i)` is the same place as a key value.
Figures measure(ui::testing::Driver& driver, void (*procedure)(), views::Order order,
                const std::function<std::string(int)>& locate_text,
                const std::function<db::Value(int)>& locate_key, int locator) {
    constexpr int repeats = 9;
    Figures f;
    f.open_ms = median_ms(
        repeats,
        [&](int) {
            driver.start(procedure, 50000);
            driver.run();
        },
        [&](int i) {
            // The first repeat has no window to close. Later ones close the window of the repeat
            // before, and the run() that follows stays outside the timing. The last window is left
            // open for the locator jumps.
            if (i > 0)
                driver.window(title).close();
            driver.run();
        });
    auto w = driver.window(title);
    f.rows = w.rows(booking::browsedates_window::list).size();
    if (f.rows == 0) {
        std::fprintf(stderr, "the browse listed nothing\n");
        std::exit(1);
    }
    f.jump_ms = median_ms(repeats, [&](int i) { w.type(locator, locate_text(i)); });
    w.close();
    driver.run();

    // A new view for every sample, because opening the browse also makes its view and sets its
    // filter each time.
    f.open_base_ms = median_ms(repeats, [&](int) {
        views::View view(dates_file(), order);
        view.set_filter(filter);
        if (view.first(f.rows).empty())
            std::exit(1);
    });
    // The jumps are typed into a browse that is already open, so their baseline likewise keeps one
    // view and times only from_key().
    views::View view(dates_file(), order);
    view.set_filter(filter);
    f.jump_base_ms = median_ms(repeats, [&](int i) {
        if (view.from_key({locate_key(i)}, f.rows).empty())
            std::exit(1);
    });
    return f;
}

void print(const char* what, const Figures& f) {
    std::printf("  %s (%zu rows a page)\n", what, f.rows);
    std::printf("    first page:    browse %8.3f ms, view's own read %7.3f ms, ratio %6.1f\n",
                f.open_ms, f.open_base_ms, f.open_ms / f.open_base_ms);
    std::printf("    locator jump:  browse %8.3f ms, view's own read %7.3f ms, ratio %6.1f\n",
                f.jump_ms, f.jump_base_ms, f.jump_ms / f.jump_base_ms);
}

void run(std::int64_t count) {
    // mkdtemp() overwrites the X's in place, so from then on `dir` holds the real name, which the
    // cleanup at the end needs.
    std::string dir = (std::filesystem::temp_directory_path() / "halvorin-slots-XXXXXX");
    if (!::mkdtemp(dir.data()))
        std::exit(1);
    // From here relative names, such as the ini file's below, resolve inside the temporary
    // directory.
    std::filesystem::current_path(dir);
    shell::load_globals();
    shell::AppErrors.set_up();
    shell::AppSettings.set_up("halvorin.ini");
    datafilesinit(shell::AppErrors);
    cl::set_frame_context({[] {
                               return cl::RequestRefs{shell::PendingRequest(),
                                                      shell::PendingResponse(),
                                                      shell::PendingVcrRequest()};
                           },
                           &shell::AppErrors, &shell::AppSettings});

    // The clock is pinned so that the filter's today() and the dates written below agree, however
    // long the run takes.
    const std::int32_t today = fmt::date_from_mdy(1, 5, 2026);
    fmt::set_fixed_clock(today, 4320001);
    const std::int64_t per_day = resources * times_per_day;
    // Rounded up, so a count that does not fill its last day still gets that day: 500 slots make 2
    // days.
    const std::int64_t days = (count + per_day - 1) / per_day;
    // For 250 days this is today - 125, so days 0 to 124 are past and day 125 is today.
    const std::int32_t first_day = today - static_cast<std::int32_t>(days / 2);
    static const char* day_names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

    const auto t0 = std::chrono::steady_clock::now();
    if (!dates_file().create() || !dates_file().open(db::OpenMode::exclusive()))
        fail("create");
    std::int64_t n = 0;
    // All three loops test `n`, so the file ends at exactly `count` slots: with 500, the second
    // day stops after 5 resources of 20 times.
    for (std::int64_t d = 0; d < days && n < count; ++d)
        for (int r = 0; r < resources && n < count; ++r)
            for (int t = 0; t < times_per_day && n < count; ++t, ++n) {
                // Clearing leaves the last name blank unless it is set below, and a blank last
                // name is what the filter takes as open.
                dates_file().clear_record();
                Dates& s = dates_record();
                const std::int32_t date = first_day + static_cast<std::int32_t>(d);
                assign_digits(s.date, date);
                s.time = 2880001 + t * 90000;
                assign(s.day, day_names[date % 7]);
                s.duration = 90001;
                assign(s.resourcename, resource_name(r));
                // A resource has 20 slots a day, so n % 10 equals t % 10 and the booked slots are
                // those with t = 3 and t = 13.
                if (n % 10 == 3)
                    assign(s.lastname, "Booked");
                if (!dates_file().append())
                    fail("append");
            }
    if (!dates_file().build_keys())
        fail("build keys");
    // The exclusive open was for the build only; the browses and the baselines work on the file as
    // reopened below.
    dates_file().close();
    const double build_s = ms_since(t0) / 1000;
    if (!dates_file().open())
        fail("open");

    const auto picture = fmt::Picture::parse("@d2").value();
    // Counts today as well. With 250 days it is 125, so the jumps fall between today + 1 and today
    // + 124, the last day in the file: i = 0 gives today + 12, i = 4 gives today + 36. max() keeps
    // the divisor above zero when only one day remains.
    const std::int32_t future_days = static_cast<std::int32_t>(days - days / 2);
    auto jump_date = [&](int i) {
        return today + 1 + (i * 37 + 11) % std::max(1, future_days - 1);
    };
    ui::testing::Driver driver;
    // The order given here has to match the one the browse uses. The locator gets the date as
    // formatted text, the key read gets the same date as plain digits.
    Figures by_date = measure(
        driver, booking::Browsedates, views::Order{DAT_OPENDATES, {"DAT:RESOURCENAME"}},
        [&](int i) { return picture.format(jump_date(i)); },
        [&](int i) { return db::Value(std::to_string(jump_date(i))); },
        booking::browsedates_window::locator);
    // 7 and 20 share no factor, so the nine repeats name nine different resources, starting with
    // "Resource 13", "Resource 20" and "Resource 27".
    Figures by_resource = measure(
        driver, booking::OpenResources, views::Order{DAT_RESOURCES, {}},
        [&](int i) { return resource_name((i * 7 + 3) % resources); },
        [&](int i) { return db::Value(resource_name((i * 7 + 3) % resources)); },
        booking::openresources_window::locator);

    std::printf("%lld slots (%lld days, half past, a tenth booked; built in %.1f s)\n",
                static_cast<long long>(count), static_cast<long long>(days), build_s);
    print("Browsedates, date locator", by_date);
    print("OpenResources, resource locator", by_resource);
    // Shows this count's figures before the next, possibly much larger, file is built.
    std::fflush(stdout);

    // run() is called once per count in the same process, so what was set up above is taken down
    // again here.
    dates_file().close();
    datafileskill();
    close_all_files();
    cl::set_frame_context({});
    shell::AppSettings.shut_down();
    shell::AppErrors.shut_down();
    // Step out of the temporary directory before it is removed.
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
}

} // namespace

// The environment is set before anything else runs, and the final 0 lets a value already set by
// the caller win.
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("LC_ALL", "C.UTF-8", 0);
    ::setenv("TZ", "UTC", 0);
    // The operators file is never opened here.
    ::setenv("HALVORIN_OPERATORS_FILE_PASSWORD", "unused", 0);
    std::vector<std::int64_t> counts;
    for (int i = 1; i < argc; ++i) {
        // atoll() gives 0 for text that is not a number, so such an argument ends in the usage
        // message too.
        const long long c = std::atoll(argv[i]);
        if (c <= 0) {
            std::fprintf(stderr, "usage: %s [slots ...]\n", argv[0]);
            return 2;
        }
        counts.push_back(c);
    }
    if (counts.empty())
        counts = {100000, 1000000};
    for (std::int64_t c : counts)
        run(c);
    return 0;
}

// The daily schedule of one day (full form, PRTDAILY) on slots files of 100,000 and
// 1,000,000 records, or the counts given as arguments: the time from the report's start to
// its pages in the preview, driven as the operator runs it. The full form's key rebuild of
// DAT:RESOURCES, which runs before every report, is timed apart. Baseline: the report's own
// selection read alone through a view in the same order, in the same run. The report must
// not grow with the file: the day is read through the key that leads with the date.
//
//     reports_daily_schedules_bench [slots ...]     (e.g. 20000 for a quick run)

#include "data/files.h"
#include "data/records.h"
#include "data/text.h"
#include "platform/classlib/preview_window.h"
#include "platform/classlib/window_controller_context.h"
#include "platform/expr/binding.h"
#include "platform/format/date.h"
#include "platform/format/time.h"
#include "platform/ui/testing/driver.h"
#include "platform/views/view.h"
#include "reports/daily_schedules.h"
#include "shell/globals.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace cl = platform::classlib;
namespace fmt = platform::format;
namespace ui = platform::ui;
namespace views = platform::views;
using namespace halvorin;

constexpr int resources = 20;
constexpr int times_per_day = 50; // 08:00 to 16:10 by 10 minutes
constexpr int repeats = 7;

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s failed\n", what);
    std::exit(1);
}

// `count` slots over as many days as they fill, every third booked. Returns the middle day.
fmt::DaySerial fill(std::int64_t count) {
    platform::db::File& file = data::dates_file();
    if (!file.create() || !file.open(platform::db::OpenMode::exclusive()))
        fail("creating dates.tps");
    const std::int64_t per_day = resources * times_per_day;
    const std::int64_t days = std::max<std::int64_t>(1, (count + per_day - 1) / per_day);
    const fmt::DaySerial first_day = fmt::date_from_mdy(1, 1, 2024);
    std::int64_t n = 0;
    for (std::int64_t d = 0; d < days && n < count; ++d) {
        const auto date = static_cast<fmt::DaySerial>(first_day + d);
        const std::string day(fmt::weekday_abbreviation(fmt::weekday_of(date)).substr(0, 3));
        for (int r = 0; r < resources && n < count; ++r) {
            for (int t = 0; t < times_per_day && n < count; ++t, ++n) {
                file.clear_record();
                auto& s = file.record_as<data::Dates>();
                data::assign(s.resourcename, "Resource " + std::to_string(r + 1));
                data::assign_digits(s.date, date);
                data::assign(s.day, day);
                s.time = fmt::time_from_hms(8 + t / 6, (t % 6) * 10);
                s.duration = fmt::time_from_hms(0, 10);
                if (n % 3 == 0) {
                    data::assign(s.lastname, "Person " + std::to_string(n % 997));
                    data::assign(s.firstname, "Pat");
                    data::assign(s.reason, "Checkup");
                    data::assign(s.acctnum, "AC-" + std::to_string(n % 10000));
                    data::assign(s.ssnum, "123-45-6789");
                    data::assign(s.dayphone, "(555)123-4567");
                    data::assign(s.keptappt, "Y");
                }
                if (!file.append())
                    fail("append");
            }
        }
    }
    if (!file.build_keys())
        fail("key build");
    if (!file.close())
        fail("close");
    return static_cast<fmt::DaySerial>(first_day + days / 2);
}

void run(std::int64_t count) {
    char templ[] = "/tmp/halvorin-daily-bench-XXXXXX";
    if (::mkdtemp(templ) == nullptr)
        fail("mkdtemp");
    const std::filesystem::path folder = templ;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);

    shell::load_globals();
    shell::AppErrors.set_up();
    shell::AppSettings.set_up("halvorin.ini");
    data::datafilesinit(shell::AppErrors);
    cl::set_frame_context({[] {
                               return cl::RequestRefs{shell::PendingRequest(),
                                                      shell::PendingResponse(),
                                                      shell::PendingVcrRequest()};
                           },
                           &shell::AppErrors, &shell::AppSettings});

    const auto fill_start = Clock::now();
    const fmt::DaySerial date = fill(count);
    const double fill_s = ms_since(fill_start) / 1000;

    // Baseline: the report's selection alone, read through a view in its order.
    platform::db::File& file = data::dates_file();
    if (!file.open())
        fail("open");
    std::int32_t bound_date = date;
    platform::expr::NameTable names;
    names.add(
        "FltDates", [&] { return platform::expr::Value::number(bound_date); }, false);
    std::vector<double> base;
    std::size_t selected = 0;
    std::uint64_t read = 0;
    for (int i = 0; i < repeats; ++i) {
        const auto t0 = Clock::now();
        views::View view(file, views::Order{data::DAT_RESOURCES, {}});
        view.bind(&names);
        view.set_filter(reports::daily_filter, views::OnFilterError::Stop);
        selected = view.for_each([](const views::Row&) { return true; });
        base.push_back(ms_since(t0));
        read = view.records_read();
    }
    file.close();

    // The report, from its start to its pages in the preview.
    std::size_t pages = 0;
    bool shown = false;
    reports::set_daily_document_observer([&](const platform::report::Document& d) {
        pages = d.pages.size();
        shown = true;
    });
    std::vector<double> report;
    {
        ui::testing::Driver driver;
        for (int i = 0; i < repeats; ++i) {
            shown = false;
            shell::FltDates = date;
            const auto t0 = Clock::now();
            driver.start([] { reports::PRTDAILY(); }, 25000);
            for (int tick = 0; tick < 100000 && !shown && !driver.box(); ++tick)
                driver.tick();
            report.push_back(ms_since(t0));
            if (!shown)
                fail("the report");
            driver.window(cl::preview_title).press(cl::preview::close);
        }
    }
    reports::set_daily_document_observer({});

    // The key rebuild before every full form.
    std::vector<double> rebuild;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = Clock::now();
        if (!file.build_key(data::DAT_RESOURCES))
            fail("build_key");
        rebuild.push_back(ms_since(t0));
    }

    const double base_ms = median(base);
    const double report_ms = median(report);
    std::printf("%lld slots (written in %.1f s); the day: %zu booked slots of %d, %zu pages\n",
                static_cast<long long>(count), fill_s, selected, resources * times_per_day, pages);
    std::printf("  report to all pages:       %9.2f ms\n", report_ms);
    std::printf("  baseline, the view alone:  %9.2f ms (%llu records read)\n", base_ms,
                static_cast<unsigned long long>(read));
    std::printf("  ratio report / baseline:   %9.1f\n", report_ms / base_ms);
    std::printf("  key rebuild DAT:RESOURCES: %9.2f ms (apart; %.1f times the report)\n",
                median(rebuild), median(rebuild) / report_ms);

    data::close_all_files();
    data::datafileskill();
    shell::AppSettings.shut_down();
    shell::AppErrors.shut_down();
    cl::set_frame_context({});
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::vector<std::int64_t> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoll(argv[i]));
    if (counts.empty())
        counts = {100000, 1000000};
    for (auto c : counts)
        if (c > 0)
            run(c);
    return 0;
}

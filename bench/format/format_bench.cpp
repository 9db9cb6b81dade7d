// Formatting and reading dates, times and numbers: a list page formats a few hundred cells
// and a report thousands, so each conversion must stay within a small factor of a bare
// printf/strtol doing the same digits. Each figure is printed with its baseline from the same
// run and the ratio.

#include "platform/format/date.h"
#include "platform/format/number.h"
#include "platform/format/picture.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace platform::format;

constexpr int sample_count = 4096;

// The day argument climbs from 1 to 28666 while the month stays January, so this counts on
// date_from_mdy carrying extra days into later months: i = 5 asks for January 36, meaning February
// 5. The samples are a week apart and spread over some 78 years.
std::vector<DaySerial> sample_dates() {
    std::vector<DaySerial> dates;
    for (int i = 0; i < sample_count; ++i)
        dates.push_back(date_from_mdy(1, 1 + i * 7, 1990));
    return dates;
}

// The samples are written with the same picture that reads them back, so both reading benchmarks
// parse identical text.
std::vector<std::string> sample_typed_dates() {
    std::vector<std::string> typed;
    const Picture picture = Picture::parse("@D2").value();
    for (const DaySerial date : sample_dates())
        typed.push_back(picture.format(date));
    return typed;
}

// The picture is parsed and the dates are built before the loop, which leaves only format() in the
// timing. The index wraps round, as the library may run far more iterations than there are
// samples.
void format_date_picture(benchmark::State& state) {
    const Picture picture = Picture::parse("@D2").value();
    const std::vector<DaySerial> dates = sample_dates();
    std::size_t i = 0;
    for (auto _ : state) {
        std::string text = picture.format(dates[i++ % dates.size()]);
        benchmark::DoNotOptimize(text);
    }
}

// The same text from a civil date already split, by snprintf.
void format_date_baseline(benchmark::State& state) {
    // The calendar arithmetic is done here, outside the timed loop, so the baseline pays for the
    // digits alone.
    std::vector<CivilDate> dates;
    for (const DaySerial date : sample_dates())
        dates.push_back(civil_from_serial(date));
    std::size_t i = 0;
    for (auto _ : state) {
        const CivilDate& date = dates[i++ % dates.size()];
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%2d/%02d/%04d", date.month, date.day,
                      static_cast<int>(date.year));
        // The copy into a string is deliberate work: picture.format() returns a string too, so
        // both sides bear that cost.
        std::string text(buffer);
        benchmark::DoNotOptimize(text);
    }
}

void deformat_date_picture(benchmark::State& state) {
    const Picture picture = Picture::parse("@D2").value();
    const std::vector<std::string> typed = sample_typed_dates();
    std::size_t i = 0;
    for (auto _ : state) {
        Outcome<double> value = picture.deformat(typed[i++ % typed.size()]);
        benchmark::DoNotOptimize(value);
    }
}

// Three numbers by sscanf, without any checking or calendar arithmetic.
void deformat_date_baseline(benchmark::State& state) {
    const std::vector<std::string> typed = sample_typed_dates();
    std::size_t i = 0;
    for (auto _ : state) {
        int month = 0, day = 0, year = 0;
        std::sscanf(typed[i++ % typed.size()].c_str(), "%d/%d/%d", &month, &day, &year);
        // Summing makes all three numbers needed by one sink, so none of the reads can be dropped.
        benchmark::DoNotOptimize(month + day + year);
    }
}

void format_time_picture(benchmark::State& state) {
    const Picture picture = Picture::parse("@T3").value();
    std::int64_t time = 1;
    for (auto _ : state) {
        std::string text = picture.format(static_cast<double>(time));
        // Times count hundredths of a second from 1, with 8640000 to the day. The remainder plus 1
        // keeps the value within 1 to 8640000, and each step moves 7 minutes and one hundredth: 1,
        // 42002, 84003. The baseline must step in the same way to format the same times.
        time = (time + 6000 * 7) % 8640000 + 1;
        benchmark::DoNotOptimize(text);
    }
}

void format_time_baseline(benchmark::State& state) {
    std::int64_t time = 1;
    for (auto _ : state) {
        // Taking off the 1 makes midnight zero. A time of 42002 gives t = 42001, hour 0 and minute
        // 7, printed as "12:07AM".
        const std::int64_t t = time - 1;
        const int hours = static_cast<int>(t / 360000);
        char buffer[16];
        // Hours 0 and 12 both leave remainder 0 and must show as 12; only the suffix tells them
        // apart. Hour 13 shows as 1 with PM.
        std::snprintf(buffer, sizeof buffer, "%2d:%02d%s", hours % 12 == 0 ? 12 : hours % 12,
                      static_cast<int>(t / 6000 % 60), hours < 12 ? "AM" : "PM");
        std::string text(buffer);
        time = (time + 6000 * 7) % 8640000 + 1;
        benchmark::DoNotOptimize(text);
    }
}

void read_number(benchmark::State& state) {
    const std::string text = "72687     ";
    for (auto _ : state)
        benchmark::DoNotOptimize(text_to_integer(text));
}

void read_number_baseline(benchmark::State& state) {
    // The text must equal the one in read_number for the ratio to mean anything. strtoll stops at
    // the first space, so it never looks at the rest of the padding.
    const std::string text = "72687     ";
    for (auto _ : state)
        benchmark::DoNotOptimize(std::strtoll(text.c_str(), nullptr, 10));
}

// The registered names are the function names, and main finds its pairs by them: a new conversion
// needs the _picture and _baseline endings and an entry in main's list.
BENCHMARK(format_date_picture);
BENCHMARK(format_date_baseline);
BENCHMARK(deformat_date_picture);
BENCHMARK(deformat_date_baseline);
BENCHMARK(format_time_picture);
BENCHMARK(format_time_baseline);
BENCHMARK(read_number);
BENCHMARK(read_number_baseline);

// Keeps each benchmark's time by name while still printing the usual console report. A name
// reported again overwrites its earlier time.
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    std::printf("\n%-22s %12s %12s %8s\n", "conversion", "ns", "baseline ns", "ratio");
    for (const char* name : {"format_date", "deformat_date", "format_time"}) {
        const std::string figure = std::string(name) + "_picture";
        const std::string baseline = std::string(name) + "_baseline";
        // A command-line filter can leave out either half of a pair. Checking with count() first
        // also matters because operator[] would insert a zero for a missing name and the ratio
        // would divide by it.
        if (collector.times.count(figure) && collector.times.count(baseline))
            std::printf("%-22s %12.1f %12.1f %8.2f\n", name, collector.times[figure],
                        collector.times[baseline],
                        collector.times[figure] / collector.times[baseline]);
    }
    // Printed apart from the loop because this benchmark's name has no _picture ending.
    if (collector.times.count("read_number") && collector.times.count("read_number_baseline"))
        std::printf("%-22s %12.1f %12.1f %8.2f\n", "read_number", collector.times["read_number"],
                    collector.times["read_number_baseline"],
                    collector.times["read_number"] / collector.times["read_number_baseline"]);
    benchmark::Shutdown();
    return 0;
}

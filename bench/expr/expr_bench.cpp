// Cost of evaluating the open-slots filter per record, against the same test written out
// in C++ (the raw baseline), measured in the same run.

#include "platform/expr/expression.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

namespace expr = platform::expr;

// Both fields hold fixed-width text padded with spaces: the names are 25 characters wide and the
// dates 10, as in "81500     ".
struct Slot {
    std::string last_name;
    std::string date;
};

// Every third record is a "Smith" and the rest have a blank name, while the dates run from 81500
// to 82499. Against 82000, the blank names among i = 500 to 999 pass, which is 333 of the 1000
// records.
std::vector<Slot> slots() {
    std::vector<Slot> v;
    for (int i = 0; i < 1000; ++i)
        v.push_back({i % 3 ? std::string(25, ' ') : "Smith" + std::string(20, ' '),
                     std::to_string(81500 + i) + "     "});
    return v;
}

constexpr int today = 82000;

void filter(benchmark::State& state) {
    const auto data = slots();
    const Slot* current = nullptr;
    expr::NameTable names;
    // The getters capture current by reference and read through it at each evaluation, so one
    // compiled expression serves all the records.
    names.add("DAT:LASTNAME", [&] { return expr::Value::text(current->last_name); });
    names.add("DAT:DATE", [&] { return expr::Value::text(current->date); });
    names.set_today([] { return today; });
    // Compiled once, ahead of the timed loop, so that only evaluation is measured.
    const auto e = expr::compile("(dat:lastname = '' and dat:date = > today())", names).take();
    std::size_t passed = 0;
    for (auto _ : state)
        for (const auto& s : data) {
            // Must come before matches(): the getters dereference this pointer, which is null
            // until the first record.
            current = &s;
            passed += e.matches(names);
        }
    benchmark::DoNotOptimize(passed);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}

void baseline(benchmark::State& state) {
    const auto data = slots();
    std::size_t passed = 0;
    for (auto _ : state)
        for (const auto& s : data) {
            // An all-space name has no other character to find, hence npos. The && then spares
            // stod for the booked third of the records, and stod itself stops at the padding.
            const bool blank = s.last_name.find_first_not_of(' ') == std::string::npos;
            passed += blank && std::stod(s.date) >= today;
        }
    benchmark::DoNotOptimize(passed);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}

} // namespace

int main(int argc, char** argv) {
    // Google Benchmark prints both; the ratio follows from its report.
    struct Ratio : benchmark::ConsoleReporter {
        double filter_ns = 0, baseline_ns = 0;
        void ReportRuns(const std::vector<Run>& runs) override {
            ConsoleReporter::ReportRuns(runs);
            for (const auto& r : runs) {
                if (r.benchmark_name() == "filter")
                    filter_ns = r.GetAdjustedRealTime();
                if (r.benchmark_name() == "baseline")
                    baseline_ns = r.GetAdjustedRealTime();
            }
        }
    } reporter;
    benchmark::RegisterBenchmark("filter", filter);
    benchmark::RegisterBenchmark("baseline", baseline);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The baseline stays 0 if a command-line filter left it out, and the ratio would then divide
    // by zero. One iteration covers 1000 records, so 50,000 ns prints as 50.0 ns a record.
    if (reporter.baseline_ns > 0)
        std::printf("open-slots filter: %.1f ns a record, written-out test %.1f ns, ratio %.2f\n",
                    reporter.filter_ns / 1000, reporter.baseline_ns / 1000,
                    reporter.filter_ns / reporter.baseline_ns);
    return 0;
}

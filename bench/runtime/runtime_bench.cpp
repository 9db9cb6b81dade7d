// Cost of handing the lock to a program thread and back (wake, run_ready, resume, wait),
// against a plain std::function call measured in the same run.
#include "platform/runtime/runtime.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace rt = platform::runtime;

namespace {

void BM_FunctionCall(benchmark::State& state) {
    int counter = 0;
    std::function<void()> f = [&counter] { ++counter; };
    benchmark::DoNotOptimize(f);
    for (auto _ : state) {
        f();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_FunctionCall);

// One iteration is a round trip: root to thread and thread back to root.
void BM_ThreadRoundTrip(benchmark::State& state) {
    long pending = 0;
    bool stop = false;
    const rt::ThreadId id = rt::start([&] {
        for (;;) {
            rt::wait_until([&] { return pending > 0 || stop; });
            if (stop) {
                return;
            }
            --pending;
        }
    });
    rt::run_ready();
    for (auto _ : state) {
        ++pending;
        rt::wake(id);
        rt::run_ready();
    }
    stop = true;
    rt::wake(id);
    rt::run_ready();
}
BENCHMARK(BM_ThreadRoundTrip);

class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ns;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            ns[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Collector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double baseline = reporter.ns["BM_FunctionCall"];
    const double round_trip = reporter.ns["BM_ThreadRoundTrip"];
    if (baseline > 0 && round_trip > 0) {
        std::printf("thread round trip (two switches): %.1f ns\n", round_trip);
        std::printf("std::function call baseline:      %.1f ns\n", baseline);
        std::printf("ratio:                            %.1f\n", round_trip / baseline);
    }
    benchmark::Shutdown();
    return 0;
}

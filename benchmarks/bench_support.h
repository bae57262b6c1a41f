// Helpers shared by the benchmarks: the nanoseconds-per-byte figure, their random data and their report.
#ifndef BENCH_BENCH_SUPPORT_H_
#define BENCH_BENCH_SUPPORT_H_

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <vector>

// The counter of nanoseconds per byte, beside the usual time per iteration.
constexpr const char* ns_per_byte = "ns/byte";

// Reports time per byte: the only counter that is divided by the measured time is a rate, so this is one, inverted.
inline void report_ns_per_byte(benchmark::State& state, double bytes_per_iteration) {
    state.counters[ns_per_byte] = benchmark::Counter(
        bytes_per_iteration / 1e9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The same pseudo-random bytes in every run, so that runs compare.
inline std::vector<uint8_t> bench_bytes(size_t count) {
    std::mt19937 generator(1);
    std::vector<uint8_t> bytes(count);
    for (auto& b : bytes) b = static_cast<uint8_t>(generator());
    return bytes;
}

// The console's table of figures with the medians alone of repeated runs, and nanoseconds per byte as a plain
// number: the console would print an inverted rate as seconds.
class MedianTableReporter : public benchmark::ConsoleReporter {
  public:
    MedianTableReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (Run run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            const auto figure = run.counters.find(ns_per_byte);
            if (figure != run.counters.end()) figure->second.flags = benchmark::Counter::kDefaults;
            shown.push_back(run);
        }
        if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    }
};

// The benchmarks' main: Google Benchmark's options, reported as a table of medians.
inline int run_benchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianTableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

#endif  // BENCH_BENCH_SUPPORT_H_

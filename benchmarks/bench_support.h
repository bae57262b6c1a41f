// Helpers shared by the benchmarks: the nanoseconds-per-byte figure, their random data and their report.
#ifndef BENCHMARKS_BENCH_SUPPORT_H_
#define BENCHMARKS_BENCH_SUPPORT_H_

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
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

// A table of the figures, one line a benchmark, the medians alone of repeated runs, and nanoseconds per byte as a
// plain number (the console's own table prints a large one as "20.5k" and, since it is a rate, in seconds).
class MedianTableReporter : public benchmark::BenchmarkReporter {
  public:
    bool ReportContext(const Context& context) override {
        PrintBasicContext(&GetErrorStream(), context);
        row("benchmark", "time", "CPU", "iterations", "ns/byte");
        return true;
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            if (run.error_occurred) {
                row(run.benchmark_name(), "error: " + run.error_message, "", "", "");
                continue;
            }
            const char* unit = benchmark::GetTimeUnitString(run.time_unit);
            const auto figure = run.counters.find(ns_per_byte);
            row(run.benchmark_name(), number("%.1f ", run.GetAdjustedRealTime()) + unit,
                number("%.1f ", run.GetAdjustedCPUTime()) + unit, std::to_string(run.iterations),
                figure == run.counters.end() ? "-" : number("%.1f", figure->second.value), others(run));
        }
    }

  private:
    static std::string number(const char* format, double value) {
        char text[32];
        snprintf(text, sizeof text, format, value);
        return text;
    }
    // A benchmark's other counters, "  name=value" each.
    static std::string others(const Run& run) {
        std::string text;
        for (const auto& [name, counter] : run.counters) {
            if (name != ns_per_byte) text += "  " + name + "=" + number("%.3g", counter.value);
        }
        return text;
    }
    void row(const std::string& name, const std::string& time, const std::string& cpu, const std::string& iterations,
             const std::string& figure, const std::string& rest = "") {
        char line[256];
        snprintf(line, sizeof line, "%-40s %12s %12s %11s %9s%s\n", name.c_str(), time.c_str(), cpu.c_str(),
                 iterations.c_str(), figure.c_str(), rest.c_str());
        GetOutputStream() << line << std::flush;
    }
};

// The benchmarks' main: Google Benchmark's options, its figures in that table.
inline int run_benchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianTableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

#endif  // BENCHMARKS_BENCH_SUPPORT_H_

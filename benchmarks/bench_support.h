// Helpers shared by the benchmarks: the nanoseconds-per-byte figure and their random data.
#ifndef BENCH_BENCH_SUPPORT_H_
#define BENCH_BENCH_SUPPORT_H_

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

// Reports time per byte in nanoseconds beside the usual time per iteration.
inline void report_ns_per_byte(benchmark::State& state, double bytes_per_iteration) {
    state.counters["ns_per_byte"] = benchmark::Counter(
        bytes_per_iteration / 1e9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The same pseudo-random bytes in every run, so that runs compare.
inline std::vector<uint8_t> bench_bytes(size_t count) {
    std::mt19937 generator(1);
    std::vector<uint8_t> bytes(count);
    for (auto& b : bytes) b = static_cast<uint8_t>(generator());
    return bytes;
}

#endif  // BENCH_BENCH_SUPPORT_H_

// Speed of the board's gateware simulation: one 51,200-byte exchange bit by bit, at 104 clocks per bit and at 3,
// and at 3 with an FST trace of every clock; its time also as a share of the real line's 4.645 s.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "benchmarks/bench_support.h"
#include "benchmarks/gateware_exchange.h"
#include "crc/crc_parameters.h"
#include "virtual_board/simulation/board_simulation.h"

namespace {

// state.range(0) clocks per bit; state.range(1) 1 to write an FST trace of every clock (to a scratch file).
void BM_gateware_exchange(benchmark::State& state) {
    const std::vector<uint8_t> data = bench_bytes(crc_byte_limit);
    char trace[] = "/tmp/gateware_bench.XXXXXX";
    const int fd = state.range(1) ? mkstemp(trace) : -1;
    if (fd >= 0) close(fd);
    const std::unique_ptr<BoardSimulation> board =
        BoardSimulation::make(static_cast<int>(state.range(0)), fd >= 0 ? trace : "");
    const uint64_t start = board->clocks();
    for (auto _ : state) benchmark::DoNotOptimize(gateware_exchange(*board, data));
    const double clocks = static_cast<double>(board->clocks() - start);
    state.counters["Mclocks/s"] = benchmark::Counter(clocks / 1e6, benchmark::Counter::kIsRate);
    state.counters["ns/clock"] =
        benchmark::Counter(clocks / 1e9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    report_ns_per_byte(state, crc_byte_limit);
    // The exchange's time as a share of the same exchange on a real line: below 1, the board keeps up.
    state.counters["of the line"] = benchmark::Counter(
        real_line_exchange_seconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (fd >= 0) remove(trace);
}
BENCHMARK(BM_gateware_exchange)->Args({104, 0})->Args({3, 0})->Args({3, 1})->Unit(benchmark::kMillisecond);

}  // namespace

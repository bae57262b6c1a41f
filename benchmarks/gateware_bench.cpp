// Speed of the board's gateware simulation: one 51,200-byte exchange bit by bit, at 104 clocks per bit and at 3,
// and at 3 with an FST trace of every clock.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench_support.h"
#include "board_simulation.h"
#include "crc_parameters.h"
#include "wire_format.h"

namespace {

// The exchange as the program makes it, with its 100 ms breaks (11,520 bit times at 115,200 baud).
void exchange(BoardSimulation& board, const std::vector<uint8_t>& data) {
    const WireHeader header = wire_header(crc32_poly, crc32_init);
    board.send_break(11520);
    for (const uint8_t b : header) board.send_byte(b);
    for (const uint8_t b : data) board.send_byte(b);
    board.send_break(11520);
    board.wait_for_bytes(wire_result_size, 200);
    benchmark::DoNotOptimize(board.take_received());
}

// state.range(0) clocks per bit; state.range(1) 1 to write an FST trace of every clock (to a scratch file).
void BM_gateware_exchange(benchmark::State& state) {
    const std::vector<uint8_t> data = bench_bytes(crc_byte_limit);
    char trace[] = "/tmp/gateware_bench.XXXXXX";
    const int fd = state.range(1) ? mkstemp(trace) : -1;
    if (fd >= 0) close(fd);
    const std::unique_ptr<BoardSimulation> board =
        BoardSimulation::make(static_cast<int>(state.range(0)), fd >= 0 ? trace : "");
    const uint64_t start = board->clocks();
    for (auto _ : state) exchange(*board, data);
    const double clocks = static_cast<double>(board->clocks() - start);
    state.counters["Mclocks/s"] = benchmark::Counter(clocks / 1e6, benchmark::Counter::kIsRate);
    state.counters["ns/clock"] =
        benchmark::Counter(clocks / 1e9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    report_ns_per_byte(state, crc_byte_limit);
    if (fd >= 0) remove(trace);
}
BENCHMARK(BM_gateware_exchange)->Args({104, 0})->Args({3, 0})->Args({3, 1})->Unit(benchmark::kMillisecond);

}  // namespace

// Speed of the board's gateware simulation: one 51,200-byte exchange bit by bit, at 104 clocks per bit and at 3.
#include <benchmark/benchmark.h>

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

void BM_gateware_exchange(benchmark::State& state) {
    const std::vector<uint8_t> data = bench_bytes(crc_byte_limit);
    const std::unique_ptr<BoardSimulation> board = BoardSimulation::make(static_cast<int>(state.range(0)));
    const uint64_t start = board->clocks();
    for (auto _ : state) exchange(*board, data);
    const double clocks = static_cast<double>(board->clocks() - start);
    state.counters["Mclocks/s"] = benchmark::Counter(clocks / 1e6, benchmark::Counter::kIsRate);
    state.counters["ns/clock"] =
        benchmark::Counter(clocks / 1e9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    report_ns_per_byte(state, crc_byte_limit);
}
BENCHMARK(BM_gateware_exchange)->Arg(104)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace

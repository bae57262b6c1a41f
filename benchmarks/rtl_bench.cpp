// Speed of the engine's RTL beside the hand model: nanoseconds per byte, verilated and under Icarus.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchmarks/bench_support.h"
#include "crc/crc_parameters.h"
#include "engine/engine_protocol.h"
#include "verilated/rtl_crc.h"
#include "verilated/rtl_engine.h"

namespace {

// One byte through the verilated RTL with the byte protocol that the driver runs on the hand model.
void BM_rtl_byte_out(benchmark::State& state) {
    RtlEngine rtl;
    Vcrc32_sync8_rtl& engine = rtl.model();
    uint32_t evaluations = 0;
    engine_reset(engine, evaluations);
    engine_load(engine, crc32_init, crc32_poly, evaluations);
    uint8_t byte = 0;
    for (auto _ : state) {
        engine_byte_out(engine, byte, evaluations);
        byte = static_cast<uint8_t>(byte + 0x35);
    }
    benchmark::DoNotOptimize(engine.crc);
    report_ns_per_byte(state, 1);
}
BENCHMARK(BM_rtl_byte_out);

// The RTL's CRC routine over the model stage's 51200 bytes, engine construction and reset included.
void BM_rtl_crc_calc(benchmark::State& state) {
    const std::vector<uint8_t> bytes = bench_bytes(crc_byte_limit);
    for (auto _ : state) benchmark::DoNotOptimize(rtl_crc_calc(bytes.data(), bytes.size(), crc32_init, crc32_poly));
    report_ns_per_byte(state, crc_byte_limit);
}
BENCHMARK(BM_rtl_crc_calc)->Unit(benchmark::kMicrosecond);

#ifdef RTL_TESTBENCH_VVP
// Wall time of one run of the Icarus test bench over limit bytes of path (both CRCs), in seconds.
double icarus_run(const std::string& path, int limit) {
    const std::string command = std::string(VVP_EXECUTABLE) + " -n '" + RTL_TESTBENCH_VVP + "' '+file=" + path +
                                "' +limit=" + std::to_string(limit) + " > /dev/null";
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return status == 0 ? elapsed.count() : -1;
}

// Icarus simulating the RTL under its test bench: the test bench computes the CRC-32 and the CRC-16, so a
// run moves 2 * limit bytes; the start-up of an empty run is subtracted.
void BM_icarus_testbench(benchmark::State& state) {
    constexpr int limit = 10240;
    char path[] = "/tmp/rtl_bench.XXXXXX";
    const int fd = mkstemp(path);
    FILE* f = fd < 0 ? nullptr : fdopen(fd, "wb");
    const std::vector<uint8_t> bytes = bench_bytes(limit);
    if (f == nullptr || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        state.SkipWithError("cannot write the data file");
        return;
    }
    fclose(f);
    double startup = icarus_run(path, 0);
    for (int i = 0; i < 2; ++i) startup = std::min(startup, icarus_run(path, 0));
    double total = 0;
    for (auto _ : state) {
        const double run = icarus_run(path, limit);
        if (run < 0 || startup < 0) {
            state.SkipWithError("the Icarus test bench failed");
            break;
        }
        state.SetIterationTime(run - startup);
        total += run - startup;
    }
    remove(path);
    // Child processes use no CPU time of ours, so the figure comes from the wall time.
    state.counters[ns_per_byte] = total * 1e9 / (static_cast<double>(state.iterations()) * 2 * limit);
}
BENCHMARK(BM_icarus_testbench)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

}  // namespace

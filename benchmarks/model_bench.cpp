// Speed of the model stage: nanoseconds per byte through the engine model, 18 evaluations a byte.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "benchmarks/bench_support.h"
#include "stages/sim_driver.h"

namespace {

constexpr int bytes_per_run = crc_byte_limit;

void fresh_model() {
    delete top;
    top = new Vcrc32_sync8("TOP");
    main_time = 0;
    reset_engine();
}

// Sends the stage's "Finish" lines to /dev/null while it lives, leaving the reporter's output alone.
class QuietStdout {
  public:
    QuietStdout() : saved_(dup(STDOUT_FILENO)) {
        fflush(stdout);
        const int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, STDOUT_FILENO);
        close(null_fd);
    }
    ~QuietStdout() {
        fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

  private:
    int saved_;
};

FILE* random_stream() {
    const std::vector<uint8_t> bytes = bench_bytes(bytes_per_run);
    FILE* f = tmpfile();
    fwrite(bytes.data(), 1, bytes.size(), f);
    return f;
}

// The whole model stage for one parameter set, as main runs it.
void BM_crc_file_calc(benchmark::State& state) {
    fresh_model();
    FILE* stream = random_stream();
    uint32_t result = 0;
    {
        QuietStdout quiet;
        for (auto _ : state) {
            rewind(stream);
            crc_file_calc(stream, crc32_init, crc32_poly, &result);
            benchmark::DoNotOptimize(result);
        }
    }
    fclose(stream);
    report_ns_per_byte(state, bytes_per_run);
}
BENCHMARK(BM_crc_file_calc)->Unit(benchmark::kMicrosecond);

// Feeding bytes alone, without the file reads.
void BM_crc32_byte_out(benchmark::State& state) {
    fresh_model();
    top->load = 1;
    int byte = 0;
    for (auto _ : state) {
        crc32_byte_out(byte);
        byte = (byte + 0x35) & 0xFF;
    }
    benchmark::DoNotOptimize(top->crc);
    report_ns_per_byte(state, 1);
}
BENCHMARK(BM_crc32_byte_out);

}  // namespace

int main(int argc, char** argv) { return run_benchmarks(argc, argv); }

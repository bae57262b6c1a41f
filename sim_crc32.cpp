// Test bench entry point: resets the engine model, then computes the CRCs of the data file three ways.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "console.h"
#include "cpp_crc32.h"
#include "data_file.h"
#include "failure_report.h"
#include "fpga_crc32.h"
#include "interruption.h"
#include "locate.h"
#include "model_trace.h"
#include "next_step.h"
#include "plusargs.h"
#include "sim_crc32.h"
#include "verdict.h"

namespace {

void print_report(uint32_t crc32_result, uint32_t crc16_result) {
    printf("CRC32 = %08X\n", crc32_result);
    printf("CRC16 = %04X\n", crc16_result >> 16);
}

// Notes what a computation of a later stage gave; its result variable keeps the earlier value on failure.
// The variable is read here, once the computation is over.
void record(Verdict& verdict, Stage stage, Crc crc, bool produced, const uint32_t* result) {
    if (produced) {
        verdict.result(stage, crc, *result);
    } else {
        verdict.no_result(stage, crc, last_failure());
    }
}

// Ends the run: the verdict on standard error, and a status that also tells when standard output failed.
int finish(int status, const std::string& verdict) {
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "sim_crc32: cannot write standard output: %s\n", strerror(errno));
        if (status == 0) status = status_output_failed;
    }
    fprintf(stderr, "sim_crc32: %s\n", verdict.c_str());
    return status;
}

// A run stopped from outside ends as a shell reports a signal: 128 + its number, or by the signal itself
// where its default would also have dumped core. Every port is closed by now.
int finish_interrupted(const char* stage) {
    const int status = finish(128 + interruption_signal(), "interrupted by " + interruption_signal_name() + " in the " +
                                                               stage + " stage; nothing compared");
    interruption_end_as_signal();
    return status;
}

// Interrupted while searching where stages part: every stage was compared, and the verdict says how.
int finish_interrupted_locating(const Verdict& verdict) {
    const int status = finish(128 + interruption_signal(),
                              "interrupted by " + interruption_signal_name() + " while locating; " + verdict.line());
    interruption_end_as_signal();
    return status;
}

// The verdict, which points a disagreement to the search that +locate makes.
std::string verdict_line(const Verdict& verdict, const RunOptions& options) {
    if (options.locate || verdict.status() != status_mismatch) return verdict.line();
    return verdict.line() + "; run with +locate to find the first byte where they part";
}

int finish_without_data_file() {
    puts("Can't open in file");
    // What to do comes first, so that the verdict stays the last line.
    const std::string cause = data_file_error();
    print_next_step(cause);
    return finish(status_no_data_file, "no data file to compute with: " + cause);
}

// One pass of the model stage, on a stream of its own, with its first traced_bytes bytes recorded where there are
// any. False when the data file cannot be opened or read, or the run is interrupted.
bool model_pass(ModelTrace& trace, int traced_bytes, uint32_t init, uint32_t poly, uint32_t* result) {
    FILE* in = data_file_open(data_file_path());
    if (in == nullptr) return false;
    const bool computed = traced_bytes > 0 ? trace.crc_file_calc(in, init, poly, result, traced_bytes)
                                           : crc_file_calc(in, init, poly, result);
    fclose(in);
    return computed;
}

int finish_model_stage_failed() {
    return interruption_requested() ? finish_interrupted("model") : finish_without_data_file();
}

}  // namespace

int main(int argc, char** argv) {
    console_guard_standard_streams();
    interruption_watch();
    top = new Vcrc32_sync8("TOP");
    // The runtime takes its options here (Verilated::commandArgs); some end the run before any stage.
    RunOptions options;
    const int ended = take_command_line(argc, argv, &options);
    if (ended != run_goes_on) return ended;
    Verilated::debug(0);
    reset_engine();

    uint32_t crc32_result = 0;
    uint32_t crc16_result = 0;
    Verdict verdict;

    // +trace records the model stage, or with +locate the bytes around each byte where stages part.
    ModelTrace trace;
    std::string trace_error;
    if (options.trace && !trace.open(options.trace_file, &trace_error)) {
        fprintf(stderr, "sim_crc32: cannot write the trace: %s\n", trace_error.c_str());
        return status_bad_option;
    }
    const int traced_bytes = options.trace && !options.locate ? options.trace_bytes : 0;

    // Model stage: each parameter set reads the data file afresh.
    if (!model_pass(trace, traced_bytes, crc32_init, crc32_poly, &crc32_result)) return finish_model_stage_failed();
    const uint32_t model_start = main_time;
    if (!model_pass(trace, traced_bytes, crc16_init, crc16_poly, &crc16_result)) return finish_model_stage_failed();
    verdict.model_covered(static_cast<int>((main_time - model_start - 2) / 18));
    verdict.result(Stage::model, Crc::crc32, crc32_result);
    verdict.result(Stage::model, Crc::crc16, crc16_result);
    puts("VerilogHDL - CRC32 calcrate");
    print_report(crc32_result, crc16_result);
    if (interruption_requested()) return finish_interrupted("model");

    // Reference stage: the software CRC of the same bytes.
    record(verdict, Stage::reference, Crc::crc32,
           cpp_crc_calc(data_file_path(), crc_byte_limit, crc32_init, crc32_poly, &crc32_result), &crc32_result);
    puts("Finish C++ CRC32 calcrate");
    record(verdict, Stage::reference, Crc::crc16,
           cpp_crc_calc(data_file_path(), crc_byte_limit, crc16_init, crc16_poly, &crc16_result), &crc16_result);
    puts("Finish C++ CRC16 calcrate");
    print_report(crc32_result, crc16_result);
    if (interruption_requested()) return finish_interrupted("reference");

    // FPGA stage: the board's CRC of the same bytes, sent over the serial line.
    record(verdict, Stage::fpga, Crc::crc32,
           fpga_crc_calc(data_file_path(), crc_byte_limit, crc32_init, crc32_poly, &crc32_result), &crc32_result);
    if (interruption_requested()) return finish_interrupted("FPGA");
    puts("Finish FPGA CRC32 calcrate");
    record(verdict, Stage::fpga, Crc::crc16,
           fpga_crc_calc(data_file_path(), crc_byte_limit, crc16_init, crc16_poly, &crc16_result), &crc16_result);
    if (interruption_requested()) return finish_interrupted("FPGA");
    puts("Finish FPGA CRC16 calcrate");
    print_report(crc32_result, crc16_result);

    if (options.locate && !locate_partings(data_file_path(), verdict, trace.is_open() ? &trace : nullptr,
                                           options.trace_bytes)) {
        return finish_interrupted_locating(verdict);
    }
    return finish(verdict.status(), verdict_line(verdict, options));
}

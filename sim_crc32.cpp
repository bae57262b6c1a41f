// Test bench entry point: resets the engine model, then computes the CRCs of the data file three ways.
#include <cerrno>
#include <csignal>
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
#include "next_step.h"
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

std::string signal_name(int number) {
    switch (number) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case 1: return "SIGHUP";
        default: return "signal " + std::to_string(number);
    }
}

// A run stopped from outside ends as a shell reports a signal: 128 + its number.
int finish_interrupted(const char* stage) {
    const int number = interruption_signal();
    return finish(128 + number, "interrupted by " + signal_name(number) + " in the " + stage + " stage; nothing compared");
}

int finish_without_data_file() {
    puts("Can't open in file");
    // What to do comes first, so that the verdict stays the last line.
    const std::string cause = data_file_error();
    print_next_step(cause);
    return finish(status_no_data_file, "no data file to compute with: " + cause);
}

}  // namespace

int main(int argc, char** argv) {
    console_guard_standard_streams();
    interruption_watch();
    top = new Vcrc32_sync8("TOP");
    Verilated::commandArgs(argc, argv);
    Verilated::debug(0);
    reset_engine();

    uint32_t crc32_result = 0;
    uint32_t crc16_result = 0;
    Verdict verdict;

    // Model stage: each parameter set reads the data file afresh.
    FILE* in = data_file_open(data_file_path());
    if (in == nullptr) return finish_without_data_file();
    crc_file_calc(in, crc32_init, crc32_poly, &crc32_result);
    fclose(in);
    in = data_file_open(data_file_path());
    if (in == nullptr) return finish_without_data_file();
    const uint32_t model_start = main_time;
    crc_file_calc(in, crc16_init, crc16_poly, &crc16_result);
    fclose(in);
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

    return finish(verdict.status(), verdict.line());
}

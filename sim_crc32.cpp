// Test bench entry point: resets the engine model, then computes the CRCs of the data file three ways.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "console.h"
#include "cpp_crc32.h"
#include "crc_outcome.h"
#include "data_file.h"
#include "diagnosis/locate.h"
#include "diagnosis/model_trace.h"
#include "fpga_crc32.h"
#include "interruption.h"
#include "plusargs.h"
#include "report/failure_report.h"
#include "report/junit_report.h"
#include "report/next_step.h"
#include "report/verdict.h"
#include "sim_driver.h"

namespace {

void print_report(uint32_t crc32_result, uint32_t crc16_result) {
    printf("CRC32 = %s\n", crc_shown(Crc::crc32, crc32_result).c_str());
    printf("CRC16 = %s\n", crc_shown(Crc::crc16, crc16_result).c_str());
}

// What the run has found so far, and the failures it has told.
struct Run {
    Verdict verdict;
    FailureReport failures;
    JunitReport junit;
};

// The run whose JUnit report every end of the run writes, when +junit asks for one.
Run* junit_run = nullptr;

// Tells what a computation of a later stage gave and notes it for the verdict; on a failure result still holds
// the earlier stage's value, which the stage's report shows.
void record(Run& run, Stage stage, Crc crc, const CrcOutcome& outcome, uint32_t result) {
    run.failures.report(outcome);
    run.junit.computed(stage, crc, outcome);
    if (outcome.produced) {
        run.verdict.result(stage, crc, result);
    } else {
        run.verdict.no_result(stage, crc, outcome.line);
    }
}

// Ends the run: the verdict on standard error, and a status that also tells when standard output failed.
int finish(int status, const std::string& verdict) {
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "sim_crc32: cannot write standard output: %s\n", strerror(errno));
        if (status == 0) status = status_output_failed;
    }
    std::string junit_error;
    if (junit_run != nullptr && !junit_run->junit.write(junit_run->verdict, verdict, &junit_error)) {
        fprintf(stderr, "sim_crc32: cannot write the JUnit report: %s\n", junit_error.c_str());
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

// The data file is not the file the run first opened, or changed while a stage read it: no stage is to blame,
// and nothing is compared, as no two results need be of the same bytes.
int finish_data_changed(const Cause& cause) {
    print_next_step(cause);
    return finish(status_data_changed, "the data file changed during the run (" + cause.text + "); nothing compared");
}

bool data_changed(const CrcOutcome& outcome) { return outcome.cause.kind == CauseKind::data_changed; }

// Why an output name may not be used: it names the data file (by any name: ./rand10mb.bin, a link, a hard link),
// which the output would destroy; or "".
std::string data_file_as_output(const std::string& output) {
    std::error_code ignored;
    if (!std::filesystem::equivalent(output, data_file_path(), ignored)) return "";
    return output + ": it is the data file " + data_file_path() + ", which the run only reads";
}

// The model stage's computations read the data file first: without it nothing is compared. A trace asked for
// that cannot be written ends the run there as well, as a trace that cannot be made ends it before any stage.
int finish_model_stage_failed(const CrcOutcome& outcome, const ModelTrace& trace) {
    if (interruption_requested()) return finish_interrupted("model");
    if (data_changed(outcome)) return finish_data_changed(outcome.cause);
    if (trace.failed()) {
        return finish(status_not_started, "cannot write the trace: " + trace.failure() + "; nothing compared");
    }
    puts(outcome.line_text());
    // What to do comes first, so that the verdict stays the last line.
    print_next_step(outcome.cause);
    return finish(status_no_data_file, "no data file to compute with: " + outcome.cause.text);
}

// One pass of the model stage, on a stream of its own, with its first traced_bytes bytes recorded where there are
// any.
CrcOutcome model_pass(ModelTrace& trace, int traced_bytes, uint32_t init, uint32_t poly, uint32_t* result) {
    Cause cause;
    FILE* in = data_file_open(data_file_path(), &cause);
    if (in == nullptr) return CrcOutcome::failure(FailureLine::model_file, cause);
    uint32_t computed = 0;
    CrcOutcome outcome = traced_bytes > 0 ? trace.crc_file_calc(in, init, poly, &computed, traced_bytes)
                                          : crc_file_calc(in, init, poly, &computed);
    // A file that changed while the pass read it gives no result.
    if (!data_file_close(in, data_file_path(), &cause)) return CrcOutcome::failure(FailureLine::model_file, cause);
    if (outcome.produced) *result = computed;
    return outcome;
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
    Run run;

    // An output named as the data file would destroy it: refused before any stage, whatever else is asked.
    struct Output {
        bool asked;
        const std::string& path;
        const char* what;
    };
    for (const Output& output : {Output{options.trace, options.trace_file, "trace"},
                                 Output{options.junit, options.junit_file, "JUnit report"}}) {
        const std::string refused = output.asked ? data_file_as_output(output.path) : "";
        if (!refused.empty()) {
            fprintf(stderr, "sim_crc32: cannot write the %s: %s\n", output.what, refused.c_str());
            return status_not_started;
        }
    }
    data_file_watch_changes();

    // +trace records the model stage, or with +locate the bytes around each byte where stages part.
    ModelTrace trace;
    std::string trace_error;
    if (options.trace && !trace.open(options.trace_file, &trace_error)) {
        fprintf(stderr, "sim_crc32: cannot write the trace: %s\n", trace_error.c_str());
        return status_not_started;
    }
    // +junit takes its report's name before any stage, as +trace does.
    if (options.junit && !run.junit.prepare(options.junit_file, &trace_error)) {
        fprintf(stderr, "sim_crc32: cannot write the JUnit report: %s\n", trace_error.c_str());
        return status_not_started;
    }
    if (options.junit) junit_run = &run;
    const int traced_bytes = options.trace && !options.locate ? options.trace_bytes : 0;
    const char* path = data_file_path();

    // Model stage: each parameter set reads the data file afresh.
    const CrcOutcome model32 = model_pass(trace, traced_bytes, crc32_init, crc32_poly, &crc32_result);
    run.junit.computed(Stage::model, Crc::crc32, model32);
    if (!model32.produced) return finish_model_stage_failed(model32, trace);
    const CrcOutcome model16 = model_pass(trace, traced_bytes, crc16_init, crc16_poly, &crc16_result);
    run.junit.computed(Stage::model, Crc::crc16, model16);
    if (!model16.produced) return finish_model_stage_failed(model16, trace);
    run.verdict.model_covered(model16.bytes);
    run.verdict.result(Stage::model, Crc::crc32, crc32_result);
    run.verdict.result(Stage::model, Crc::crc16, crc16_result);
    puts("VerilogHDL - CRC32 calcrate");
    print_report(crc32_result, crc16_result);
    if (interruption_requested()) return finish_interrupted("model");

    // Reference stage: the software CRC of the same bytes.
    const CrcOutcome reference32 = cpp_crc_calc(path, crc_byte_limit, crc32_init, crc32_poly, &crc32_result);
    if (data_changed(reference32)) return finish_data_changed(reference32.cause);
    record(run, Stage::reference, Crc::crc32, reference32, crc32_result);
    puts("Finish C++ CRC32 calcrate");
    const CrcOutcome reference16 = cpp_crc_calc(path, crc_byte_limit, crc16_init, crc16_poly, &crc16_result);
    if (data_changed(reference16)) return finish_data_changed(reference16.cause);
    record(run, Stage::reference, Crc::crc16, reference16, crc16_result);
    puts("Finish C++ CRC16 calcrate");
    print_report(crc32_result, crc16_result);
    if (interruption_requested()) return finish_interrupted("reference");

    // FPGA stage: the board's CRC of the same bytes, sent over the serial line.
    const CrcOutcome fpga32 = fpga_crc_calc(path, crc_byte_limit, crc32_init, crc32_poly, &crc32_result);
    if (interruption_requested()) return finish_interrupted("FPGA");
    if (data_changed(fpga32)) return finish_data_changed(fpga32.cause);
    record(run, Stage::fpga, Crc::crc32, fpga32, crc32_result);
    puts("Finish FPGA CRC32 calcrate");
    const CrcOutcome fpga16 = fpga_crc_calc(path, crc_byte_limit, crc16_init, crc16_poly, &crc16_result);
    if (interruption_requested()) return finish_interrupted("FPGA");
    if (data_changed(fpga16)) return finish_data_changed(fpga16.cause);
    record(run, Stage::fpga, Crc::crc16, fpga16, crc16_result);
    puts("Finish FPGA CRC16 calcrate");
    print_report(crc32_result, crc16_result);

    if (options.locate && !locate_partings(path, run.verdict, trace.is_open() ? &trace : nullptr,
                                           options.trace_bytes)) {
        return finish_interrupted_locating(run.verdict);
    }
    // With +locate the trace is written after the stages: a failure then leaves the verdict as it is, and is told.
    int status = run.verdict.status();
    if (!trace.close()) {
        fprintf(stderr, "sim_crc32: cannot write the trace: %s\n", trace.failure().c_str());
        if (status == status_agreement) status = status_not_started;
    }
    return finish(status, verdict_line(run.verdict, options));
}

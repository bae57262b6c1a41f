// Test bench entry point: resets the engine model, then computes the CRCs of the data file three ways.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "crc/catalogue.h"
#include "crc/crc_outcome.h"
#include "crc/random_sets.h"
#include "diagnosis/locate.h"
#include "diagnosis/model_trace.h"
#include "platform/console.h"
#include "platform/data_file.h"
#include "platform/interruption.h"
#include "program/plusargs.h"
#include "report/failure_report.h"
#include "report/hint.h"
#include "report/junit_report.h"
#include "report/run_record.h"
#include "report/verdict.h"
#include "stages/cpp_crc32.h"
#include "stages/fpga_crc32.h"
#include "stages/sim_driver.h"

namespace {

void print_report(uint32_t crc32_result, uint32_t crc16_result) {
    for (const Crc crc : {Crc::crc32, Crc::crc16}) {
        printf("%s = %s\n", run_computation(crc).name.c_str(),
               crc_shown(crc, crc == Crc::crc32 ? crc32_result : crc16_result).c_str());
    }
}

// What the run has found so far, and the failures it has told.
struct Run {
    RunRecord record;
    Verdict verdict{record};  // reads the record as it stands
    FailureReport failures;
    JunitReport junit;
    bool junit_wanted = false;  // +junit: every end of the run writes the report
};

// Notes what a computation gave in the run's record, which every report reads, and tells a failure that the run
// tells at once (FailureReport::tell). On a failure result still holds the earlier stage's value, which the
// stage's report shows; the record keeps none.
void record(Run& run, Stage stage, int set, const CrcOutcome& outcome, uint32_t result) {
    run.record.computed(stage, set, outcome, result);
    run.failures.tell(run.record, stage, set);
}

// Ends the run: the verdict on standard error, and a status that also tells when standard output failed.
int finish(Run& run, int status, const std::string& verdict) {
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "sim_crc32: cannot write standard output: %s\n", strerror(errno));
        if (status == 0) status = status_output_failed;
    }
    std::string junit_error;
    if (run.junit_wanted && !run.junit.write(run.record, verdict, &junit_error)) {
        fprintf(stderr, "sim_crc32: cannot write the JUnit report: %s\n", junit_error.c_str());
    }
    fprintf(stderr, "sim_crc32: %s\n", verdict.c_str());
    return status;
}

// A run stopped from outside ends as a shell reports a signal: 128 + its number, or by the signal itself
// where its default would also have dumped core. Every port is closed by now.
int finish_interrupted(Run& run, Stage stage) {
    const int status = finish(run, 128 + interruption_signal(), "interrupted by " + interruption_signal_name() +
                                                                    " in the " + stage_name(stage) +
                                                                    " stage; nothing compared");
    interruption_end_as_signal();
    return status;
}

// Interrupted while searching where stages part: every stage was compared, and the verdict says how.
int finish_interrupted_locating(Run& run) {
    const int status = finish(run, 128 + interruption_signal(),
                              "interrupted by " + interruption_signal_name() + " while locating; " +
                                  run.verdict.line());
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
int finish_data_changed(Run& run, const Cause& cause) {
    print_hint(cause);
    return finish(run, status_data_changed,
                  "the data file changed during the run (" + cause.text + "); nothing compared");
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
int finish_model_stage_failed(Run& run, const CrcOutcome& outcome, const ModelTrace& trace) {
    if (outcome.cause.kind == CauseKind::interrupted) return finish_interrupted(run, Stage::model);
    if (data_changed(outcome)) return finish_data_changed(run, outcome.cause);
    if (trace.failed()) {
        return finish(run, status_not_started, "cannot write the trace: " + trace.failure() + "; nothing compared");
    }
    puts(outcome.line_text());
    // What to do comes first, so that the verdict stays the last line.
    print_hint(outcome.cause);
    return finish(run, status_no_data_file, "no data file to compute with: " + outcome.cause.text);
}

// One pass of the model stage, on a stream of its own, with its first traced_bytes bytes recorded where there are
// any; announced as the run's own sets are.
CrcOutcome model_pass(ModelTrace& trace, int traced_bytes, uint32_t init, uint32_t poly, uint32_t* result,
                      bool announced = true) {
    Cause cause;
    FILE* in = data_file_open(data_file_path(), &cause);
    if (in == nullptr) return CrcOutcome::failure(FailureLine::model_file, cause);
    uint32_t computed = 0;
    CrcOutcome outcome = traced_bytes > 0 ? trace.crc_file_calc(in, init, poly, &computed, traced_bytes)
                                          : crc_file_calc(in, init, poly, &computed, announced);
    // A file that changed while the pass read it gives no result.
    if (!data_file_close(in, data_file_path(), &cause)) return CrcOutcome::failure(FailureLine::model_file, cause);
    if (outcome.produced) *result = computed;
    return outcome;
}

// The sets that +crc+sets and +crc+random add after the run's own two, the random ones from a seed told on
// standard error, so that +crc+seed can draw them again.
void add_further_sets(const RunOptions& options, RunRecord& record) {
    for (const std::string& name : options.set_names) {
        record.add(catalogue_computation(*catalogue_entry(name), static_cast<int>(record.sets().size())));
    }
    if (options.random_sets == 0) return;
    uint64_t seed = options.seed;
    if (!options.seed_given) {
        seed = (static_cast<uint64_t>(std::random_device{}()) << 32) ^
               static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    fprintf(stderr, "sim_crc32: %d random parameter %s from seed %llu (+crc+seed=%llu draws them again)\n",
            options.random_sets, options.random_sets == 1 ? "set" : "sets", static_cast<unsigned long long>(seed),
            static_cast<unsigned long long>(seed));
    const int first_id = static_cast<int>(record.sets().size());
    for (const Computation& set : random_computations(seed, options.random_sets, first_id)) record.add(set);
}

// "set 3 of 12" where the run has further sets, for the progress line.
std::string set_of(const RunRecord& record, int set) {
    if (record.sets().size() <= run_computations().size()) return "";
    return ", set " + std::to_string(set + 1) + " of " + std::to_string(record.sets().size());
}

// How one stage's computation of a further set shows on its line.
std::string stage_said(const Run& run, Stage stage, const Computation& set, const CrcOutcome& outcome, uint32_t value) {
    std::string text = std::string(stage_name(stage)) + " ";
    if (!outcome.produced) return text + "none (" + outcome.failure_text() + ")";
    text += value_shown(set, value);
    if (stage == Stage::model && !run.verdict.model_compared()) text += " (not compared: a short data file)";
    return text;
}

// A further set through all three stages, then its line on standard error. False when the run was interrupted
// (*stage then names the stage) or the data file changed (*changed then says how).
bool compute_further_set(Run& run, ModelTrace& trace, const Computation& set, const char* path, Stage* stage,
                         Cause* changed) {
    uint32_t model = 0;
    uint32_t reference = 0;
    uint32_t fpga = 0;
    *stage = Stage::model;
    const CrcOutcome model_outcome = model_pass(trace, 0, set.init, set.poly, &model, false);
    if (interruption_requested()) return false;
    if (data_changed(model_outcome)) *changed = model_outcome.cause;
    if (!changed->empty()) return false;
    record(run, Stage::model, set.id, model_outcome, model);
    const CrcOutcome reference_outcome = cpp_crc_calc(path, crc_byte_limit, set.init, set.poly, &reference);
    if (data_changed(reference_outcome)) *changed = reference_outcome.cause;
    if (!changed->empty()) return false;
    record(run, Stage::reference, set.id, reference_outcome, reference);
    *stage = Stage::fpga;
    const CrcOutcome fpga_outcome = fpga_crc_calc(path, crc_byte_limit, set.init, set.poly, &fpga,
                                                  "FPGA " + set.name + set_of(run.record, set.id));
    if (interruption_requested()) return false;
    if (data_changed(fpga_outcome)) *changed = fpga_outcome.cause;
    if (!changed->empty()) return false;
    record(run, Stage::fpga, set.id, fpga_outcome, fpga);
    fprintf(stderr, "sim_crc32: set %d of %d, %s (%s): %s, %s, %s: %s\n", set.id + 1,
            static_cast<int>(run.record.sets().size()), set.name.c_str(), set.parameters().c_str(),
            stage_said(run, Stage::model, set, model_outcome, model).c_str(),
            stage_said(run, Stage::reference, set, reference_outcome, reference).c_str(),
            stage_said(run, Stage::fpga, set, fpga_outcome, fpga).c_str(),
            run.verdict.agrees(set.id) ? "agree" : "differ");
    return true;
}

// Interrupted in a further set: the sets before it were compared, and the verdict says how.
int finish_interrupted_in_set(Run& run, const Computation& set, Stage stage) {
    const int status = finish(run, 128 + interruption_signal(),
                              "interrupted by " + interruption_signal_name() + " in the " + stage_name(stage) +
                                  " stage of " +
                                  set.label() + set_of(run.record, set.id) + "; " + run.verdict.line());
    interruption_end_as_signal();
    return status;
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

    const int crc32_id = static_cast<int>(Crc::crc32);
    const int crc16_id = static_cast<int>(Crc::crc16);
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
    run.junit_wanted = options.junit;
    add_further_sets(options, run.record);
    const int traced_bytes = options.trace && !options.locate ? options.trace_bytes : 0;
    const char* path = data_file_path();

    // Model stage: each parameter set reads the data file afresh.
    const CrcOutcome model32 = model_pass(trace, traced_bytes, crc32_init, crc32_poly, &crc32_result);
    record(run, Stage::model, crc32_id, model32, crc32_result);
    if (!model32.produced) return finish_model_stage_failed(run, model32, trace);
    const CrcOutcome model16 = model_pass(trace, traced_bytes, crc16_init, crc16_poly, &crc16_result);
    record(run, Stage::model, crc16_id, model16, crc16_result);
    if (!model16.produced) return finish_model_stage_failed(run, model16, trace);
    run.record.model_covered(model16.bytes);
    puts("VerilogHDL - CRC32 calcrate");
    print_report(crc32_result, crc16_result);
    if (interruption_requested()) return finish_interrupted(run, Stage::model);

    // Reference stage: the software CRC of the same bytes.
    const CrcOutcome reference32 = cpp_crc_calc(path, crc_byte_limit, crc32_init, crc32_poly, &crc32_result);
    if (data_changed(reference32)) return finish_data_changed(run, reference32.cause);
    record(run, Stage::reference, crc32_id, reference32, crc32_result);
    puts("Finish C++ CRC32 calcrate");
    const CrcOutcome reference16 = cpp_crc_calc(path, crc_byte_limit, crc16_init, crc16_poly, &crc16_result);
    if (data_changed(reference16)) return finish_data_changed(run, reference16.cause);
    record(run, Stage::reference, crc16_id, reference16, crc16_result);
    puts("Finish C++ CRC16 calcrate");
    print_report(crc32_result, crc16_result);
    if (interruption_requested()) return finish_interrupted(run, Stage::reference);

    // FPGA stage: the board's CRC of the same bytes, sent over the serial line.
    const CrcOutcome fpga32 = fpga_crc_calc(path, crc_byte_limit, crc32_init, crc32_poly, &crc32_result,
                                            "FPGA " + run_computation(Crc::crc32).name + set_of(run.record, crc32_id));
    if (interruption_requested()) return finish_interrupted(run, Stage::fpga);
    if (data_changed(fpga32)) return finish_data_changed(run, fpga32.cause);
    record(run, Stage::fpga, crc32_id, fpga32, crc32_result);
    puts("Finish FPGA CRC32 calcrate");
    const CrcOutcome fpga16 = fpga_crc_calc(path, crc_byte_limit, crc16_init, crc16_poly, &crc16_result,
                                            "FPGA " + run_computation(Crc::crc16).name + set_of(run.record, crc16_id));
    if (interruption_requested()) return finish_interrupted(run, Stage::fpga);
    if (data_changed(fpga16)) return finish_data_changed(run, fpga16.cause);
    record(run, Stage::fpga, crc16_id, fpga16, crc16_result);
    puts("Finish FPGA CRC16 calcrate");
    print_report(crc32_result, crc16_result);

    // Further sets: each through all three stages in turn, told on a line of its own.
    for (size_t set = run_computations().size(); set < run.record.sets().size(); ++set) {
        Stage stage = Stage::model;
        const Computation further = run.record.sets()[set];
        Cause changed;
        if (!compute_further_set(run, trace, further, path, &stage, &changed)) {
            if (!changed.empty()) return finish_data_changed(run, changed);
            return finish_interrupted_in_set(run, further, stage);
        }
    }

    if (options.locate) {
        std::vector<LocateFinding> findings;
        const bool went_on = locate_partings(path, run.verdict, run.verdict.sets_to_locate(),
                                             trace.is_open() ? &trace : nullptr, options.trace_bytes, &findings);
        for (const LocateFinding& finding : findings) run.record.located(finding.stage, finding.set, finding.words);
        if (!went_on) return finish_interrupted_locating(run);
    }
    // With +locate the trace is written after the stages: a failure then leaves the verdict as it is, and is told.
    int status = run.verdict.status();
    if (!trace.close()) {
        fprintf(stderr, "sim_crc32: cannot write the trace: %s\n", trace.failure().c_str());
        if (status == status_agreement) status = status_not_started;
    }
    return finish(run, status, verdict_line(run.verdict, options));
}

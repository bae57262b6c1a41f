// Failures of computations: the line on standard output, the cause on standard error once.
#include "report/failure_report.h"

#include <cstdio>

#include "report/hint.h"

namespace {

// Two causes are one when they are of one kind at one place: the words may differ by the time a wait took
// ("received 0 of 4 bytes in 2001 ms", then "in 2002 ms"). A cause of no kind of its own is one only in the
// same words.
bool same_cause(const Cause& one, const Cause& other) {
    if (one.kind != other.kind || one.place != other.place) return false;
    return one.kind != CauseKind::other || one.text == other.text;
}

}  // namespace

void FailureReport::tell(const RunRecord& record, Stage stage, int set) {
    if (stage == Stage::model || set >= static_cast<int>(run_computations().size())) return;
    const RunRecord::Computed& computed = record.at(stage, set);
    if (!computed.made || computed.outcome.cause.kind == CauseKind::interrupted) return;
    report(computed.outcome);
}

void FailureReport::report(const CrcOutcome& outcome) {
    if (outcome.produced) return;
    if (outcome.line != FailureLine::none) {
        puts(outcome.line_text());
        // Standard output may be a buffered pipe: the cause goes after the line it explains.
        fflush(stdout);
    }
    // Both computations of a stage often fail for one cause: it is told once, with what to do about it.
    if (!same_cause(outcome.cause, last_cause_shown_)) {
        fprintf(stderr, "sim_crc32: %s\n", outcome.cause.text.c_str());
        print_hint(outcome.cause);
        last_cause_shown_ = outcome.cause;
    }
}

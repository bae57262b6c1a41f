// How a computation that gives no result says so: its line on standard output, its cause on standard error.
#ifndef REPORT_FAILURE_REPORT_H_
#define REPORT_FAILURE_REPORT_H_

#include "crc/crc_outcome.h"
#include "report/run_record.h"

// The run's failures as they are told, each cause once.
class FailureReport {
  public:
    // Tells at once what record holds of stage's computation of set where it failed and the run tells such a
    // failure then: one of the run's own sets in the reference or the FPGA stage (the model stage's ends the run,
    // which tells it; a further set's is told on that set's own line). A computation interrupted (a cause of that
    // kind) is not told: stopped from outside, it failed for no cause of its own, and the run's end says so.
    void tell(const RunRecord& record, Stage stage, int set);

    // For an outcome without a result: prints its line and a newline on standard output, then "sim_crc32: CAUSE"
    // on standard error with a hint of what to do where there is one (unless the failure before had the same
    // cause: of its kind, at its place). Prints nothing for a result.
    void report(const CrcOutcome& outcome);

  private:
    Cause last_cause_shown_;  // none yet: an empty cause, which is never told
};

#endif  // REPORT_FAILURE_REPORT_H_

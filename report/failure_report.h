// How a computation that gives no result says so: its line on standard output, its cause on standard error.
#ifndef REPORT_FAILURE_REPORT_H_
#define REPORT_FAILURE_REPORT_H_

#include "crc_outcome.h"

// The run's failures as they are told, each cause once.
class FailureReport {
  public:
    // For an outcome without a result: prints its line and a newline on standard output, then "sim_crc32: CAUSE"
    // on standard error with a hint of what to do where there is one (unless the failure before had the same
    // cause: of its kind, at its place). Prints nothing for a result, nor once the run is interrupted: a
    // computation stopped from outside failed for no cause of its own.
    void report(const CrcOutcome& outcome);

  private:
    Cause last_cause_shown_;  // none yet: an empty cause, which is never told
};

#endif  // REPORT_FAILURE_REPORT_H_

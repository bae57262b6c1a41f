// Failures of computations: the line on standard output, the cause on standard error once.
#include "report/failure_report.h"

#include <cctype>
#include <cstdio>

#include "interruption.h"
#include "report/next_step.h"

namespace {

// A cause as it is compared with the one before: the time a wait took varies by a millisecond or two.
// "received 0 of 4 bytes in 2001 ms" becomes "received 0 of 4 bytes in  ms".
std::string without_times(std::string cause) {
    for (size_t at = cause.find(" in "); at != std::string::npos; at = cause.find(" in ", at + 1)) {
        size_t end = at + 4;
        while (end < cause.size() && isdigit(static_cast<unsigned char>(cause[end]))) ++end;
        if (end > at + 4 && cause.compare(end, 3, " ms") == 0) cause.erase(at + 4, end - (at + 4));
    }
    return cause;
}

}  // namespace

void FailureReport::report(const CrcOutcome& outcome) {
    if (outcome.produced || interruption_requested()) return;
    puts(outcome.line);
    // Standard output may be a buffered pipe: the cause goes after the line it explains.
    fflush(stdout);
    // Both computations of a stage often fail for one cause: it is told once, with what to do about it.
    if (without_times(outcome.cause) != last_cause_shown_) {
        fprintf(stderr, "sim_crc32: %s\n", outcome.cause.c_str());
        print_next_step(outcome.cause);
        last_cause_shown_ = without_times(outcome.cause);
    }
}

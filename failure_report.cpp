// Failures of computations: the line on standard output, the cause on standard error once, both kept.
#include "failure_report.h"

#include <cctype>
#include <cstdio>

#include "next_step.h"

namespace {

std::string last;
std::string last_cause;
std::string last_cause_shown;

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

void report_failure(const char* line, const std::string& cause) {
    puts(line);
    // Standard output may be a buffered pipe: the cause goes after the line it explains.
    fflush(stdout);
    // Both computations of a stage often fail for one cause: it is told once, with what to do about it.
    if (without_times(cause) != last_cause_shown) {
        fprintf(stderr, "sim_crc32: %s\n", cause.c_str());
        print_next_step(cause);
        last_cause_shown = without_times(cause);
    }
    last = line;
    last_cause = cause;
}

const std::string& last_failure() { return last; }

const std::string& last_failure_cause() { return last_cause; }

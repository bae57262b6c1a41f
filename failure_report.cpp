// Failures of computations: the line on standard output, the cause on standard error once, both kept.
#include "failure_report.h"

#include <cstdio>
#include <regex>

#include "next_step.h"

namespace {

std::string last;
std::string last_cause_shown;

// A cause as it is compared with the one before: the time a wait took varies by a millisecond or two.
std::string without_times(const std::string& cause) {
    static const std::regex time_taken(" in [0-9]+ ms");
    return std::regex_replace(cause, time_taken, " in ms");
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
}

const std::string& last_failure() { return last; }

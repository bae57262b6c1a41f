// Failures of computations: the line on standard output, the cause on standard error, both kept.
#include "failure_report.h"

#include <cstdio>

namespace {

std::string last;

}  // namespace

void report_failure(const char* line, const std::string& cause) {
    puts(line);
    // Standard output may be a buffered pipe: the cause goes after the line it explains.
    fflush(stdout);
    fprintf(stderr, "sim_crc32: %s\n", cause.c_str());
    last = std::string(line) + " (" + cause + ")";
}

const std::string& last_failure() { return last; }

// How a computation that gives no result says so: its line on standard output, its cause on standard error.
#ifndef FAILURE_REPORT_H_
#define FAILURE_REPORT_H_

#include <string>

// Prints line and a newline on standard output, then "sim_crc32: CAUSE" on standard
// error with a hint of what to do where there is one (unless the failure before had the same cause), and
// keeps the line for the run's verdict.
void report_failure(const char* line, const std::string& cause);

// The last failure line reported; empty before any.
const std::string& last_failure();

// The cause of the last failure reported; empty before any.
const std::string& last_failure_cause();

#endif  // FAILURE_REPORT_H_

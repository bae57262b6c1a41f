// What a person can do about a failure's cause, for the causes that have a usual remedy.
#ifndef REPORT_NEXT_STEP_H_
#define REPORT_NEXT_STEP_H_

#include <string>

// The next step for a cause as the program reports it ("/dev/ttyS0: it is the system console"), or "".
std::string next_step(const std::string& cause);

// Prints "sim_crc32: hint: STEP" on standard error when the cause has one.
void print_next_step(const std::string& cause);

#endif  // REPORT_NEXT_STEP_H_

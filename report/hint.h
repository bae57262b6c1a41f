// What a person can do about a failure's cause, for the causes that have a usual remedy.
#ifndef REPORT_NEXT_STEP_H_
#define REPORT_NEXT_STEP_H_

#include <string>

#include "cause.h"

// The next step for a cause by its kind, naming the device it names where the step needs it, or "".
std::string next_step(const Cause& cause);

// Prints "sim_crc32: hint: STEP" on standard error when the cause has one.
void print_next_step(const Cause& cause);

#endif  // REPORT_NEXT_STEP_H_

// What a person can do about a failure's cause, for the causes that have a usual remedy.
#ifndef REPORT_HINT_H_
#define REPORT_HINT_H_

#include <string>

#include "platform/cause.h"

// The hint for a cause by its kind, naming the device it names where the step needs it, or "".
std::string hint_for(const Cause& cause);

// Prints "sim_crc32: hint: STEP" on standard error when the cause has one.
void print_hint(const Cause& cause);

#endif  // REPORT_HINT_H_

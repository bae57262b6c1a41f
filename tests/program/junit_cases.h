// A JUnit report's cases as the shape checker (tests/support/junit_shape.py) reads them with Python's XML parser.
#ifndef TESTS_PROGRAM_JUNIT_CASES_H_
#define TESTS_PROGRAM_JUNIT_CASES_H_

#include <string>

#include "support/program_run.h"

// One line a case, or the checker's complaint and a status other than 0.
inline RunResult cases_of(const std::string& report) {
    return run_in(".", "'" PYTHON3_EXECUTABLE "' '" JUNIT_SHAPE "' '" + report + "'");
}

#endif  // TESTS_PROGRAM_JUNIT_CASES_H_

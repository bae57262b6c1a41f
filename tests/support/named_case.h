// Cases of table-driven tests: each carries a name, which is all that test listings and failures show of it.
#ifndef TESTS_SUPPORT_NAMED_CASE_H_
#define TESTS_SUPPORT_NAMED_CASE_H_

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// The first member of every case: its name, a valid test name (letters, digits and underscores).
struct NamedCase {
    const char* name;
};

// Failures print the case's name instead of its bytes.
inline std::ostream& operator<<(std::ostream& os, const NamedCase& c) { return os << c.name; }

// Names each instance of a table after its case.
template <class Case>
std::string case_name(const testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

#endif  // TESTS_SUPPORT_NAMED_CASE_H_

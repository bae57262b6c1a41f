// The report of failed computations: each line on standard output, each cause once on standard error, a cause
// told again only when it differs by more than the time a wait took.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "crc_outcome.h"
#include "report/failure_report.h"
#include "support/named_case.h"

namespace {

struct TwoFailures : NamedCase {
    const char* first_cause;
    const char* second_cause;
    bool told_twice;
};

class FailureReportOfTwo : public ::testing::TestWithParam<TwoFailures> {};

// Standard error without the hints that follow some causes: what is told once here is the cause.
std::string causes_of(const std::string& errors) {
    std::istringstream lines(errors);
    std::string line, causes;
    while (std::getline(lines, line)) {
        if (line.rfind("sim_crc32: hint: ", 0) != 0) causes += line + "\n";
    }
    return causes;
}

TEST_P(FailureReportOfTwo, TellsEachCauseOnce) {
    const TwoFailures& c = GetParam();
    FailureReport failures;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    failures.report(CrcOutcome::failure("Can't read FPGA result", c.first_cause));
    failures.report(CrcOutcome::failure("Can't read FPGA result", c.second_cause));
    fflush(stderr);
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, "Can't read FPGA result\nCan't read FPGA result\n");
    std::string expected = std::string("sim_crc32: ") + c.first_cause + "\n";
    if (c.told_twice) expected += std::string("sim_crc32: ") + c.second_cause + "\n";
    EXPECT_EQ(causes_of(errors), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailureReportOfTwo,
    ::testing::Values(
        TwoFailures{{"same_cause"}, "/tmp/board: received 0 of 4 bytes in 2001 ms",
                    "/tmp/board: received 0 of 4 bytes in 2001 ms", false},
        TwoFailures{{"waits_a_millisecond_apart"}, "/tmp/board: received 0 of 4 bytes in 2001 ms",
                    "/tmp/board: received 0 of 4 bytes in 2002 ms", false},
        TwoFailures{{"waits_of_three_and_four_digits"}, "/tmp/board: received 0 of 4 bytes in 999 ms",
                    "/tmp/board: received 0 of 4 bytes in 1000 ms", false},
        TwoFailures{{"times_apart_inside_a_longer_cause"},
                    "/tmp/board: received 0 of 4 bytes in 2001 ms after the break, and 4 before it was lifted",
                    "/tmp/board: received 0 of 4 bytes in 2003 ms after the break, and 4 before it was lifted", false},
        TwoFailures{{"other_counts_are_another_cause"}, "/tmp/board: received 0 of 4 bytes in 2001 ms",
                    "/tmp/board: received 2 of 4 bytes in 2001 ms", true},
        TwoFailures{{"another_port_is_another_cause"}, "/tmp/board: received 0 of 4 bytes in 2001 ms",
                    "/tmp/other: received 0 of 4 bytes in 2001 ms", true}),
    case_name<TwoFailures>);

}  // namespace

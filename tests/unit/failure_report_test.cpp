// The report of failed computations: each line on standard output, each cause once on standard error, a cause
// told again only when it is of another kind or names another place.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "crc_outcome.h"
#include "report/failure_report.h"
#include "support/named_case.h"

namespace {

// A failure's cause as the serial layer makes it: "PLACE: WORDS", of kind.
struct CauseMade {
    CauseKind kind;
    const char* place;
    const char* words;
    Cause made() const { return Cause::at(kind, place, words); }
};

struct TwoFailures : NamedCase {
    CauseMade first_cause;
    CauseMade second_cause;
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
    failures.report(CrcOutcome::failure(FailureLine::fpga_result, c.first_cause.made()));
    failures.report(CrcOutcome::failure(FailureLine::fpga_result, c.second_cause.made()));
    fflush(stderr);
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, "Can't read FPGA result\nCan't read FPGA result\n");
    std::string expected = "sim_crc32: " + c.first_cause.made().text + "\n";
    if (c.told_twice) expected += "sim_crc32: " + c.second_cause.made().text + "\n";
    EXPECT_EQ(causes_of(errors), expected);
}

constexpr CauseKind no_answer = CauseKind::no_answer;

INSTANTIATE_TEST_SUITE_P(
    Cases, FailureReportOfTwo,
    ::testing::Values(
        TwoFailures{{"same_cause"}, {no_answer, "/tmp/board", "received 0 of 4 bytes in 2001 ms"},
                    {no_answer, "/tmp/board", "received 0 of 4 bytes in 2001 ms"}, false},
        TwoFailures{{"waits_a_millisecond_apart"}, {no_answer, "/tmp/board", "received 0 of 4 bytes in 2001 ms"},
                    {no_answer, "/tmp/board", "received 0 of 4 bytes in 2002 ms"}, false},
        TwoFailures{{"waits_of_three_and_four_digits"}, {no_answer, "/tmp/board", "received 0 of 4 bytes in 999 ms"},
                    {no_answer, "/tmp/board", "received 0 of 4 bytes in 1000 ms"}, false},
        TwoFailures{{"times_apart_inside_a_longer_cause"},
                    {CauseKind::answered_early, "/tmp/board",
                     "received 0 of 4 bytes in 2001 ms after the break, and 4 before it was lifted"},
                    {CauseKind::answered_early, "/tmp/board",
                     "received 0 of 4 bytes in 2003 ms after the break, and 4 before it was lifted"},
                    false},
        TwoFailures{{"other_counts_are_another_cause"}, {no_answer, "/tmp/board", "received 0 of 4 bytes in 2001 ms"},
                    {CauseKind::timed_out, "/tmp/board", "received 2 of 4 bytes in 2001 ms"}, true},
        TwoFailures{{"another_port_is_another_cause"}, {no_answer, "/tmp/board", "received 0 of 4 bytes in 2001 ms"},
                    {no_answer, "/tmp/other", "received 0 of 4 bytes in 2001 ms"}, true},
        TwoFailures{{"a_cause_of_no_kind_is_another_in_other_words"},
                    {CauseKind::other, "/tmp/board", "cannot read the line settings: Input/output error"},
                    {CauseKind::other, "/tmp/board", "cannot apply the line settings: Input/output error"}, true},
        TwoFailures{{"a_cause_of_no_kind_in_the_same_words"},
                    {CauseKind::other, "/tmp/board", "cannot read the line settings: Input/output error"},
                    {CauseKind::other, "/tmp/board", "cannot read the line settings: Input/output error"}, false}),
    case_name<TwoFailures>);

}  // namespace

// The report of failed computations: each line on standard output, each cause once on standard error, a cause
// told again only when it is of another kind or names another place; which of the run's computations are told at
// once.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "crc/crc_outcome.h"
#include "report/failure_report.h"
#include "report/run_record.h"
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

// One computation in the run's record, and what telling it at once prints.
struct RecordedCase : NamedCase {
    Stage stage;
    int set;  // 2 is a further set
    bool made;
    CrcOutcome outcome;
    const char* output;  // the line on standard output, "" for none
    const char* causes;  // the causes on standard error without their hints, "" for none
};

class FailureReportOfTheRecord : public ::testing::TestWithParam<RecordedCase> {};

TEST_P(FailureReportOfTheRecord, TellsWhatTheRunTellsAtOnce) {
    const RecordedCase& c = GetParam();
    RunRecord record;
    Computation further;
    further.name = "CRC-16/XMODEM";
    record.add(further);
    if (c.made) record.computed(c.stage, c.set, c.outcome, 0x05180000u);
    FailureReport failures;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    failures.tell(record, c.stage, c.set);
    fflush(stderr);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
    EXPECT_EQ(causes_of(errors), c.causes);
}

const Cause short_answer = Cause::at(CauseKind::timed_out, "/tmp/board", "received 2 of 4 bytes in 2001 ms");
const Cause interrupted_write = Cause::at(CauseKind::interrupted, "/tmp/board", "interrupted");
const Cause missing_file = Cause::at(CauseKind::file_missing, "rand10mb.bin", "No such file or directory");

INSTANTIATE_TEST_SUITE_P(
    Cases, FailureReportOfTheRecord,
    ::testing::Values(
        RecordedCase{{"board_without_a_result"}, Stage::fpga, 0, true,
                     CrcOutcome::failure(FailureLine::fpga_result, short_answer), "Can't read FPGA result\n",
                     "sim_crc32: /tmp/board: received 2 of 4 bytes in 2001 ms\n"},
        RecordedCase{{"reference_without_its_file"}, Stage::reference, 1, true,
                     CrcOutcome::failure(FailureLine::data_file, missing_file), "Can't open data file\n",
                     "sim_crc32: rand10mb.bin: No such file or directory\n"},
        // Stopped from outside: the run's end tells the interruption, the computation nothing of its own.
        RecordedCase{{"interrupted_exchange"}, Stage::fpga, 1, true,
                     CrcOutcome::failure(FailureLine::com_write, interrupted_write), "", ""},
        RecordedCase{{"interrupted_reference"}, Stage::reference, 0, true,
                     CrcOutcome::failure(FailureLine::none, interrupted_write), "", ""},
        // The model stage's failure ends the run, which tells it; a further set's is told on its own line.
        RecordedCase{{"model_stage"}, Stage::model, 0, true,
                     CrcOutcome::failure(FailureLine::model_file, missing_file), "", ""},
        RecordedCase{{"further_set"}, Stage::fpga, 2, true, CrcOutcome::failure(FailureLine::fpga_result, short_answer),
                     "", ""},
        RecordedCase{{"a_result"}, Stage::fpga, 0, true, CrcOutcome::result(51200), "", ""},
        RecordedCase{{"never_made"}, Stage::fpga, 0, false, CrcOutcome::result(0), "", ""}),
    case_name<RecordedCase>);

}  // namespace

// One FPGA computation as a test makes it, and the outcomes of the board's faults.
#include "support/exchange_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "crc/crc_parameters.h"
#include "report/failure_report.h"
#include "stages/fpga_crc32.h"
#include "support/crc_oracle.h"
#include "support/elapsed.h"
#include "support/expected_output.h"
#include "support/test_data.h"

Outcome run_exchange(const std::string& path, int count, uint32_t init, uint32_t poly) {
    Outcome outcome{"", untouched, 0, "", "", CauseKind::other};
    const auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStdout();
    const CrcOutcome computed = fpga_crc_calc(path.c_str(), count, init, poly, &outcome.result);
    FailureReport().report(computed);
    fflush(stdout);
    outcome.output = testing::internal::GetCapturedStdout();
    outcome.ms = elapsed_ms(start);
    if (!computed.produced) {
        outcome.cause = computed.cause.text;
        outcome.kind = computed.cause.kind;
        outcome.reported = computed.failure_text();
    }
    return outcome;
}

bool contains(const std::string& text, const std::string& words) { return text.find(words) != std::string::npos; }

std::vector<FaultCase> fault_cases(int hangup_count) {
    return {
        {{"never_answers"}, "mute", crc_byte_limit, "Can't read FPGA result\n", false, 0, ", not sent",
         "received 0 of 4 bytes in "},
        {{"answers_two_bytes"}, "short", crc_byte_limit, "Can't read FPGA result\n", false, 0,
         ", only its first 2 bytes sent", "received 2 of 4 bytes in "},
        {{"junk_while_receiving_is_purged"}, "junk", crc_byte_limit, "", true, 0,
         ", after junk DE AD BE EF during the data", ""},
        {{"flipped_bit_shows_in_the_result"}, "flip", crc_byte_limit, "", true, 1u << 16, " with bit 16 flipped", ""},
        {{"hang_up_during_the_data"}, "hangup", hangup_count, "Can't write COM port\n", false, 0,
         "1000 data bytes, hung up", ""},
        // Its answer comes before the break that asks for it, and nothing after: no result, and the cause says why.
        {{"answer_before_the_break_is_no_result"}, "early", crc_byte_limit, "Can't read FPGA result\n", false, 0,
         ", sent before the break",
         "received 0 of 4 bytes in {ms} ms after the break, and 4 before it was lifted: the board answered before "
         "the break"},
    };
}

void expect_fault_outcome(const FaultCase& c, const std::vector<uint8_t>& bytes, const Outcome& outcome,
                          const std::string& log) {
    EXPECT_EQ(outcome.output, c.output) << outcome.cause;
    if (!c.answered) {
        EXPECT_TRUE(contains(with_times_hidden(outcome.reported), c.cause)) << outcome.reported;
    }
    const uint32_t crc = oracle_crc32(padded(bytes, static_cast<size_t>(c.count)));
    EXPECT_EQ(outcome.result, c.answered ? crc ^ c.flipped_bits : untouched);
    EXPECT_LT(outcome.ms, no_hang_ms);
    const std::string line = log.substr(0, log.find('\n'));
    const std::string ending = c.logged;
    EXPECT_TRUE(line.size() >= ending.size() && line.compare(line.size() - ending.size(), ending.size(), ending) == 0)
        << log;
}

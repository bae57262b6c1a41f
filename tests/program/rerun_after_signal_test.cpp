// A run stopped by a signal at any phase of either exchange, then a run right after it on the same virtual board:
// the board takes the first run's close for the end of its exchange, and the second run agrees.
#include <gtest/gtest.h>

#include <string>

#include "support/board_process.h"
#include "support/board_scratch.h"
#include "support/expected_output.h"
#include "support/interrupted_run.h"
#include "support/scratch.h"
#include "support/test_data.h"

namespace {

class InterruptedThenRunAgain : public ::testing::TestWithParam<SignalPhase> {};

TEST_P(InterruptedThenRunAgain, SecondRunAgrees) {
    const SignalPhase& c = GetParam();
    const std::vector<uint8_t> bytes = random_bytes(51200, 91);
    auto&& [dir, board] = BoardScratch(bytes);
    const std::string command = "env SIM_CRC32_PORT='" + dir.file("board") + "' " SIM_CRC32_BINARY;
    bool reached = false;
    const RunResult first = run_interrupted(c, dir.path(), command, board, &reached);
    ASSERT_TRUE(reached) << "the phase never came; " << board.log();
    if (c.phase != Phase::answered) {
        EXPECT_EQ(first.status, 128 + c.signal) << first.output << first.errors;
    }
    const RunResult second = run_in(dir.path(), command);
    const Pair pair = oracle_pair(bytes);
    EXPECT_EQ(second.status, 0) << second.errors << board.log();
    EXPECT_EQ(second.output, complete_run(pair, pair, pair)) << board.log();
}

INSTANTIATE_TEST_SUITE_P(Cases, InterruptedThenRunAgain, ::testing::ValuesIn(signal_phase_cases()),
                         case_name<SignalPhase>);

}  // namespace

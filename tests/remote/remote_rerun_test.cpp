// A run stopped by a signal at any phase of either exchange with a board behind ser2net, then a run right after
// it: ser2net closes the board's line with the first run's connection, the board ends the exchange there, and
// the second run agrees.
#include <gtest/gtest.h>

#include <string>

#include "support/board_behind_ser2net.h"
#include "support/expected_output.h"
#include "support/interrupted_run.h"
#include "support/test_data.h"

namespace {

class InterruptedThenRunAgainThroughSer2net : public ::testing::TestWithParam<SignalPhase> {};

TEST_P(InterruptedThenRunAgainThroughSer2net, SecondRunAgrees) {
    const SignalPhase& c = GetParam();
    BoardBehindSer2net remote;
    const std::vector<uint8_t> bytes = random_bytes(51200, 92);
    remote.dir.write("rand10mb.bin", bytes);
    bool reached = false;
    const RunResult first = run_interrupted(c, remote.dir.path(), SIM_CRC32_BINARY, remote.board, &reached);
    ASSERT_TRUE(reached) << "the phase never came; " << remote.board.log();
    if (c.phase != Phase::answered) {
        EXPECT_EQ(first.status, 128 + c.signal) << first.output << first.errors;
    }
    const RunResult second = run_in(remote.dir.path(), SIM_CRC32_BINARY);
    const Pair pair = oracle_pair(bytes);
    EXPECT_EQ(second.status, 0) << second.errors << remote.board.log();
    EXPECT_EQ(second.output, complete_run(pair, pair, pair)) << remote.board.log();
}

INSTANTIATE_TEST_SUITE_P(Cases, InterruptedThenRunAgainThroughSer2net, ::testing::ValuesIn(signal_phase_cases()),
                         case_name<SignalPhase>);

}  // namespace

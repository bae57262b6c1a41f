// The Windows build under Wine stopped by a signal at any phase of either exchange with a virtual board on COM1,
// then run again right away: Wine's close of the line ends the board's exchange there, and the second run agrees.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "support/board_process.h"
#include "support/expected_output.h"
#include "support/interrupted_run.h"
#include "support/test_data.h"
#include "support/wine.h"

namespace {

// Wine takes SIGINT for the console's Ctrl-C and SIGTERM for an end; SIGHUP and SIGUSR1 are its own business.
// A case takes some 14 s of two programs' runs, so Ctrl-C is tried at every phase of the first computation and
// SIGTERM in the middle of the second's data; the full table runs on Linux and through ser2net.
std::vector<SignalPhase> cases_under_wine() {
    std::vector<SignalPhase> cases;
    for (const SignalPhase& c : signal_phase_cases()) {
        const bool ctrl_c = c.signal == SIGINT && c.computation == 1;
        const bool end = c.signal == SIGTERM && c.computation == 2 && c.phase == Phase::data_middle;
        if (ctrl_c || end) cases.push_back(c);
    }
    return cases;
}

class InterruptedThenRunAgainUnderWine : public ::testing::TestWithParam<SignalPhase> {};

TEST_P(InterruptedThenRunAgainUnderWine, SecondRunAgrees) {
    const SignalPhase& c = GetParam();
    const std::vector<uint8_t> bytes = random_bytes(51200, 93);
    const WindowsDataFile data(bytes);
    BoardProcess board(com1_link());
    const ScratchDir dir;
    bool reached = false;
    const RunResult first = run_interrupted(c, dir.path(), windows_build_command(), board, &reached);
    ASSERT_TRUE(reached) << "the phase never came; " << board.log();
    if (c.phase != Phase::answered && c.signal == SIGINT) {
        EXPECT_EQ(first.status, 130) << first.output << first.errors;
    }
    const RunResult second = run_windows_build();
    const Pair pair = oracle_pair(bytes);
    EXPECT_EQ(second.status, 0) << second.errors << board.log();
    EXPECT_EQ(second.output, with_crlf(complete_run(pair, pair, pair))) << board.log();
}

INSTANTIATE_TEST_SUITE_P(Cases, InterruptedThenRunAgainUnderWine, ::testing::ValuesIn(cases_under_wine()),
                         case_name<SignalPhase>);

}  // namespace

// The virtual board framing by what a real board would see, whatever order the line's events come in: a board
// stopped across the program's time-out or for longer than its silence, a host that writes and closes at once, a
// probe that holds the line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/board_process.h"
#include "support/board_scratch.h"
#include "support/expected_output.h"
#include "support/interrupted_run.h"
#include "support/open_watch.h"
#include "support/scratch.h"
#include "support/signal_to.h"
#include "support/test_data.h"

namespace {

const std::vector<uint8_t> crc32_header{0x04, 0xC1, 0x1D, 0xB7, 0xFF, 0xFF, 0xFF, 0xFF};

std::string run_command(const ScratchDir& dir) {
    return "env SIM_CRC32_PORT='" + dir.file("board") + "' " SIM_CRC32_BINARY;
}

// A run right after whatever came before it agrees in all three stages.
void expect_a_clean_run(const ScratchDir& dir, const std::vector<uint8_t>& bytes, const BoardProcess& board) {
    const RunResult run = run_in(dir.path(), run_command(dir));
    const Pair pair = oracle_pair(bytes);
    EXPECT_EQ(run.status, 0) << run.errors << board.log();
    EXPECT_EQ(run.output, complete_run(pair, pair, pair)) << board.log();
}

struct StallCase : NamedCase {
    int computation;  // 1: the CRC-32, 2: the CRC-16
    Phase phase;
};

class BoardStoppedAcrossTheTimeOut : public ::testing::TestWithParam<StallCase> {};

// The board is stopped (SIGSTOP) at a phase of the exchange and continued only once the program has given up
// on it and ended; its bytes, still in the pseudo-terminal, come to the board after the program's close.
TEST_P(BoardStoppedAcrossTheTimeOut, NeitherThatRunNorTheNextGivesAWrongAnswer) {
    const StallCase& c = GetParam();
    const std::vector<uint8_t> bytes = random_bytes(51200, 93);
    auto&& [dir, board] = BoardScratch(bytes);
    OpenWatch opens(board.line_path());
    RunResult stalled;
    {
        RunningProgram run(dir.path(), run_command(dir));
        const bool reached = reach_phase(c.phase, c.computation, opens, board, line_count(board.log()));
        ASSERT_TRUE(signal_to(board.pid(), SIGSTOP));
        stalled = run.wait();
        ASSERT_TRUE(signal_to(board.pid(), SIGCONT));
        ASSERT_TRUE(reached) << "the phase never came; " << board.log();
    }
    EXPECT_EQ(stalled.status, 1) << stalled.output << stalled.errors << board.log();
    expect_a_clean_run(dir, bytes, board);
}

INSTANTIATE_TEST_SUITE_P(Cases, BoardStoppedAcrossTheTimeOut,
                         ::testing::Values(StallCase{{"crc32_opening_break"}, 1, Phase::opening_break},
                                           StallCase{{"crc32_data_start"}, 1, Phase::data_start},
                                           StallCase{{"crc32_data_middle"}, 1, Phase::data_middle},
                                           StallCase{{"crc32_closing_break"}, 1, Phase::closing_break},
                                           StallCase{{"crc16_opening_break"}, 2, Phase::opening_break},
                                           StallCase{{"crc16_data_middle"}, 2, Phase::data_middle},
                                           StallCase{{"crc16_closing_break"}, 2, Phase::closing_break}),
                         case_name<StallCase>);

struct SlowBoardCase : NamedCase {
    int computation;  // 1: the CRC-32, 2: the CRC-16
    Phase phase;
};

// How the run's bytes are held up on their way to the board, for twice its silence.
enum class HoldUp {
    board_stopped,   // the board stopped (descheduled under load): the bytes wait for it in the pseudo-terminal
    output_stopped,  // the line's output stopped (the program or the kernel held up): nothing waits for the board
};

// A run whose bytes are held up so at the case's phase agrees, in one exchange per computation.
void expect_one_exchange_each(HoldUp how, const SlowBoardCase& c, uint32_t seed) {
    const std::vector<uint8_t> bytes = random_bytes(51200, seed);
    auto&& [dir, board] = BoardScratch(bytes, {"--silence=300"});
    // The line's output is stopped from a descriptor of the test's own, opened before the watch that counts the
    // run's opens.
    int flow = -1;
    if (how == HoldUp::output_stopped) {
        flow = open(board.line_path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(flow, 0);
    }
    OpenWatch opens(board.line_path());
    RunResult result;
    {
        RunningProgram run(dir.path(), run_command(dir));
        const bool reached = reach_phase(c.phase, c.computation, opens, board, line_count(board.log()));
        const bool held = how == HoldUp::board_stopped ? signal_to(board.pid(), SIGSTOP) : tcflow(flow, TCOOFF) == 0;
        // Well inside the 2 s a write may wait for the line.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        if (how == HoldUp::board_stopped) {
            signal_to(board.pid(), SIGCONT);
        } else {
            tcflow(flow, TCOON);
        }
        result = run.wait();
        if (flow >= 0) close(flow);
        ASSERT_TRUE(reached) << "the phase never came; " << board.log();
        ASSERT_TRUE(held);
    }
    const Pair pair = oracle_pair(bytes);
    EXPECT_EQ(result.status, 0) << result.errors << board.log();
    EXPECT_EQ(result.output, complete_run(pair, pair, pair)) << board.log();
    const std::string log = board.wait_for_log(2);
    EXPECT_EQ(line_count(log), 2u) << log;
    EXPECT_EQ(log.find("framed by silence"), std::string::npos) << log;
}

const auto slow_board_cases = ::testing::Values(SlowBoardCase{{"crc32_data_start"}, 1, Phase::data_start},
                                                SlowBoardCase{{"crc32_data_middle"}, 1, Phase::data_middle},
                                                SlowBoardCase{{"crc16_data_middle"}, 2, Phase::data_middle});

class BoardStoppedLongerThanTheSilence : public ::testing::TestWithParam<SlowBoardCase> {};

// A board held up (stopped here, descheduled under load) for twice its silence while the program goes on writing:
// the bytes waiting in the pseudo-terminal are not a quiet line, so the run is one exchange per computation.
TEST_P(BoardStoppedLongerThanTheSilence, TakesTheWaitingBytesAsData) {
    expect_one_exchange_each(HoldUp::board_stopped, GetParam(), 98);
}

INSTANTIATE_TEST_SUITE_P(Cases, BoardStoppedLongerThanTheSilence, slow_board_cases, case_name<SlowBoardCase>);

class OutputHeldLongerThanTheSilence : public ::testing::TestWithParam<SlowBoardCase> {};

// The program's bytes held back on their way to the board for twice its silence in the middle of the data, as a
// loaded machine's kernel or flow control holds them: the line is truly quiet. The program purges in its opening
// break, so the board knows before the first exchange's data that its host purges in every break: even that
// exchange, on a fresh board, is one exchange, never two framed by the quiet span.
TEST_P(OutputHeldLongerThanTheSilence, IsOneExchangeFromTheFirstOn) {
    expect_one_exchange_each(HoldUp::output_stopped, GetParam(), 99);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputHeldLongerThanTheSilence, slow_board_cases, case_name<SlowBoardCase>);

// Stops the board and waits until it is stopped, so that what the test does next comes to it in one wake.
bool stop_board(const BoardProcess& board) {
    if (!signal_to(board.pid(), SIGSTOP)) return false;
    const std::string stat_path = "/proc/" + std::to_string(board.pid()) + "/stat";
    for (int tries = 0; tries < 20000; ++tries) {
        std::ifstream stat(stat_path);
        std::string pid, name, state;
        stat >> pid >> name >> state;  // the board's name holds no space
        if (state == "T") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

struct BurstCase : NamedCase {
    // After the host's close, while the board is still stopped, another host opens the line and holds it through
    // the run, and a third opens and closes it: the first close still ended what the first host sent.
    bool others_after_it;
};

class HostThatWritesAndCloses : public ::testing::TestWithParam<BurstCase> {};

// A host writes a header and 1,000 data bytes and closes; the board reads the close and the bytes in one wake
// (it was stopped across them, so they come together for certain), and the next run is not joined to them.
TEST_P(HostThatWritesAndCloses, IsNotJoinedToTheNextRun) {
    const std::vector<uint8_t> bytes = random_bytes(51200, 94);
    auto&& [dir, board] = BoardScratch(bytes);
    ASSERT_TRUE(stop_board(board));
    const int host = open(board.line_path().c_str(), O_RDWR | O_NOCTTY);
    std::vector<uint8_t> burst = crc32_header;
    const std::vector<uint8_t> data = random_bytes(1000, 95);
    burst.insert(burst.end(), data.begin(), data.end());
    const bool written = host >= 0 && write(host, burst.data(), burst.size()) == static_cast<ssize_t>(burst.size());
    if (host >= 0) close(host);
    int holder = -1;
    if (GetParam().others_after_it) {
        holder = open(board.line_path().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        const int passing = open(board.line_path().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        if (passing >= 0) close(passing);
    }
    ASSERT_TRUE(signal_to(board.pid(), SIGCONT));
    ASSERT_TRUE(written);
    expect_a_clean_run(dir, bytes, board);
    if (holder >= 0) close(holder);
    EXPECT_NE(board.wait_for_log(3).find(", 1000 data bytes, ended by the host's close, no answer sent"),
              std::string::npos)
        << board.log();
}

INSTANTIATE_TEST_SUITE_P(Cases, HostThatWritesAndCloses,
                         ::testing::Values(BurstCase{{"alone"}, false}, BurstCase{{"others_after_it"}, true}),
                         case_name<BurstCase>);

struct ProbeCase : NamedCase {
    // The board is stopped from before the probe's open until the run has opened the line and written its first
    // bytes, so both opens reach it at once (inotify merges two such events into one).
    bool opens_together;
};

class ProbeOfTheLine : public ::testing::TestWithParam<ProbeCase> {};

// A program that opens the line read-only before the run and closes it during the run's data leaves the run's
// exchange open: the board ends an exchange only once no host holds the line.
TEST_P(ProbeOfTheLine, ClosedDuringTheDataLeavesTheRunsExchangeAlone) {
    const std::vector<uint8_t> bytes = random_bytes(51200, 96);
    auto&& [dir, board] = BoardScratch(bytes);
    if (GetParam().opens_together) {
        ASSERT_TRUE(stop_board(board));
    }
    const int probe = open(board.line_path().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(probe, 0);
    OpenWatch opens(board.line_path());
    RunningProgram run(dir.path(), run_command(dir));
    if (GetParam().opens_together) {
        const bool written = run.wait_for_write_calls(8 + 100);
        ASSERT_TRUE(signal_to(board.pid(), SIGCONT));
        ASSERT_TRUE(written);
    }
    const bool reached = reach_phase(Phase::data_middle, 1, opens, board, line_count(board.log()));
    close(probe);
    const RunResult result = run.wait();
    ASSERT_TRUE(reached) << board.log();
    const Pair pair = oracle_pair(bytes);
    EXPECT_EQ(result.status, 0) << result.errors << board.log();
    EXPECT_EQ(result.output, complete_run(pair, pair, pair)) << board.log();
}

INSTANTIATE_TEST_SUITE_P(Cases, ProbeOfTheLine,
                         ::testing::Values(ProbeCase{{"before_the_run"}, false},
                                           ProbeCase{{"with_the_run_in_one_wake"}, true}),
                         case_name<ProbeCase>);

// A program that opens the line read-only and closes it (stty, cat) before a run that is interrupted: its close,
// one without a write, counts as well as any, so the interrupted run's close still ends its exchange.
TEST(ProbeBeforeAnInterruptedRun, LeavesTheNextRunAlone) {
    const std::vector<uint8_t> bytes = random_bytes(51200, 97);
    auto&& [dir, board] = BoardScratch(bytes);
    const int probe = open(board.line_path().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(probe, 0);
    close(probe);
    const SignalPhase interrupted{{"probe"}, SIGTERM, 1, Phase::data_middle};
    bool reached = false;
    const RunResult first = run_interrupted(interrupted, dir.path(), run_command(dir), board, &reached);
    ASSERT_TRUE(reached) << board.log();
    EXPECT_EQ(first.status, 128 + SIGTERM) << first.errors;
    expect_a_clean_run(dir, bytes, board);
}

}  // namespace

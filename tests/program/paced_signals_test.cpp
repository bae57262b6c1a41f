// Runs ended or stopped by a signal against a board at a real board's pace (104 clocks per bit), which sets the
// pace of the data: the signal comes once the program has written so many bytes. The board's simulation keeps a
// core busy for the whole run, so these tests are an executable of their own (paced_board_tests).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "program/junit_cases.h"
#include "program/real_board_pace.h"
#include "program/signal_cases.h"
#include "program/stopped_run.h"
#include "support/board_process.h"
#include "support/board_scratch.h"
#include "support/expected_output.h"
#include "support/published_crcs.h"
#include "support/pty.h"
#include "support/pty_bridge.h"
#include "support/scratch.h"
#include "support/signal_to.h"
#include "support/test_data.h"

namespace {

constexpr size_t data_size = 51200;

// The same against the gateware on a virtual board at 104 clocks per bit, which sets the pace: the signal
// comes once the program has written the header and 1000 data bytes.
class InterruptedAgainstTheBoard : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(InterruptedAgainstTheBoard, EndsKeepsItsOutputAndLeavesTheLineAsItWas) {
    const InterruptCase& c = GetParam();
    without_core_files();
    const std::vector<uint8_t> bytes = random_bytes(51200, 78);
    auto&& [dir, board] = BoardScratch(bytes, at_a_real_boards_pace);
    const int watcher = open(board.line_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(watcher, 0);
    const LineState before = line_state(watcher);

    RunningProgram run(dir.path(), on_the_board(dir, SIM_CRC32_BINARY));
    // The header, then 1000 data bytes, each a write of its own.
    ASSERT_TRUE(run.wait_for_write_calls(1 + 1000)) << "the program made no data writes";
    ASSERT_TRUE(signal_to(run.pid(), c.signal));
    const RunResult result = run.wait();

    EXPECT_EQ(result.status, 128 + c.signal);
    EXPECT_EQ(result.signal, c.end == End::as_the_signal ? c.signal : 0) << "ended by a signal, or exited";
    EXPECT_EQ(result.output, model_stage(oracle_pair(as_modelled(bytes))) + reference_stage(oracle_pair(as_sent(bytes))));
    EXPECT_EQ(result.errors,
              std::string("sim_crc32: interrupted by ") + c.signal_name + " in the FPGA stage; nothing compared\n");
    EXPECT_TRUE(line_state(watcher) == before) << "settings or exclusive flag left changed";
    close(watcher);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InterruptedAgainstTheBoard,
    ::testing::Values(InterruptCase{{"sigint"}, SIGINT, "SIGINT", Moment::in_the_data},
                      InterruptCase{{"sigquit"}, SIGQUIT, "SIGQUIT", Moment::in_the_data, End::as_the_signal},
                      InterruptCase{{"sigusr1"}, SIGUSR1, "SIGUSR1", Moment::in_the_data},
                      InterruptCase{{"sigusr2"}, SIGUSR2, "SIGUSR2", Moment::in_the_data},
                      InterruptCase{{"sigalrm"}, SIGALRM, "SIGALRM", Moment::in_the_data}),
    case_name<InterruptCase>);

// A signal the program was started with ignored (nohup's SIGHUP, a shell's `cmd &` for SIGINT and SIGQUIT) was
// meant never to reach it: it comes in the middle of the data, and the run goes on to its verdict.
struct IgnoredCase : NamedCase {
    int signal;
    const char* trap_name;
};

class IgnoredAtStart : public ::testing::TestWithParam<IgnoredCase> {};

TEST_P(IgnoredAtStart, StaysIgnoredAndTheRunAgrees) {
    const IgnoredCase& c = GetParam();
    without_core_files();
    const std::vector<uint8_t> bytes = random_bytes(51200, 79);
    auto&& [dir, board] = BoardScratch(bytes, at_a_real_boards_pace);
    // The inner shell ignores the signal and gives way to the program, which inherits the disposition.
    RunningProgram run(dir.path(), std::string("sh -c \"trap '' ") + c.trap_name + "; exec env SIM_CRC32_PORT='" +
                                       dir.file("board") + "' " SIM_CRC32_BINARY "\"");
    // The header, then 1000 data bytes, each a write of its own.
    ASSERT_TRUE(run.wait_for_write_calls(1 + 1000)) << "the program made no data writes";
    ASSERT_TRUE(signal_to(run.pid(), c.signal));
    const RunResult result = run.wait();

    const Pair expected = oracle_pair(bytes);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.output, complete_run(expected, expected, expected));
    EXPECT_EQ(result.errors.rfind("sim_crc32: all three stages agree: ", 0), 0u) << result.errors;
}

INSTANTIATE_TEST_SUITE_P(Cases, IgnoredAtStart,
                         ::testing::Values(IgnoredCase{{"sigint"}, SIGINT, "INT"}, IgnoredCase{{"sighup"}, SIGHUP, "HUP"},
                                           IgnoredCase{{"sigquit"}, SIGQUIT, "QUIT"}),
                         case_name<IgnoredCase>);

class StoppedInTheData : public ::testing::TestWithParam<StopCase> {};

// Against the gateware behind a program that hides the run's purges, opens and closes (as socat's pty pair does),
// so that the board frames by silence alone: it takes the pause for a break and answers for the bytes before it.
// (Where the run's purges show, the pause ends nothing: stalled_board_test.cpp.) At 104 clocks per bit the board
// sets the pace, and the program's write calls say how far the data have come.
TEST_P(StoppedInTheData, AgainstTheVirtualBoardGivesNoResultRatherThanTheBoardsPartialAnswer) {
    const std::vector<uint8_t> bytes = random_bytes(data_size, 405);
    auto&& [dir, board] = BoardScratch(bytes, at_a_real_boards_pace);
    const PtyBridge bridge(board.line_path());
    RunningProgram run(dir.path(), "env SIM_CRC32_PORT='" + bridge.host_path() + "' " SIM_CRC32_BINARY, true);
    // The header and 1000 data bytes written; the board has not taken them all before it is stopped.
    // The header, then 1000 data bytes, each a write of its own.
    ASSERT_TRUE(run.wait_for_write_calls(1 + 1000)) << "the program made no data writes";
    // Stopped until the board, having taken in what was on the line, took the pause for a break and
    // answered for the bytes before it, whatever time that takes.
    std::string log;
    stop_while(run.pid(), GetParam().signal, [&] { log = board.wait_for_log(1); });
    ASSERT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << "no early end of the computation: " << log;
    const RunResult result = run.wait();
    expect_the_first_computation_failed(result, bytes);
    // Three exchanges for two: the pause split the first.
    log = board.wait_for_log(3);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;
}

INSTANTIATE_TEST_SUITE_P(Cases, StoppedInTheData, ::testing::ValuesIn(stop_cases), case_name<StopCase>);

// A run stopped in the FPGA stage still leaves a report: the computations it never made are errors with the words
// of the verdict, those it made keep their outcomes. The board at 104 clocks per bit sets the pace, and the signal
// comes once the program has written the header and 1000 data bytes.
TEST(JunitReportFile, InterruptedRunReportsWhatItNeverComputed) {
    auto&& [dir, board] = BoardScratch(random_bytes(51200, 48), at_a_real_boards_pace);
    RunningProgram run(dir.path(), on_the_board(dir, SIM_CRC32_BINARY " +junit"));
    // The header, then 1000 data bytes, each a write of its own.
    ASSERT_TRUE(run.wait_for_write_calls(1 + 1000)) << "the program made no data writes";
    ASSERT_TRUE(signal_to(run.pid(), SIGINT));
    const RunResult result = run.wait();
    EXPECT_EQ(result.status, 130);
    EXPECT_EQ(result.errors, "sim_crc32: interrupted by SIGINT in the FPGA stage; nothing compared\n");

    const RunResult read = cases_of(dir.file("logs/results.xml"));
    ASSERT_EQ(read.status, 0) << read.errors;
    EXPECT_EQ(read.output,
              "sim_crc32.CRC32 | CRC32: model and reference | passed\n"
              "sim_crc32.CRC32 | CRC32: FPGA and reference | error | not computed | interrupted by SIGINT in the FPGA stage; "
              "nothing compared\n"
              "sim_crc32.CRC16 | CRC16: model and reference | passed\n"
              "sim_crc32.CRC16 | CRC16: FPGA and reference | error | not computed | interrupted by SIGINT in the FPGA stage; "
              "nothing compared\n");
}

// Stopped in a further set's exchange: the sets before it were compared and the verdict says so, the set stopped
// in is not counted; the status is a signal's. The board at 104 clocks per bit sets the pace, and the signal comes
// once the program has written the third exchange's header and 1000 of its data bytes.
TEST(FurtherSets, InterruptedInOneTheVerdictCoversThoseBefore) {
    const Bytes data = random_bytes(51200, 35);
    auto&& [dir, board] = BoardScratch(data, at_a_real_boards_pace);
    RunningProgram run(dir.path(), on_the_board(dir, SIM_CRC32_BINARY " +crc+sets=CRC-8/SMBUS,CRC-16/XMODEM"));
    ASSERT_TRUE(run.wait_for_write_calls(3 * (1 + 51200) + 1 + 1000)) << "the program made too few writes";
    ASSERT_TRUE(signal_to(run.pid(), SIGINT));
    const RunResult result = run.wait();
    const Pair pair = oracle_pair(as_sent(data));
    EXPECT_EQ(result.output, complete_run(pair, pair, pair));
    const std::string smbus = digits(8, boost_crc<8, 0x07u, 0, 0>(as_sent(data)));
    EXPECT_EQ(result.errors, "sim_crc32: set 3 of 4, CRC-8/SMBUS (width 8, poly 07, init 00): model " + smbus +
                                 ", reference " + smbus + ", FPGA " + smbus + ": agree\n"
                                 "sim_crc32: interrupted by SIGINT in the FPGA stage of CRC-16/XMODEM, set 4 of 4; "
                                 "all three stages agree: CRC32 = " + hex("%08X", pair.crc32) + ", CRC16 = " +
                                 hex("%04X", pair.crc16 >> 16) + ", and so does the further parameter set\n");
    EXPECT_EQ(result.status, 130);
}

}  // namespace

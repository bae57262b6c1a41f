// A run stopped in the middle of the data (Ctrl-Z, then fg): the board may have taken the pause for a break, so
// the computation gives no result and says why, rather than a result that blames the board.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/board_process.h"
#include "support/board_scratch.h"
#include "support/expected_output.h"
#include "support/named_case.h"
#include "support/pty.h"
#include "support/pty_bridge.h"
#include "support/scratch.h"
#include "support/test_data.h"

namespace {

using std::chrono::milliseconds;

constexpr size_t header_size = 8;
constexpr size_t data_size = 51200;

struct StopCase : NamedCase {
    int signal;  // what stops the program
};

const std::string stopped_cause =
    "the program was stopped during the exchange (SIGTSTP or SIGSTOP, then SIGCONT), and a board can take the "
    "quiet line for a break, so its answer is not taken";

// Stops the program with signal, until hold returns, and continues it.
template <class Hold>
void stop_while(pid_t pid, int signal, Hold hold) {
    ASSERT_EQ(kill(pid, signal), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status));
    hold();
    ASSERT_EQ(kill(pid, SIGCONT), 0);
}

void expect_the_first_computation_failed(const RunResult& result, const std::vector<uint8_t>& bytes) {
    EXPECT_EQ(result.output, expected_run(bytes, "Can't read FPGA result\n", "", 0));
    EXPECT_EQ(result.errors,
              "sim_crc32: " + stopped_cause + "\nsim_crc32: no FPGA CRC32: Can't read FPGA result\n");
    EXPECT_EQ(result.status, 1);
}


class StoppedInTheData : public ::testing::TestWithParam<StopCase> {};

// The test is the board: it takes the data, answers each computation with the right CRC once the program
// waits for it, and stops the program after the first 1000 data bytes for longer than a board's silence.
// The answer comes 1 s after the data, inside the 2 s that the program waits after its 300 ms break.
void answer_after_the_break(const PtyPair& line, uint32_t crc) {
    std::this_thread::sleep_for(milliseconds(1000));
    line.write_master({uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
}

// A run against the test on a pseudo-terminal, in a scratch directory of its own with its data file.
struct PtyRun {
    explicit PtyRun(uint32_t seed) : bytes(random_bytes(data_size, seed)) { dir.write("rand10mb.bin", bytes); }
    ~PtyRun() {
        run.reset();
        if (keeper >= 0) close(keeper);
    }
    PtyRun(const PtyRun&) = delete;
    PtyRun& operator=(const PtyRun&) = delete;

    ScratchDir dir;
    const std::vector<uint8_t> bytes;
    PtyPair line;
    int keeper = -1;
    std::unique_ptr<RunningProgram> run;
};

// Starts the program, takes its first 1000 data bytes, stops it with signal for longer than a virtual board's
// silence, which stands for a break, and takes the rest of the first computation's data.
void stop_in_the_data(PtyRun& r, int signal) {
    // Held open, so that the line stays up while the program closes and opens it again.
    r.keeper = open(r.line.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(r.keeper, 0);
    r.run = std::make_unique<RunningProgram>(
        r.dir.path(), "env SIM_CRC32_PORT='" + r.line.slave_path() + "' " SIM_CRC32_BINARY, true);
    ASSERT_EQ(r.line.read_master(header_size + 1000, milliseconds(5000)).size(), header_size + 1000);
    stop_while(r.run->pid(), signal, [] { std::this_thread::sleep_for(milliseconds(400)); });
    ASSERT_EQ(r.line.read_master(data_size - 1000, milliseconds(5000)).size(), data_size - 1000);
}

TEST_P(StoppedInTheData, GivesNoResultAndACauseThatSaysSo) {
    PtyRun r(404);
    const Pair reference = oracle_pair(as_sent(r.bytes));
    ASSERT_NO_FATAL_FAILURE(stop_in_the_data(r, GetParam().signal));
    answer_after_the_break(r.line, reference.crc32);
    // The CRC-16 computation, undisturbed.
    ASSERT_EQ(r.line.read_master(header_size + data_size, milliseconds(5000)).size(), header_size + data_size);
    answer_after_the_break(r.line, reference.crc16);
    expect_the_first_computation_failed(r.run->wait(), r.bytes);
}

// A board that gives no answer after the stop: the computation fails for the time-out, and says that the
// program was stopped as well, since a board may have taken the pause for a break and answered before its time.
TEST_P(StoppedInTheData, AndNotAnsweredSaysItWasStoppedAsWellAsTheTimeOut) {
    PtyRun r(406);
    const Pair reference = oracle_pair(as_sent(r.bytes));
    ASSERT_NO_FATAL_FAILURE(stop_in_the_data(r, GetParam().signal));
    // No answer to the CRC-32 computation; the CRC-16 one comes after the program's 2 s wait for it.
    ASSERT_EQ(r.line.read_master(header_size + data_size, milliseconds(5000)).size(), header_size + data_size);
    answer_after_the_break(r.line, reference.crc16);
    const RunResult result = r.run->wait();
    EXPECT_EQ(result.output, expected_run(r.bytes, "Can't read FPGA result\n", "", 0));
    EXPECT_EQ(with_times_hidden(result.errors),
              "sim_crc32: " + r.line.slave_path() + ": received 0 of 4 bytes in {ms} ms; " + stopped_cause +
                  "\nsim_crc32: no FPGA CRC32: Can't read FPGA result\n");
    EXPECT_EQ(result.status, 1);
}

// Against the gateware behind a program that hides the run's purges, opens and closes (as socat's pty pair does),
// so that the board frames by silence alone: it takes the pause for a break and answers for the bytes before it.
// (Where the run's purges show, the pause ends nothing: stalled_board_test.cpp.) At 104 clocks per bit the board
// sets the pace, and the program's write calls say how far the data have come.
TEST_P(StoppedInTheData, AgainstTheVirtualBoardGivesNoResultRatherThanTheBoardsPartialAnswer) {
    const std::vector<uint8_t> bytes = random_bytes(data_size, 405);
    auto&& [dir, board] = BoardScratch(bytes, {"--clocks-per-bit=104"});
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

INSTANTIATE_TEST_SUITE_P(Cases, StoppedInTheData,
                         ::testing::Values(StopCase{{"sigstop"}, SIGSTOP}, StopCase{{"sigtstp"}, SIGTSTP}),
                         case_name<StopCase>);

}  // namespace

// A run stopped in the middle of the data (Ctrl-Z, then fg): the board may have taken the pause for a break, so
// the computation gives no result and says why, rather than a result that blames the board.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "program/stopped_run.h"
#include "support/board_process.h"
#include "support/expected_output.h"
#include "support/named_case.h"
#include "support/pty.h"
#include "support/scratch.h"
#include "support/test_data.h"

namespace {

using std::chrono::milliseconds;

constexpr size_t header_size = 8;
constexpr size_t data_size = 51200;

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

INSTANTIATE_TEST_SUITE_P(Cases, StoppedInTheData, ::testing::ValuesIn(stop_cases), case_name<StopCase>);

}  // namespace

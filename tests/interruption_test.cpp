// A run stopped by a signal: it ends at once with 128 + the signal, keeps what it printed, and frees the line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/expected_output.h"
#include "support/named_case.h"
#include "support/pty.h"
#include "support/scratch.h"
#include "support/test_data.h"

namespace {

using std::chrono::milliseconds;

// Where in the first FPGA exchange the signal comes.
enum class Moment { in_the_data, in_the_closing_break };

struct InterruptCase : NamedCase {
    int signal;
    const char* signal_name;
    Moment moment;
};

class Interrupted : public ::testing::TestWithParam<InterruptCase> {};

// The test is the board: it reads what the program sends and holds the line still when the signal is due.
TEST_P(Interrupted, EndsWithinHalfASecondKeepsItsOutputAndLeavesTheLineAsItWas) {
    const InterruptCase& c = GetParam();
    ScratchDir dir;
    const std::vector<uint8_t> bytes = random_bytes(51200, 77);
    dir.write("rand10mb.bin", bytes);
    PtyPair line;
    const int watcher = open(line.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(watcher, 0);
    const LineState before = line_state(watcher);

    RunningProgram run(dir.path(), "env SIM_CRC32_PORT='" + line.slave_path() + "' " SIM_CRC32_BINARY);
    if (c.moment == Moment::in_the_data) {
        // Once this much has come, the program waits for a line that takes nothing more.
        ASSERT_EQ(line.read_master(8 + 1000, milliseconds(5000)).size(), 8u + 1000u);
        std::this_thread::sleep_for(milliseconds(100));
    } else {
        ASSERT_EQ(line.read_master(8 + 51200, milliseconds(10000)).size(), 8u + 51200u);
        std::this_thread::sleep_for(milliseconds(150));
    }
    const auto signalled = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(run.pid(), c.signal), 0);
    const RunResult result = run.wait();
    const auto took = std::chrono::steady_clock::now() - signalled;

    EXPECT_LT(took, milliseconds(500));
    EXPECT_EQ(result.status, 128 + c.signal);
    const Pair model = oracle_pair(as_modelled(bytes));
    EXPECT_EQ(result.output, model_stage(model) + reference_stage(oracle_pair(as_sent(bytes))));
    EXPECT_EQ(result.errors,
              std::string("sim_crc32: interrupted by ") + c.signal_name + " in the FPGA stage; nothing compared\n");
    EXPECT_TRUE(line_state(watcher) == before) << "settings or exclusive flag left changed";
    close(watcher);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Interrupted,
    ::testing::Values(InterruptCase{{"sigint_in_the_data"}, SIGINT, "SIGINT", Moment::in_the_data},
                      InterruptCase{{"sigterm_in_the_data"}, SIGTERM, "SIGTERM", Moment::in_the_data},
                      InterruptCase{{"sighup_in_the_data"}, SIGHUP, "SIGHUP", Moment::in_the_data},
                      InterruptCase{{"sigterm_in_the_closing_break"}, SIGTERM, "SIGTERM", Moment::in_the_closing_break}),
    case_name<InterruptCase>);

}  // namespace

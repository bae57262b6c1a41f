// A run stopped by a signal: it ends at once with 128 + the signal (or by the signal itself, for one that dumps
// core), keeps what it printed, and frees the line and its lock file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "program/signal_cases.h"
#include "support/board_process.h"
#include "support/expected_output.h"
#include "support/named_case.h"
#include "support/pty.h"
#include "support/scratch.h"
#include "support/signal_to.h"
#include "support/test_data.h"

namespace {

using std::chrono::milliseconds;

class Interrupted : public ::testing::TestWithParam<InterruptCase> {};

// The test is the board: it reads what the program sends and holds the line still when the signal is due.
TEST_P(Interrupted, EndsWithinHalfASecondKeepsItsOutputAndLeavesTheLineAsItWas) {
    const InterruptCase& c = GetParam();
    without_core_files();
    ScratchDir dir;
    const std::vector<uint8_t> bytes = random_bytes(51200, 77);
    dir.write("rand10mb.bin", bytes);
    PtyPair line;
    const int watcher = open(line.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(watcher, 0);
    const LineState before = line_state(watcher);

    // The line's lock file, in a lock directory of the test's own.
    const std::string locks = dir.file("locks");
    ASSERT_EQ(mkdir(locks.c_str(), 0755), 0);
    const std::string lock_file = locks + "/LCK..pts_" + line.slave_path().substr(std::string("/dev/pts/").size());

    RunningProgram run(dir.path(), "env SIM_CRC32_PORT='" + line.slave_path() + "' SIM_CRC32_LOCK_DIR='" + locks +
                                       "' " SIM_CRC32_BINARY);
    if (c.moment == Moment::in_the_data) {
        // Once this much has come, the program waits for a line that takes nothing more.
        ASSERT_EQ(line.read_master(8 + 1000, milliseconds(5000)).size(), 8u + 1000u);
        std::this_thread::sleep_for(milliseconds(100));
    } else {
        ASSERT_EQ(line.read_master(8 + 51200, milliseconds(10000)).size(), 8u + 51200u);
        std::this_thread::sleep_for(milliseconds(150));
    }
    EXPECT_EQ(access(lock_file.c_str(), F_OK), 0) << "the run holds no lock on its line";
    const auto signalled = std::chrono::steady_clock::now();
    ASSERT_TRUE(signal_to(run.pid(), c.signal));
    const RunResult result = run.wait();
    const auto took = std::chrono::steady_clock::now() - signalled;

    EXPECT_LT(took, milliseconds(500));
    EXPECT_EQ(result.status, 128 + c.signal);
    EXPECT_EQ(result.signal, c.end == End::as_the_signal ? c.signal : 0) << "ended by a signal, or exited";
    const Pair model = oracle_pair(as_modelled(bytes));
    EXPECT_EQ(result.output, model_stage(model) + reference_stage(oracle_pair(as_sent(bytes))));
    EXPECT_EQ(result.errors,
              std::string("sim_crc32: interrupted by ") + c.signal_name + " in the FPGA stage; nothing compared\n");
    EXPECT_TRUE(line_state(watcher) == before) << "settings or exclusive flag left changed";
    EXPECT_NE(access(lock_file.c_str(), F_OK), 0) << "the lock file outlived the run";
    close(watcher);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Interrupted,
    ::testing::Values(InterruptCase{{"sigint_in_the_data"}, SIGINT, "SIGINT", Moment::in_the_data},
                      InterruptCase{{"sigterm_in_the_data"}, SIGTERM, "SIGTERM", Moment::in_the_data},
                      InterruptCase{{"sighup_in_the_data"}, SIGHUP, "SIGHUP", Moment::in_the_data},
                      // Ctrl-\ still ends the process as SIGQUIT does, after the close.
                      InterruptCase{{"sigquit_in_the_data"}, SIGQUIT, "SIGQUIT", Moment::in_the_data, End::as_the_signal},
                      InterruptCase{{"sigusr1_in_the_data"}, SIGUSR1, "SIGUSR1", Moment::in_the_data},
                      InterruptCase{{"sigusr2_in_the_data"}, SIGUSR2, "SIGUSR2", Moment::in_the_data},
                      InterruptCase{{"sigalrm_in_the_data"}, SIGALRM, "SIGALRM", Moment::in_the_data},
                      InterruptCase{{"sigvtalrm_in_the_data"}, SIGVTALRM, "SIGVTALRM", Moment::in_the_data},
                      InterruptCase{{"sigprof_in_the_data"}, SIGPROF, "SIGPROF", Moment::in_the_data},
                      InterruptCase{{"sigpoll_in_the_data"}, SIGPOLL, "SIGPOLL", Moment::in_the_data},
                      InterruptCase{{"sigpwr_in_the_data"}, SIGPWR, "SIGPWR", Moment::in_the_data},
                      InterruptCase{{"sigrtmin_in_the_data"}, SIGRTMIN, "SIGRTMIN", Moment::in_the_data},
                      InterruptCase{{"sigxcpu_in_the_data"}, SIGXCPU, "SIGXCPU", Moment::in_the_data, End::as_the_signal},
                      InterruptCase{{"sigabrt_in_the_data"}, SIGABRT, "SIGABRT", Moment::in_the_data, End::as_the_signal},
                      InterruptCase{{"sigquit_in_the_closing_break"}, SIGQUIT, "SIGQUIT", Moment::in_the_closing_break,
                                    End::as_the_signal},
                      InterruptCase{{"sigterm_in_the_closing_break"}, SIGTERM, "SIGTERM", Moment::in_the_closing_break}),
    case_name<InterruptCase>);

}  // namespace

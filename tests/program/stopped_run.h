// A run stopped in the middle of the data (SIGSTOP or SIGTSTP, then SIGCONT): the stop, its cases and what the
// run then gives.
#ifndef TESTS_PROGRAM_STOPPED_RUN_H_
#define TESTS_PROGRAM_STOPPED_RUN_H_

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/expected_output.h"
#include "support/named_case.h"
#include "support/program_run.h"
#include "support/signal_to.h"

struct StopCase : NamedCase {
    int signal;  // what stops the program
};

inline const StopCase stop_cases[] = {{{"sigstop"}, SIGSTOP}, {{"sigtstp"}, SIGTSTP}};

inline const std::string stopped_cause =
    "the program was stopped during the exchange (SIGTSTP or SIGSTOP, then SIGCONT), and a board can take the "
    "quiet line for a break, so its answer is not taken";

// Stops the program with signal, until hold returns, and continues it.
template <class Hold>
void stop_while(pid_t pid, int signal, Hold hold) {
    ASSERT_TRUE(signal_to(pid, signal));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status));
    hold();
    ASSERT_TRUE(signal_to(pid, SIGCONT));
}

inline void expect_the_first_computation_failed(const RunResult& result, const std::vector<uint8_t>& bytes) {
    EXPECT_EQ(result.output, expected_run(bytes, "Can't read FPGA result\n", "", 0));
    EXPECT_EQ(result.errors,
              "sim_crc32: " + stopped_cause + "\nsim_crc32: no FPGA CRC32: Can't read FPGA result\n");
    EXPECT_EQ(result.status, 1);
}

#endif  // TESTS_PROGRAM_STOPPED_RUN_H_

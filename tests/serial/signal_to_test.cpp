// The tests' signal sender reaches the one process it names, never a group or every process.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/signal_to.h"

namespace {

// Signal 0 only asks whether the signal could be sent, so a sender that let 0 or -1 through shows it here without
// reaching the machine's other processes.
TEST(SignalTo, ReachesNoGroupAndNotEveryProcess) {
    EXPECT_FALSE(signal_to(-1, 0));
    EXPECT_FALSE(signal_to(0, 0));
    EXPECT_TRUE(signal_to(getpid(), 0));
}

TEST(SignalTo, ReachesAChildOfTheTest) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        pause();
        _exit(0);
    }
    ASSERT_TRUE(signal_to(child, SIGTERM));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

}  // namespace

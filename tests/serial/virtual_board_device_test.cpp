// virtual_board on a device it is given: the terminals it refuses, as sim_crc32 refuses them, and the settings
// it gives back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "support/board_process.h"
#include "support/named_case.h"
#include "support/pty.h"
#include "support/scratch.h"

namespace {

enum class Terminal { system_console, virtual_console, another_process, its_own };

struct RefusedCase : NamedCase {
    Terminal terminal;
};

class BoardOnSomeonesTerminal : public ::testing::TestWithParam<RefusedCase> {};

// Refused before the board says it is ready, with the terminal's settings untouched. (A board that took the
// line would serve it until its time-out, and end with 124.)
TEST_P(BoardOnSomeonesTerminal, IsRefusedWithTheReasonAndTheTerminalKeepsItsSettings) {
    ScratchDir dir;
    PtyPair pty;
    std::optional<SessionOn> session;
    std::string device, watched, command, reason;
    const std::string board = std::string("timeout 5 ") + VIRTUAL_BOARD_BINARY;
    switch (GetParam().terminal) {
        case Terminal::system_console:
            device = watched = "/dev/console";
            reason = "it is the system console";
            break;
        case Terminal::virtual_console:
            device = watched = "/dev/tty0";
            reason = "it is a virtual console";
            break;
        case Terminal::another_process:
            device = watched = pty.slave_path();
            session.emplace(pty.slave_path());
            reason = "it is the terminal of process " + std::to_string(session->pid()) + " (";
            break;
        case Terminal::its_own:
            // setsid -c makes the terminal on standard input the board's controlling terminal.
            device = "/dev/tty";
            watched = pty.slave_path();
            command = "setsid -w -c " + board + " --device=/dev/tty <" + pty.slave_path();
            reason = "it is this program's own terminal";
            break;
    }
    if (command.empty()) command = board + " --device=" + device;
    const int watcher = open(watched.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (watcher < 0 && GetParam().terminal == Terminal::virtual_console) GTEST_SKIP() << "no virtual console here";
    ASSERT_GE(watcher, 0) << watched;
    const LineState before = line_state(watcher);

    const RunResult run = run_in(dir.path(), command);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "") << "the board said it was ready";
    EXPECT_EQ(run.errors.rfind("virtual_board: " + device + ": " + reason, 0), 0u) << run.errors;
    EXPECT_TRUE(line_state(watcher) == before) << "the terminal's settings were changed";
    close(watcher);
}

INSTANTIATE_TEST_SUITE_P(Cases, BoardOnSomeonesTerminal,
                         ::testing::Values(RefusedCase{{"system_console"}, Terminal::system_console},
                                           RefusedCase{{"virtual_console"}, Terminal::virtual_console},
                                           RefusedCase{{"another_process_terminal"}, Terminal::another_process},
                                           RefusedCase{{"its_own_terminal"}, Terminal::its_own}),
                         case_name<RefusedCase>);

TEST(BoardOnADevice, GivesTheDeviceItsSettingsBackWhenItEnds) {
    PtyPair cable;  // a fresh terminal's settings: cooked, with echo and XON/XOFF
    const int watcher = open(cable.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(watcher, 0);
    const LineState before = line_state(watcher);
    {
        BoardProcess board("", {"--device=" + cable.slave_path()});
        EXPECT_FALSE(line_state(watcher) == before) << "the board did not set the line up";
        EXPECT_EQ(board.stop(), 0);
    }
    EXPECT_TRUE(line_state(watcher) == before) << "the board left the device with its own settings";
    close(watcher);
}

}  // namespace

// The progress line of the FPGA stage: shown on a terminal that a person watches, cleared before the next line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/board_process.h"
#include "support/expected_output.h"
#include "support/pty.h"
#include "support/scratch.h"
#include "support/test_data.h"

namespace {

struct TerminalRun {
    std::string output;  // standard output, a pipe
    std::string screen;  // what the terminal on standard error showed
    int status;
};

// Runs the program (with one argument, if any) with its standard error on a pseudo-terminal, as in a person's
// shell, and its standard output into a pipe.
TerminalRun run_with_stderr_on_a_terminal(const std::string& dir, const std::string& port,
                                          const char* argument = nullptr) {
    PtyPair terminal;
    const int screen = open(terminal.slave_path().c_str(), O_RDWR | O_NOCTTY);
    termios raw;
    if (screen < 0 || tcgetattr(screen, &raw) != 0) throw std::runtime_error("no terminal");
    cfmakeraw(&raw);  // so that the screen shows the bytes as written, without line-end translation
    tcsetattr(screen, TCSANOW, &raw);
    int output[2];
    if (pipe(output) != 0) throw std::runtime_error("no pipe");
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.c_str()) != 0 || dup2(output[1], 1) < 0 || dup2(screen, 2) < 0) _exit(127);
        setenv("SIM_CRC32_PORT", port.c_str(), 1);
        execl(SIM_CRC32_BINARY, SIM_CRC32_BINARY, argument, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    close(screen);
    TerminalRun run{"", "", -1};
    // Until the program has closed both: the pipe reads end of file, the terminal's master an error.
    bool output_open = true;
    bool screen_open = true;
    while (output_open || screen_open) {
        pollfd entries[2] = {{output_open ? output[0] : -1, POLLIN, 0}, {screen_open ? terminal.master() : -1, POLLIN, 0}};
        if (poll(entries, 2, 10000) <= 0) break;
        char chunk[4096];
        if (entries[1].revents != 0) {
            const ssize_t n = read(terminal.master(), chunk, sizeof chunk);
            if (n > 0) run.screen.append(chunk, static_cast<size_t>(n));
            if (n <= 0) screen_open = false;
        }
        if (entries[0].revents != 0) {
            const ssize_t n = read(output[0], chunk, sizeof chunk);
            if (n > 0) run.output.append(chunk, static_cast<size_t>(n));
            if (n <= 0) output_open = false;
        }
    }
    close(output[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(Progress, ShowsOnATerminalAndIsClearedBeforeTheVerdict) {
    ScratchDir dir;
    const std::vector<uint8_t> bytes = random_bytes(51200, 5);
    dir.write("rand10mb.bin", bytes);
    BoardProcess board(dir.file("board"));
    const TerminalRun run = run_with_stderr_on_a_terminal(dir.path(), dir.file("board"));

    const Pair expected = oracle_pair(bytes);
    EXPECT_EQ(run.output, complete_run(expected, expected, expected)) << "standard output is never touched";
    EXPECT_EQ(run.status, 0);
    // The screen, cut at every return to the start of the line: progress lines, blanks that clear them, and
    // last the verdict, on a line of its own.
    std::vector<std::string> pieces{""};
    for (const char c : run.screen) {
        if (c == '\r') {
            pieces.emplace_back();
        } else {
            pieces.back() += c;
        }
    }
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(pieces.back().rfind("sim_crc32: all three stages agree: ", 0), 0u) << run.screen;
    EXPECT_EQ(pieces.back().find('\n'), pieces.back().size() - 1) << "the verdict is the one line left";
    int drawn[2] = {0, 0};
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        const std::string& piece = pieces[i];
        if (piece.find_first_not_of(' ') == std::string::npos) continue;  // spaces that clear a line
        const bool crc32 = piece.rfind("FPGA CRC32: ", 0) == 0;
        const bool crc16 = piece.rfind("FPGA CRC16: ", 0) == 0;
        EXPECT_TRUE((crc32 || crc16) && piece.find(" of 51,200 bytes sent") != std::string::npos &&
                    piece.find(" KB/s, ") != std::string::npos && piece.find(" s left") != std::string::npos)
            << "not a progress line: " << piece;
        ++drawn[crc32 ? 0 : 1];
    }
    EXPECT_GT(drawn[0], 0) << run.screen;
    EXPECT_GT(drawn[1], 0) << run.screen;
}

// The search of +locate shows its exchanges on the same line; an unsteady board takes one of them.
TEST(Progress, ShowsTheExchangesOfTheSearch) {
    ScratchDir dir;
    dir.write("rand10mb.bin", random_bytes(51200, 6));
    BoardProcess board(dir.file("board"), {"--fault=unsteady"});
    const TerminalRun run = run_with_stderr_on_a_terminal(dir.path(), dir.file("board"), "+locate");
    EXPECT_EQ(run.status, 2);
    const std::string shown = "\rlocating: exchange 1 of about 17, first 51,200 bytes";
    const size_t at = run.screen.find(shown);
    ASSERT_NE(at, std::string::npos) << run.screen;
    EXPECT_EQ(run.screen.find("\r", at + 1), run.screen.find_first_not_of(' ', at + shown.size())) << run.screen;
    EXPECT_NE(run.screen.find("cannot be located", at), std::string::npos) << "the line is cleared before it";
}

}  // namespace

// The progress line of the FPGA stage: shown on a terminal that a person watches, cleared before the next line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <regex>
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

// Runs the program with its standard error on a pseudo-terminal, as in a person's shell, and its standard
// output into a pipe.
TerminalRun run_with_stderr_on_a_terminal(const std::string& dir, const std::string& port) {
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
        execl(SIM_CRC32_BINARY, SIM_CRC32_BINARY, static_cast<char*>(nullptr));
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
    const std::regex drawn("\r(FPGA CRC(32|16): [0-9,]+ of 51,200 bytes sent, [0-9.]+ KB/s, [0-9.]+ s left) *");
    EXPECT_TRUE(std::regex_search(run.screen, std::regex("\rFPGA CRC32: [0-9,]+ of 51,200 bytes sent"))) << run.screen;
    EXPECT_TRUE(std::regex_search(run.screen, std::regex("\rFPGA CRC16: [0-9,]+ of 51,200 bytes sent"))) << run.screen;
    // Each progress line ends in spaces over it and a return to the start of the line.
    const std::string without_progress = std::regex_replace(run.screen, drawn, "");
    EXPECT_TRUE(std::regex_match(without_progress, std::regex("( *\r)*sim_crc32: all three stages agree: [^\r]*\n")))
        << without_progress;
}

}  // namespace

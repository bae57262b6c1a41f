// A run whose standard output is a pipe that its reader closes (`sim_crc32 | head -1`): a write error, not a death.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/board_process.h"
#include "support/board_scratch.h"
#include "support/expected_output.h"
#include "support/named_case.h"
#include "support/pty.h"
#include "support/scratch.h"
#include "support/test_data.h"

namespace {

// When the reader of standard output goes away.
enum class Reader { gone_before_the_run, gone_after_the_first_line };

struct ClosedPipeCase : NamedCase {
    const char* board;  // the virtual board's fault mode
    Reader reader;
    const char* failure;  // each FPGA computation's failure line, "" when it succeeds
    const char* errors;   // standard error, with {dir}, {crc32}, {crc16}, {hint} and {ms} as in the program's tests
    int status;
};

struct PipedRun {
    std::string output;  // what the reader read before it went
    std::string errors;
    int status = -1;
    int signal = 0;
};

// Runs the program in dir with standard output into a pipe and standard error collected. The program starts
// with SIGPIPE at its default, as from a shell, whatever this test process has.
PipedRun run_into_closing_pipe(const std::string& dir, const std::string& port, Reader reader) {
    int output[2], errors[2];
    if (pipe2(output, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        if (chdir(dir.c_str()) != 0 || dup2(output[1], 1) < 0 || dup2(errors[1], 2) < 0) _exit(127);
        setenv("SIM_CRC32_PORT", port.c_str(), 1);
        execl(SIM_CRC32_BINARY, SIM_CRC32_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    close(errors[1]);
    PipedRun run;
    if (reader == Reader::gone_before_the_run) {
        close(output[0]);
    } else {
        char byte;
        while (run.output.find('\n') == std::string::npos && read(output[0], &byte, 1) == 1) run.output += byte;
        close(output[0]);
    }
    char chunk[4096];
    for (;;) {
        const ssize_t n = read(errors[0], chunk, sizeof chunk);
        if (n > 0) {
            run.errors.append(chunk, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(errors[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) {
        run.status = 128 + WTERMSIG(status);
        run.signal = WTERMSIG(status);
    }
    return run;
}

class ClosedPipe : public ::testing::TestWithParam<ClosedPipeCase> {};

TEST_P(ClosedPipe, IsAWriteErrorWithTheVerdictOnStandardErrorAndTheLineLeftAsItWas) {
    const ClosedPipeCase& c = GetParam();
    const std::vector<uint8_t> bytes = random_bytes(51200, 31);
    auto&& [dir, board] = BoardScratch(bytes, {std::string("--fault=") + c.board});
    // The line's state is read before and after the run, not held open through it: another program on the line
    // is a cause of its own (the board keeps its own end open, so the settings stay between the two).
    int watcher = open(board.line_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(watcher, 0);
    const LineState before = line_state(watcher);
    close(watcher);

    const PipedRun run = run_into_closing_pipe(dir.path(), dir.file("board"), c.reader);
    watcher = open(board.line_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(watcher, 0);

    const std::string expected_output = expected_run(bytes, c.failure, c.failure, 0);
    EXPECT_EQ(expected_output.compare(0, run.output.size(), run.output), 0) << run.output;
    const Pair reference = oracle_pair(as_sent(bytes));
    const std::string errors = filled(c.errors, {{"{dir}", dir.path()},
                                                 {"{crc32}", hex("%08X", reference.crc32)},
                                                 {"{crc16}", hex("%04X", reference.crc16 >> 16)},
                                                 {"{hint}", silent_board_hint}});
    EXPECT_EQ(with_times_hidden(run.errors), errors);
    EXPECT_EQ(run.signal, 0) << "ended by a signal";
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(line_state(watcher) == before) << "settings or exclusive flag left changed";
    close(watcher);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClosedPipe,
    ::testing::Values(
        // A run that went well ends with the status of output that could not be written.
        ClosedPipeCase{{"reader_gone_before_a_good_run"}, "none", Reader::gone_before_the_run, "",
                       "sim_crc32: cannot write standard output: Broken pipe\n"
                       "sim_crc32: all three stages agree: CRC32 = {crc32}, CRC16 = {crc16}\n",
                       3},
        // `| head -1` against a mute board: the first failure's flush gives the reader its line; the cause (told
        // once for both computations) and the verdict still come, and the run keeps its own status.
        ClosedPipeCase{{"reader_gone_after_the_first_line"}, "mute", Reader::gone_after_the_first_line,
                       "Can't read FPGA result\n",
                       "sim_crc32: {dir}/board: received 0 of 4 bytes in {ms} ms\n{hint}"
                       "sim_crc32: cannot write standard output: Broken pipe\n"
                       "sim_crc32: no FPGA CRC32: Can't read FPGA result; no FPGA CRC16: Can't read FPGA result\n",
                       1}),
    case_name<ClosedPipeCase>);

}  // namespace

// Runs that something outside holds up: a data file that gives some bytes and then nothing, and a signal while
// the model stage waits for a terminal to take its output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/pty.h"
#include "support/scratch.h"
#include "support/signal_to.h"
#include "support/test_data.h"

namespace {

using std::chrono::milliseconds;

// A bound on a run that must not wait at all, kept far from any machine's speed: only a run that hangs reaches it.
const char* const hang_guard = "timeout -s KILL 60 ";

// Opens a terminal device raw, so that its bytes pass unchanged and a read needs no line.
int open_raw(const std::string& path, int flags) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | flags);
    termios settings{};
    if (fd < 0 || tcgetattr(fd, &settings) != 0) return -1;
    cfmakeraw(&settings);
    if (tcsetattr(fd, TCSANOW, &settings) != 0) return -1;
    return fd;
}

// Writes to a terminal opened without blocking until it takes nothing more. The kernel moves what was written
// on to the reader's side in the background, which makes room again without a word to a poll: full is when
// nothing more goes in after a pause.
size_t fill(int fd) {
    const std::vector<char> block(1024, 'x');
    size_t filled = 0;
    for (;;) {
        size_t taken = 0;
        for (ssize_t n; (n = write(fd, block.data(), block.size())) > 0;) taken += static_cast<size_t>(n);
        filled += taken;
        if (taken == 0 && filled > 0) return filled;
        std::this_thread::sleep_for(milliseconds(300));
    }
}

// The system call a process is blocked in, as /proc shows it: its number, then its arguments.
std::string blocked_in(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    std::string line;
    std::getline(file, line);
    return line;
}

// A terminal's bytes are there when the run opens it, and then no more come: the model stage reads what there
// is and fails as on a read error, rather than waiting for the rest.
TEST(StalledDataFile, ATerminalThatStopsGivingIsAReadErrorNotAWait) {
    ScratchDir dir;
    PtyPair source;
    const int slave = open_raw(source.slave_path(), 0);
    ASSERT_GE(slave, 0);
    source.write_master(random_bytes(300, 12));
    ASSERT_EQ(symlink(source.slave_path().c_str(), dir.file("rand10mb.bin").c_str()), 0);

    const RunResult run = run_in(dir.path(), "env SIM_CRC32_PORT='" + dir.file("board") + "' " + hang_guard +
                                                 SIM_CRC32_BINARY);
    EXPECT_EQ(run.output, "Can't open in file\n");
    EXPECT_EQ(run.errors, "sim_crc32: no data file to compute with: rand10mb.bin: a device that has nothing more "
                          "to read\n");
    EXPECT_EQ(run.status, 255);
    close(slave);
}

// Standard output is a terminal that takes nothing more (its reader stopped it, as with Ctrl-S), so the first
// pass's line holds the run between the model stage's two passes. The signal that comes then ends the stage
// there: the second pass never starts, and the stage's report never comes.
TEST(InterruptedModelStage, EndsWhereTheSignalFindsIt) {
    ScratchDir dir;
    dir.write("rand10mb.bin", random_bytes(51200, 8));
    PtyPair terminal;
    const int filler = open_raw(terminal.slave_path(), O_NONBLOCK);
    ASSERT_GE(filler, 0);
    const size_t filled = fill(filler);
    ASSERT_GT(filled, 0u);

    RunningProgram run(dir.path(), "env SIM_CRC32_PORT='" + dir.file("board") + "' " SIM_CRC32_BINARY " >'" +
                                       terminal.slave_path() + "'");
    // Waits for the write to standard output (descriptor 1) that the full terminal holds.
    const std::string writing_output = std::to_string(SYS_write) + " 0x1 ";
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (blocked_in(run.pid()).rfind(writing_output, 0) != 0 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(milliseconds(10));
    }
    ASSERT_EQ(blocked_in(run.pid()).rfind(writing_output, 0), 0u) << "the run never waited on its output";
    ASSERT_TRUE(signal_to(run.pid(), SIGINT));

    std::string shown;
    std::thread reader([&] {
        const std::vector<uint8_t> bytes = terminal.read_master(filled + 4096, milliseconds(2000));
        shown.assign(bytes.begin(), bytes.end());
    });
    const RunResult result = run.wait();
    reader.join();
    close(filler);

    EXPECT_EQ(result.status, 128 + SIGINT);
    const std::string verdict = "sim_crc32: interrupted by SIGINT in the model stage; nothing compared\n";
    ASSERT_GE(result.errors.size(), verdict.size());
    EXPECT_EQ(result.errors.substr(result.errors.size() - verdict.size()), verdict) << result.errors;
    ASSERT_GE(shown.size(), filled);
    const std::string output = shown.substr(filled);
    // At most the first pass's line, which the signal may have cut off where the terminal held it.
    EXPECT_EQ(std::string("Finish Verilated VerilogHDL CRC calcrate\n").rfind(output, 0), 0u) << output;
}

}  // namespace

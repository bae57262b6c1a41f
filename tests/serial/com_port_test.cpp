// The serial layer against a real pseudo-terminal: line settings, timing, purge, failures.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <ostream>
#include <vector>

#include "serial/com_port.h"
#include "support/elapsed.h"
#include "support/named_case.h"
#include "support/pty.h"
#include "support/signal_to.h"
#include "support/test_data.h"

namespace {

using steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::vector<uint8_t> every_byte_value() {
    std::vector<uint8_t> bytes(256);
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<uint8_t>(i);
    return bytes;
}

// COM1 is the pseudo-terminal's slave, reached through SIM_CRC32_PORT as a user would point it.
class ComPortTest : public ::testing::Test {
  protected:
    PtyPair pty;
    ScopedEnv port{"SIM_CRC32_PORT", pty.slave_path()};
};

// The descriptor of the slave that com_open made, found among this process's descriptors.
int slave_descriptor(const std::string& slave_path) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ignored;
        if (std::filesystem::read_symlink(entry.path(), ignored) == slave_path)
            return std::stoi(entry.path().filename().string());
    }
    return -1;
}

TEST_F(ComPortTest, OpenSetsTheLineAsTheOtherSideSeesIt) {
    termios before;
    ASSERT_EQ(tcgetattr(pty.master(), &before), 0);
    // A fresh pseudo-terminal starts cooked, with flow control and line-end translation on.
    ASSERT_TRUE(before.c_lflag & ICANON);
    ASSERT_TRUE(before.c_iflag & IXON);

    Cause open_cause;
    const com_handle port = com_open("COM1", 115200, &open_cause);
    ASSERT_NE(port, nullptr);
    termios line;
    ASSERT_EQ(tcgetattr(pty.master(), &line), 0);  // a master reports its slave's settings
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | PARMRK | INPCK), 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u);
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ(line.c_cflag & (CRTSCTS | CLOCAL | CREAD), static_cast<tcflag_t>(CRTSCTS | CLOCAL | CREAD));
    EXPECT_EQ(cfgetispeed(&line), static_cast<speed_t>(B115200));
    EXPECT_EQ(cfgetospeed(&line), static_cast<speed_t>(B115200));
    EXPECT_EQ(line.c_cc[VMIN], 1);
    EXPECT_EQ(line.c_cc[VTIME], 0);

    const int fd = slave_descriptor(pty.slave_path());
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << "a child process would inherit the port";
    EXPECT_TRUE(fcntl(fd, F_GETFL) & O_NONBLOCK) << "reads and writes must wait in poll, to their deadline";
    EXPECT_TRUE(com_close(port));
    EXPECT_EQ(slave_descriptor(pty.slave_path()), -1);
}

TEST_F(ComPortTest, EveryByteValuePassesUnchangedBothWays) {
    Cause open_cause;
    const com_handle port = com_open("COM1", 115200, &open_cause);
    ASSERT_NE(port, nullptr);
    const std::vector<uint8_t> bytes = every_byte_value();

    EXPECT_EQ(com_write(port, bytes.data(), 256), 256);
    EXPECT_EQ(pty.read_master(256, milliseconds(500)), bytes);

    pty.write_master(bytes);
    std::vector<uint8_t> received(256);
    EXPECT_EQ(com_read(port, received.data(), 256), 256);
    EXPECT_EQ(received, bytes);
    com_close(port);
}

// More than the line holds at once, so the line takes the bytes in parts: each part goes on from where the one
// before ended, every byte once and in order.
TEST_F(ComPortTest, WriteLargerThanTheLineArrivesWholeAndInOrder) {
    Cause open_cause;
    const com_handle port = com_open("COM1", 115200, &open_cause);
    ASSERT_NE(port, nullptr);
    const std::vector<uint8_t> bytes = random_bytes(128 * 1024, 31);
    std::vector<uint8_t> received;
    std::thread board([&] { received = pty.read_master(bytes.size() + 1, milliseconds(1000)); });
    EXPECT_EQ(com_write(port, bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()))
        << com_failure(port).text;
    board.join();
    EXPECT_EQ(received.size(), bytes.size());
    EXPECT_TRUE(received == bytes) << "the bytes arrived changed, twice or out of order";
    com_close(port);
}

TEST_F(ComPortTest, ReadReturnsOnceCountHasArrived) {
    Cause open_cause;
    const com_handle port = com_open("COM1", 115200, &open_cause);
    ASSERT_NE(port, nullptr);
    std::thread board([&] {
        std::this_thread::sleep_for(milliseconds(100));
        pty.write_master({0x11, 0x13});
        std::this_thread::sleep_for(milliseconds(100));
        pty.write_master({0x0D, 0x0A});
    });
    unsigned char answer[4] = {};
    const auto start = steady::now();
    EXPECT_EQ(com_read(port, answer, 4), 4);
    EXPECT_LT(elapsed_ms(start), com_timeout_ms) << "the read waited past its last byte";
    board.join();
    EXPECT_EQ(std::vector<uint8_t>(answer, answer + 4), (std::vector<uint8_t>{0x11, 0x13, 0x0D, 0x0A}));
    com_close(port);
}

TEST_F(ComPortTest, ReadGivesUpAfterItsTimeoutWithWhatCame) {
    Cause open_cause;
    const com_handle port = com_open("COM1", 115200, &open_cause);
    ASSERT_NE(port, nullptr);
    pty.write_master({0xAB, 0xCD});
    unsigned char answer[4] = {};
    const auto start = steady::now();
    EXPECT_EQ(com_read(port, answer, 4), 2);
    const long waited = elapsed_ms(start);
    EXPECT_GE(waited, com_timeout_ms - 10);
    EXPECT_LT(waited, 4 * com_timeout_ms);
    EXPECT_EQ(answer[0], 0xAB);
    EXPECT_EQ(answer[1], 0xCD);
    com_close(port);
}

TEST_F(ComPortTest, WriteGivesUpAfterItsTimeoutWhenTheLineTakesNoMore) {
    Cause open_cause;
    const com_handle port = com_open("COM1", 115200, &open_cause);
    ASSERT_NE(port, nullptr);
    // Nobody reads the master, so the line fills up and stays full.
    const std::vector<uint8_t> bytes(1 << 20, 0x5A);
    const auto start = steady::now();
    const int written = com_write(port, bytes.data(), static_cast<int>(bytes.size()));
    const long waited = elapsed_ms(start);
    EXPECT_GT(written, 0);
    EXPECT_LT(written, static_cast<int>(bytes.size()));
    EXPECT_GE(waited, com_timeout_ms - 10);
    EXPECT_LT(waited, 4 * com_timeout_ms);
    // Closing drops what the line could not take, so it does not wait for it.
    const auto closing = steady::now();
    EXPECT_TRUE(com_close(port));
    EXPECT_LT(elapsed_ms(closing), com_timeout_ms);
}

TEST_F(ComPortTest, BreakLeavesAtLeast300msOfQuietLine) {
    Cause open_cause;
    const com_handle port = com_open("COM1", 115200, &open_cause);
    ASSERT_NE(port, nullptr);
    std::vector<uint8_t> received;
    std::thread listener([&] { received = pty.read_master(2, milliseconds(5000)); });
    // Measured where the bytes leave: a late wake-up of the listener cannot shorten the span.
    const unsigned char a = 'A', b = 'B';
    EXPECT_EQ(com_write(port, &a, 1), 1);
    const auto last_before = steady::now();
    EXPECT_TRUE(com_send_break(port));
    const auto first_after = steady::now();
    EXPECT_EQ(com_write(port, &b, 1), 1);
    listener.join();
    EXPECT_EQ(received, (std::vector<uint8_t>{'A', 'B'})) << "the break sent bytes of its own";
    EXPECT_GE(std::chrono::duration_cast<milliseconds>(first_after - last_before).count(), 300);
    com_close(port);
}

TEST_F(ComPortTest, PurgeDiscardsWhatArrivedBeforeIt) {
    Cause open_cause;
    const com_handle port = com_open("COM1", 115200, &open_cause);
    ASSERT_NE(port, nullptr);
    pty.write_master({'o', 'l', 'd'});
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_TRUE(com_clear_receive_buffer(port));
    pty.write_master({'n', 'e', 'w'});
    char received[4] = {};
    EXPECT_EQ(com_read(port, received, 3), 3);
    EXPECT_STREQ(received, "new");
    com_close(port);
}

TEST(ComPortHandles, NullHandleGivesMinusOneWithoutASystemCall) {
    unsigned char byte = 0;
    // Any system call on the handle would fail and set errno.
    errno = 4242;
    EXPECT_EQ(com_write(nullptr, &byte, 1), -1);
    EXPECT_EQ(com_read(nullptr, &byte, 1), -1);
    EXPECT_EQ(errno, 4242);
}

TEST(ComPortHandles, NullHandleFailsAtOnce) {
    unsigned char byte = 0;
    const auto start = steady::now();
    EXPECT_EQ(com_write(nullptr, &byte, 1), -1);
    EXPECT_EQ(com_read(nullptr, &byte, 1), -1);
    EXPECT_FALSE(com_send_break(nullptr));
    EXPECT_FALSE(com_clear_receive_buffer(nullptr));
    EXPECT_FALSE(com_close(nullptr));
    EXPECT_LT(elapsed_ms(start), com_timeout_ms);
}

// Runs com_open in a child process that holds the port until the returned descriptor is closed, then closes it.
pid_t hold_port_in_child(int* release) {
    int opened[2], done[2];
    if (pipe(opened) != 0 || pipe(done) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(opened[0]);
        close(done[1]);  // so that the parent's close is the end of the pipe
        Cause open_cause;
        const com_handle port = com_open("COM1", 115200, &open_cause);
        const char answer = port != nullptr ? 'y' : 'n';
        if (write(opened[1], &answer, 1) != 1) _exit(1);
        char ignored;
        if (read(done[0], &ignored, 1) < 0) _exit(1);
        com_close(port);
        _exit(0);
    }
    close(opened[1]);
    close(done[0]);
    char answer = 'n';
    if (read(opened[0], &answer, 1) != 1 || answer != 'y') answer = 'n';
    close(opened[0]);
    *release = done[1];
    return answer == 'y' ? child : -child;
}

struct OpenFailure : NamedCase {
    std::string port_env;  // what SIM_CRC32_PORT names
    std::string port_name;
    std::string cause;     // what the failed open gives as its cause
};
class ComOpenFailures : public ::testing::TestWithParam<OpenFailure> {};

TEST_P(ComOpenFailures, GiveNullAndTheirCauseAndLeaveNothingOpen) {
    const OpenFailure& c = GetParam();
    ScopedEnv port("SIM_CRC32_PORT", c.port_env);
    const int descriptors = open_descriptor_count();
    Cause open_cause;
    EXPECT_EQ(com_open(c.port_name.c_str(), 115200, &open_cause), nullptr);
    EXPECT_EQ(open_cause.text, c.cause);
    EXPECT_EQ(open_descriptor_count(), descriptors);
}

INSTANTIATE_TEST_SUITE_P(Cases, ComOpenFailures,
                         ::testing::Values(OpenFailure{{"missing_device"}, "/nonexistent/ttyX", "COM1",
                                                       "/nonexistent/ttyX: cannot open: No such file or directory"},
                                           OpenFailure{{"not_a_terminal"}, "/dev/null", "COM1",
                                                       "/dev/null: not a terminal"}),
                         case_name<OpenFailure>);

// A longer way to the same device: /dev/././.../pts/N.
std::string roundabout(const std::string& device, size_t dots) {
    std::string way = "/dev/";
    for (size_t i = 0; i < dots; ++i) way += "./";
    return way + device.substr(5);
}

TEST_F(ComPortTest, DevicePathTooLongForItsBufferGivesNull) {
    const std::string long_way = roundabout(pty.slave_path(), 140);
    ASSERT_GT(long_way.size(), 256u);
    {
        ScopedEnv reachable("SIM_CRC32_PORT", roundabout(pty.slave_path(), 100));
        Cause open_cause;
        const com_handle port = com_open("COM1", 115200, &open_cause);
        EXPECT_NE(port, nullptr) << "a path that fits must open";
        com_close(port);
    }
    const int descriptors = open_descriptor_count();
    ScopedEnv too_long("SIM_CRC32_PORT", long_way);
    Cause open_cause;
    EXPECT_EQ(com_open("COM1", 115200, &open_cause), nullptr);
    EXPECT_EQ(open_cause.text, std::string("the device path of COM1 is too long"));
    // Other names are devices under /dev, with the same limit.
    EXPECT_EQ(com_open(long_way.substr(5).c_str(), 115200, &open_cause), nullptr);
    EXPECT_EQ(open_descriptor_count(), descriptors);
}

TEST_F(ComPortTest, NameOtherThanComNIsADeviceUnderDev) {
    Cause open_cause;
    const com_handle port = com_open(pty.slave_path().substr(5).c_str(), 115200, &open_cause);
    ASSERT_NE(port, nullptr);
    const unsigned char byte = 0x42;
    EXPECT_EQ(com_write(port, &byte, 1), 1);
    EXPECT_EQ(pty.read_master(1, milliseconds(500)), std::vector<uint8_t>{0x42});
    com_close(port);
}

TEST_F(ComPortTest, PortHeldByAnotherProcessGivesNullAndLeavesNothingOpen) {
    int release = -1;
    const pid_t child = hold_port_in_child(&release);
    ASSERT_GT(child, 0) << "the other process could not open the port";
    const int descriptors = open_descriptor_count();
    Cause open_cause;
    EXPECT_EQ(com_open("COM1", 115200, &open_cause), nullptr);
    EXPECT_EQ(open_cause.text, pty.slave_path() + ": held by another program");
    EXPECT_EQ(open_descriptor_count(), descriptors);
    close(release);
    int status = 0;
    waitpid(child, &status, 0);

    // Once the other process has let go, the port opens.
    const com_handle port = com_open("COM1", 115200, &open_cause);
    EXPECT_NE(port, nullptr);
    com_close(port);
}

TEST_F(ComPortTest, BaudRateWithoutASystemSpeedGivesNull) {
    const int descriptors = open_descriptor_count();
    Cause open_cause;
    EXPECT_EQ(com_open("COM1", 12345, &open_cause), nullptr);
    EXPECT_EQ(open_descriptor_count(), descriptors);
}

TEST_F(ComPortTest, CloseLeavesTheLineAsItWasFound) {
    const int watcher = open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(watcher, 0);
    const LineState before = line_state(watcher);
    Cause open_cause;
    const com_handle port = com_open("COM1", 115200, &open_cause);
    ASSERT_NE(port, nullptr);
    EXPECT_FALSE(line_state(watcher) == before) << "the port was not set up at all";
    EXPECT_EQ(line_state(watcher).exclusive, 1);
    EXPECT_TRUE(com_close(port));
    EXPECT_TRUE(line_state(watcher) == before) << "settings or exclusive flag left changed";
    close(watcher);
}

// Root passes TIOCEXCL when it opens a device, so the flag is checked as well: a line that another program
// keeps for itself is refused, and its flag is left alone.
TEST_F(ComPortTest, LineInExclusiveUseByAnotherProgramIsRefusedAndKeepsItsFlag) {
    const int other = open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(ioctl(other, TIOCEXCL), 0);
    const LineState before = line_state(other);
    const int descriptors = open_descriptor_count();
    Cause open_cause;
    EXPECT_EQ(com_open("COM1", 115200, &open_cause), nullptr);
    EXPECT_EQ(open_cause.text, pty.slave_path() + ": held by another program (in exclusive use)");
    EXPECT_EQ(open_descriptor_count(), descriptors);
    EXPECT_TRUE(line_state(other) == before) << "the other program's line was changed";
    ioctl(other, TIOCNXCL);
    close(other);
}

// Runs com_open in a child process whose controlling terminal is the pseudo-terminal's slave, as a shell's
// is; returns its exit status: 0 when com_open refused the line with the expected cause.
int open_from_a_session_on(const std::string& slave, const char* port_env) {
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        const int terminal = open(slave.c_str(), O_RDWR);  // the first terminal a session leader opens is its own
        if (terminal < 0 || ioctl(terminal, TIOCSCTTY, 0) != 0) _exit(3);
        setenv("SIM_CRC32_PORT", port_env, 1);
        Cause open_cause;
        const com_handle port = com_open("COM1", 115200, &open_cause);
        if (port != nullptr) _exit(1);
        _exit(open_cause.text.find("it is this program's own terminal") != std::string::npos ? 0 : 2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ComPortTest, OwnControllingTerminalIsRefusedAlsoAsDevTty) {
    EXPECT_EQ(open_from_a_session_on(pty.slave_path(), pty.slave_path().c_str()), 0);
    EXPECT_EQ(open_from_a_session_on(pty.slave_path(), "/dev/tty"), 0);
}

// A terminal in use by another process, such as a new shell on a pseudo-terminal that a dead board's link
// still names, is refused: its user's screen must not get the data.
TEST_F(ComPortTest, AnotherProcesssTerminalIsRefused) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t shell = fork();
    if (shell == 0) {
        setsid();
        const int terminal = open(pty.slave_path().c_str(), O_RDWR);
        if (terminal < 0 || ioctl(terminal, TIOCSCTTY, 0) != 0) _exit(3);
        close(ready[0]);
        if (write(ready[1], "y", 1) != 1) _exit(3);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    close(ready[0]);
    Cause open_cause;
    EXPECT_EQ(com_open("COM1", 115200, &open_cause), nullptr);
    const std::string cause = pty.slave_path() + ": it is the terminal of process " + std::to_string(shell) + " (";
    EXPECT_EQ(open_cause.text.rfind(cause, 0), 0u) << open_cause.text;
    signal_to(shell, SIGKILL);
    waitpid(shell, nullptr, 0);
}

TEST(ComPortConsole, SystemConsoleIsRefused) {
    ScopedEnv port("SIM_CRC32_PORT", "/dev/console");
    Cause open_cause;
    EXPECT_EQ(com_open("COM1", 115200, &open_cause), nullptr);
    EXPECT_EQ(open_cause.text, std::string("/dev/console: it is the system console"));
}

}  // namespace

// The serial layer on lines that others hold or meddle with: settings changed under it, hang-ups, a line that
// never drains, the time-outs a user relies on, and devices that are someone's screen.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "serial/com_port.h"
#include "support/elapsed.h"
#include "support/named_case.h"
#include "support/pty.h"
#include "support/scratch.h"

namespace {

using steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

bool contains(const std::string& text, const std::string& words) { return text.find(words) != std::string::npos; }

// Sets the line's VMIN as another holder of it would (a master sets its slave's settings).
void set_vmin(const PtyPair& pty, cc_t vmin) {
    termios settings;
    ASSERT_EQ(tcgetattr(pty.master(), &settings), 0);
    settings.c_cc[VMIN] = vmin;
    ASSERT_EQ(tcsetattr(pty.master(), TCSANOW, &settings), 0);
}

// What the other side of the line does while the program waits for an answer of 4 bytes.
// The system hangs a line up while its far end stays (a USB adapter unplugged, a modem's carrier lost): reads
// then give 0 and poll a hang-up, as they do once a pseudo-terminal's master is closed.
enum class Board { answers_late, stays_silent, hangs_up, hung_up_by_the_system };

struct ReadCase : NamedCase {
    cc_t vmin;  // as another holder of the line left it, after the program set it up
    Board board;
    int received;
    const char* cause;  // words of the recorded cause, for a read that fell short
    long at_least_ms;
    long below_ms;
};

class ReadOnAMeddledLine : public ::testing::TestWithParam<ReadCase> {};

// A pyserial server sets VMIN to 0 a moment after its client leaves: a read then finds nothing at once, which
// is no hang-up. A hang-up is seen at once whatever VMIN is.
TEST_P(ReadOnAMeddledLine, WaitsForTheAnswerUntilItsDeadlineButNotPastAHangUp) {
    const ReadCase& c = GetParam();
    PtyPair pty;
    ScopedEnv port("SIM_CRC32_PORT", pty.slave_path());
    Cause open_cause;
    const com_handle line = com_open("COM1", 115200, &open_cause);
    ASSERT_NE(line, nullptr) << open_cause.text;
    set_vmin(pty, c.vmin);
    const int other = open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    std::thread board([&] {
        std::this_thread::sleep_for(milliseconds(500));
        if (c.board == Board::answers_late) pty.write_master({0x0B, 0x0A, 0x0D, 0x00});
        if (c.board == Board::hangs_up) pty.hang_up();
        if (c.board == Board::hung_up_by_the_system) {
            EXPECT_EQ(ioctl(other, TIOCVHANGUP), 0) << "run the tests as root";
        }
    });
    unsigned char answer[4] = {};
    const auto start = steady::now();
    const int received = com_read(line, answer, 4);
    const long waited = elapsed_ms(start);
    const std::string cause = com_failure(line).text;
    board.join();
    EXPECT_EQ(received, c.received) << cause;
    if (c.received < 4) {
        EXPECT_TRUE(contains(cause, c.cause)) << cause;
    } else {
        EXPECT_EQ(std::vector<uint8_t>(answer, answer + 4), (std::vector<uint8_t>{0x0B, 0x0A, 0x0D, 0x00}));
    }
    EXPECT_GE(waited, c.at_least_ms);
    EXPECT_LT(waited, c.below_ms);
    com_close(line);
    close(other);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadOnAMeddledLine,
    ::testing::Values(
        ReadCase{{"vmin_0_answer_after_half_a_second"}, 0, Board::answers_late, 4, "", 450, 2000},
        ReadCase{{"vmin_0_no_answer_waits_to_the_deadline"}, 0, Board::stays_silent, 0, ": received 0 of 4 bytes in ",
                 1990, 3000},
        ReadCase{{"vmin_0_hang_up"}, 0, Board::hangs_up, 0, ": the line hung up", 450, 1500},
        ReadCase{{"vmin_1_hang_up"}, 1, Board::hangs_up, 0, ": the line hung up", 450, 1500},
        ReadCase{{"vmin_0_hung_up_by_the_system"}, 0, Board::hung_up_by_the_system, 0, ": the line hung up", 450, 1500},
        ReadCase{{"vmin_1_hung_up_by_the_system"}, 1, Board::hung_up_by_the_system, 0, ": the line hung up", 450,
                 1500}),
    case_name<ReadCase>);

// The 2 s that a read or a write waits at most, as a user relies on it: a longer time-out fails this on a fast
// machine and a slow one alike, a second clear of either bound.
enum class Transfer { read_from_a_silent_line, write_to_a_line_that_takes_nothing };

struct TimeoutCase : NamedCase {
    Transfer transfer;
};

class LocalTimeout : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(LocalTimeout, IsTwoSeconds) {
    PtyPair pty;  // nobody reads the master and nobody writes to it
    ScopedEnv port("SIM_CRC32_PORT", pty.slave_path());
    Cause open_cause;
    const com_handle line = com_open("COM1", 115200, &open_cause);
    ASSERT_NE(line, nullptr) << open_cause.text;
    std::vector<uint8_t> bytes(1 << 20, 0x5A);  // more than the line holds
    const auto start = steady::now();
    const int moved = GetParam().transfer == Transfer::read_from_a_silent_line
                          ? com_read(line, bytes.data(), 4)
                          : com_write(line, bytes.data(), static_cast<int>(bytes.size()));
    const long waited = elapsed_ms(start);
    EXPECT_LT(moved, GetParam().transfer == Transfer::read_from_a_silent_line ? 4 : static_cast<int>(bytes.size()));
    EXPECT_GE(waited, 1990);
    EXPECT_LT(waited, 3000);
    com_close(line);
}

INSTANTIATE_TEST_SUITE_P(Cases, LocalTimeout,
                         ::testing::Values(TimeoutCase{{"read"}, Transfer::read_from_a_silent_line},
                                           TimeoutCase{{"write"}, Transfer::write_to_a_line_that_takes_nothing}),
                         case_name<TimeoutCase>);

// Bytes the line did not take by the close are dropped, so that the close does not wait for a line that
// never drains (a real UART with CTS held off would wait for the driver's close time-out). A pseudo-terminal
// never makes a close wait, but it shows the drop: the far end, which reads nothing until the port is closed,
// holds a few KB that have reached it and keeps the rest of what the line took in the line's buffers, which a
// flush empties. Without the drop every byte the line took would arrive.
TEST(ComPortClose, DropsWhatTheLineHasNotTakenYet) {
    PtyPair pty;
    ScopedEnv port("SIM_CRC32_PORT", pty.slave_path());
    const int keeper = open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);  // keeps the line up
    ASSERT_GE(keeper, 0);
    Cause open_cause;
    const com_handle line = com_open("COM1", 115200, &open_cause);
    ASSERT_NE(line, nullptr) << open_cause.text;
    // More than the line holds: it takes what fits and the write gives up at its deadline.
    const std::vector<uint8_t> bytes(1 << 20, 0x33);
    const int taken = com_write(line, bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_GT(taken, 8192) << "the line should hold more than the far end's 4 KB";
    EXPECT_TRUE(com_close(line));
    const size_t arrived = pty.read_master(bytes.size(), milliseconds(300)).size();
    EXPECT_LT(arrived, static_cast<size_t>(taken)) << "the close left the unsent bytes on the line: " << arrived << " of " << taken;
    close(keeper);
}

// A board that never stops sending (a babbling line, a loop-back plug): the closing break's purge counts no further
// than a terminal's buffer, 64 KiB and the read that passed it, and then flushes, rather than read on for as long
// as the line sends. The test sends as fast as it can for 3 s at most, long after a purge that stops has
// stopped; three breaks, so that a purge reading on is caught even if the sender falls behind once.
TEST(ComPortPurge, OfALineThatNeverStopsSendingEnds) {
    PtyPair pty;
    ScopedEnv port("SIM_CRC32_PORT", pty.slave_path());
    Cause open_cause;
    const com_handle line = com_open("COM1", 115200, &open_cause);
    ASSERT_NE(line, nullptr) << open_cause.text;
    ASSERT_EQ(fcntl(pty.master(), F_SETFL, fcntl(pty.master(), F_GETFL) | O_NONBLOCK), 0);
    for (int trial = 0; trial < 3; ++trial) {
        std::atomic<bool> purged{false};
        std::thread board([&] {
            const std::vector<uint8_t> block(1024, 0x5A);
            const auto give_up = steady::now() + milliseconds(3000);
            while (!purged && steady::now() < give_up) {
                if (write(pty.master(), block.data(), block.size()) < 0) std::this_thread::yield();
            }
        });
        int discarded = 0;
        const auto start = steady::now();
        const bool sent = com_send_break_discarding_input(line, &discarded);
        const long waited = elapsed_ms(start);
        purged = true;
        board.join();
        EXPECT_TRUE(sent) << com_failure(line).text;
        EXPECT_GT(discarded, 0) << "the line sent nothing";
        EXPECT_LE(discarded, (64 << 10) + 256) << "the purge read on while the line kept sending";
        EXPECT_LT(waited, com_timeout_ms);
    }
    com_close(line);
}

// The virtual consoles, tty0 (the one in front) to tty63, are screens and keyboards, known by their device
// numbers whatever their node is called. Nothing may be written to them; they are refused before any setting.
struct ConsoleCase : NamedCase {
    const char* device;   // an existing node, or nullptr for one the test makes
    unsigned minor_number;  // of major 4, for the node the test makes
};

class VirtualConsoles : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(VirtualConsoles, AreRefusedAsSomeonesTerminalAndKeepTheirSettings) {
    const ConsoleCase& c = GetParam();
    ScratchDir dir;
    std::string device = c.device != nullptr ? c.device : dir.file("console_node");
    if (c.device == nullptr) {
        ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0600, makedev(4, c.minor_number)), 0) << "run the tests as root";
    }
    const int watcher = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (watcher < 0 && c.device != nullptr) GTEST_SKIP() << device << " cannot be opened on this machine";
    ASSERT_GE(watcher, 0) << device;
    const LineState before = line_state(watcher);
    ScopedEnv port("SIM_CRC32_PORT", device);
    const int descriptors = open_descriptor_count();
    Cause open_cause;
    const com_handle line = com_open("COM1", 115200, &open_cause);
    EXPECT_EQ(line, nullptr);
    if (line != nullptr) com_close(line);
    EXPECT_EQ(open_cause.text, device + ": it is a virtual console");
    EXPECT_EQ(open_descriptor_count(), descriptors);
    EXPECT_TRUE(line_state(watcher) == before);
    close(watcher);
}

INSTANTIATE_TEST_SUITE_P(Cases, VirtualConsoles,
                         ::testing::Values(ConsoleCase{{"tty0_the_console_in_front"}, "/dev/tty0", 0},
                                           ConsoleCase{{"first_console_by_another_name"}, nullptr, 1},
                                           ConsoleCase{{"last_console_by_another_name"}, nullptr, 63}),
                         case_name<ConsoleCase>);

}  // namespace

// The network line against a scripted RFC 2217 server, for what ser2net never does: suspending the data,
// flooding the client with notices, leaving commands unanswered, setting other values than those asked for;
// the bytes of the commands as the server sees them; and interruptions of every wait.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "crc/crc_parameters.h"
#include "platform/interruption.h"
#include "serial/com_port.h"
#include "serial/rfc2217/com_port_rfc2217.h"
#include "stages/fpga_crc32.h"
#include "support/crc_oracle.h"
#include "support/elapsed.h"
#include "support/named_case.h"
#include "support/network_close.h"
#include "support/pty.h"
#include "support/scratch.h"
#include "support/scripted_server.h"
#include "support/test_data.h"

namespace {

using steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

bool contains(const std::string& text, const std::string& words) { return text.find(words) != std::string::npos; }

// The server's FLOWCONTROL-SUSPEND follows the last command of the set-up: it is in once this has passed.
void let_the_server_settle() { std::this_thread::sleep_for(milliseconds(100)); }

// A scripted server, SIM_CRC32_PORT naming it, and the line the program opens as COM1 there (null when the open
// failed, with open_cause saying why); the test closes it.
struct LineToAServer {
    explicit LineToAServer(const Script& script)
        : server(script), port("SIM_CRC32_PORT", server.address()), line(com_open("COM1", fpga_baud, &open_cause)) {}

    ScriptedServer server;
    ScopedEnv port;
    Cause open_cause;
    com_handle line;
};

TEST(ScriptedServer, SuspendedDataStayBackAndTheWriteWaitsToItsDeadline) {
    Script script;
    script.suspend_after_setup = true;
    LineToAServer s(script);
    ASSERT_NE(s.line, nullptr) << s.open_cause.text;
    let_the_server_settle();

    const std::vector<uint8_t> bytes = random_bytes(3000, 77);
    const auto start = steady::now();
    const int written = com_write(s.line, bytes.data(), static_cast<int>(bytes.size()));
    const long waited = elapsed_ms(start);
    EXPECT_LT(written, 3000) << "all went out although the server suspended the data";
    EXPECT_GE(waited, com_timeout_ms - 10);
    EXPECT_LT(waited, 4 * com_timeout_ms);
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_TRUE(s.server.data().empty()) << s.server.data().size() << " data bytes went out while suspended";

    // Resumed, the held bytes and the rest go out in order; a command sends what is held before itself.
    s.server.resume();
    ASSERT_EQ(com_write(s.line, bytes.data() + written, 3000 - written), 3000 - written) << com_failure(s.line).text;
    EXPECT_TRUE(com_clear_receive_buffer(s.line)) << com_failure(s.line).text;
    const auto deadline = steady::now() + milliseconds(2000);
    while (s.server.data().size() < bytes.size() && steady::now() < deadline)
        std::this_thread::sleep_for(milliseconds(5));
    EXPECT_TRUE(s.server.data() == bytes) << s.server.data().size() << " of 3000 bytes, or out of order";
    EXPECT_TRUE(com_close(s.line));
}

TEST(ScriptedServer, FloodOfNoticesDoesNotStretchARead) {
    Script script;
    script.flood_after_setup = true;
    LineToAServer s(script);
    ASSERT_NE(s.line, nullptr) << s.open_cause.text;
    uint8_t answer[4];
    const auto start = steady::now();
    EXPECT_EQ(com_read(s.line, answer, 4), 0);
    const long waited = elapsed_ms(start);
    EXPECT_GE(waited, com_timeout_ms - 10);
    EXPECT_LT(waited, 4 * com_timeout_ms);
    EXPECT_TRUE(contains(com_failure(s.line).text, "received 0 of 4 bytes")) << com_failure(s.line).text;
    com_close(s.line);
}

TEST(ScriptedServer, CommandWithoutReplyFailsTheOpenAfterTwoSeconds) {
    Script script;
    script.reply = false;
    ScriptedServer server(script);
    ScopedEnv port("SIM_CRC32_PORT", server.address());
    const auto start = steady::now();
    Cause open_cause;
    EXPECT_EQ(com_open("COM1", fpga_baud, &open_cause), nullptr);
    const long waited = elapsed_ms(start);
    EXPECT_EQ(open_cause.text, server.address() + ": no reply to SET-BAUDRATE within 2000 ms");
    EXPECT_GE(waited, com_timeout_ms - 10);
    EXPECT_LT(waited, 4 * com_timeout_ms);
}

// The line's settings as the server sees them: 115200 baud most significant byte first (00 01 C2 00), 8 data
// bits, no parity, one stop bit, hardware flow control, DTR on.
TEST(ScriptedServer, SeesTheLineSettingsInTheWireFormat) {
    LineToAServer s(Script{});
    ASSERT_NE(s.line, nullptr) << s.open_cause.text;
    const std::vector<std::vector<uint8_t>> expected{{1, 0x00, 0x01, 0xC2, 0x00}, {2, 8}, {3, 1}, {4, 1}, {5, 3}, {5, 8}};
    const auto deadline = steady::now() + milliseconds(2000);
    while (s.server.commands().size() < expected.size() && steady::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(5));
    }
    EXPECT_TRUE(s.server.commands() == expected) << s.server.commands().size() << " commands, or other bytes";
    EXPECT_TRUE(com_close(s.line));
}

// The close waits for the server to close its own side (ser2net turns away a client that comes while it still
// takes down the one before): the server here takes 500 ms for it, and has closed when com_close returns.
TEST(ScriptedServer, CloseWaitsForTheServersClose) {
    Script script;
    script.close_delay_ms = 500;
    LineToAServer s(script);
    ASSERT_NE(s.line, nullptr) << s.open_cause.text;
    const auto start = steady::now();
    EXPECT_TRUE(com_close(s.line));
    const long waited = elapsed_ms(start);
    EXPECT_TRUE(s.server.closed()) << "the close returned before the server had closed its side";
    EXPECT_LT(waited, com_timeout_ms + 1000);
}

// A server that closes as soon as the client does ends the close's wait then: the close never runs on to its
// deadline once the server's side is closed. The close has ten minutes for it and the test waits one, so a close that
// went on waiting is caught by its end, whatever the machine's speed.
TEST(ScriptedServer, CloseEndsWhenAServerThatClosesAtOnceHasClosed) {
    ScriptedServer server(Script{});
    const NetworkClose end = close_in_a_child(server.address());
    EXPECT_EQ(end, NetworkClose::by_server);
    EXPECT_TRUE(server.closed());
}

// A server that has not closed by the close's deadline (it takes 3 s here, the close 300 ms from the client's own
// close, which the server's wait follows) ends the close then: the line is closed all the same, and its cause says
// the server had not closed.
TEST(ScriptedServer, CloseThatRunsToItsDeadlineSaysSo) {
    Script script;
    script.close_delay_ms = 3000;
    ScriptedServer server(script);
    Cause open_cause;
    const std::unique_ptr<serial_line> line =
        rfc2217_open(server.address().c_str(), fpga_baud, &open_cause, milliseconds(300));
    ASSERT_NE(line, nullptr) << open_cause.text;
    EXPECT_TRUE(line->close());
    EXPECT_EQ(line->failure().kind, CauseKind::timed_out);
    EXPECT_EQ(line->failure().text, server.address() + ": the server had not closed its side within 300 ms");
    EXPECT_FALSE(server.closed());
}

void count_alarm(int) {}

// Signals that come during the close's wait (here SIGALRM every 20 ms, without SA_RESTART) do not end it: it
// still waits for the server, which takes 500 ms to close.
TEST(ScriptedServer, SignalsDuringTheCloseDoNotEndItsWait) {
    Script script;
    script.close_delay_ms = 500;
    LineToAServer s(script);
    ASSERT_NE(s.line, nullptr) << s.open_cause.text;
    struct sigaction alarm_action {}, before {};
    alarm_action.sa_handler = count_alarm;
    sigemptyset(&alarm_action.sa_mask);
    ASSERT_EQ(sigaction(SIGALRM, &alarm_action, &before), 0);
    const itimerval every_20_ms{{0, 20000}, {0, 20000}};
    const itimerval off{};
    setitimer(ITIMER_REAL, &every_20_ms, nullptr);
    const bool closed = com_close(s.line);
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &before, nullptr);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(s.server.closed()) << "a signal ended the close's wait before the server had closed its side";
}

// 0 when the line closed after an interruption, 1 when the close failed, 4 without a line.
int close_after_an_interruption() {
    interruption_watch();
    Cause open_cause;
    const com_handle line = com_open("COM1", fpga_baud, &open_cause);
    if (line == nullptr) return 4;
    raise(SIGINT);
    return com_close(line) ? 0 : 1;
}

// A run stopped by a signal waits for the server's close too, or a run started at once after it is turned away:
// the server takes 800 ms for it here (a loaded machine holds ser2net back as long), and has closed by the time
// the interrupted process, which exits as soon as its close returns, is gone. It runs in a child process, as an
// interruption stays requested for the rest of a process's life.
TEST(ScriptedServer, CloseAfterASignalWaitsForTheServersClose) {
    Script script;
    script.close_delay_ms = 800;
    ScriptedServer server(script);
    ScopedEnv port("SIM_CRC32_PORT", server.address());
    const auto start = steady::now();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(close_after_an_interruption());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const long waited = elapsed_ms(start);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the close failed, 4: no line";
    EXPECT_TRUE(server.closed()) << "the interrupted close returned before the server had closed its side";
    EXPECT_LT(waited, com_timeout_ms + 2000);
}

// The closing break's purge awaits the server's reply: bytes the server sent before it (a board's early answer on
// its way) go with the purge and are counted, which tells a board that answered early; the answer after the lift
// is read.
TEST(ScriptedServer, PurgeCountsAndDropsWhatCameBeforeTheServersReply) {
    Script script;
    script.before_purge_reply = {'o', 'l', 'd', '!'};
    script.after_break_lift = {'n', 'e', 'w', '!'};
    LineToAServer s(script);
    ASSERT_NE(s.line, nullptr) << s.open_cause.text;
    int discarded = -1;
    EXPECT_TRUE(com_send_break_discarding_input(s.line, &discarded)) << com_failure(s.line).text;
    EXPECT_EQ(discarded, 4);
    char received[5] = {};
    EXPECT_EQ(com_read(s.line, received, 4), 4) << com_failure(s.line).text;
    EXPECT_STREQ(received, "new!");
    EXPECT_TRUE(com_close(s.line));
}

// A server that sets another value than the one asked for fails the open, naming both.
struct OtherValueCase : NamedCase {
    std::vector<uint8_t> command;  // code and value as the client sends it
    std::vector<uint8_t> reply;    // the value the server replies
    const char* cause;
};

class OtherValue : public ::testing::TestWithParam<OtherValueCase> {};

TEST_P(OtherValue, FailsTheOpenWithWhatWasAskedAndWhatTheServerSet) {
    Script script;
    script.otherwise_to = GetParam().command;
    script.otherwise = GetParam().reply;
    ScriptedServer server(script);
    ScopedEnv port("SIM_CRC32_PORT", server.address());
    Cause open_cause;
    EXPECT_EQ(com_open("COM1", fpga_baud, &open_cause), nullptr);
    EXPECT_EQ(open_cause.text, server.address() + ": " + GetParam().cause);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OtherValue,
    ::testing::Values(
        OtherValueCase{{"slower_line"}, {1, 0x00, 0x01, 0xC2, 0x00}, {0x00, 0x00, 0x01, 0x2C},
                       "SET-BAUDRATE: asked for 115200 baud, the server set 300 baud"},
        // The bytes asked for, the other way round: a server that takes them as they come.
        OtherValueCase{{"speed_read_least_significant_byte_first"}, {1, 0x00, 0x01, 0xC2, 0x00}, {0x00, 0xC2, 0x01, 0x00},
                       "SET-BAUDRATE: asked for 115200 baud, the server set 12714240 baud"},
        OtherValueCase{{"five_data_bits"}, {2, 8}, {5}, "SET-DATASIZE: asked for 8 data bits, the server set 5 data bits"},
        OtherValueCase{{"even_parity"}, {3, 1}, {3}, "SET-PARITY: asked for no parity, the server set even parity"},
        OtherValueCase{{"two_stop_bits"}, {4, 1}, {2}, "SET-STOPSIZE: asked for 1 stop bit, the server set 2 stop bits"},
        OtherValueCase{{"no_flow_control"}, {5, 3}, {1},
                       "SET-CONTROL: asked for hardware flow control, the server set no flow control"},
        OtherValueCase{{"software_flow_control"}, {5, 3}, {2},
                       "SET-CONTROL: asked for hardware flow control, the server set XON/XOFF flow control"}),
    case_name<OtherValueCase>);

// Each wait of the network line, ended by SIGINT after 300 ms. It runs in a child process, as an interruption
// stays requested for the rest of a process's life.
enum class Wait { agreement, read, suspended_write };

struct InterruptCase : NamedCase {
    Wait wait;
};

class Interrupted : public ::testing::TestWithParam<InterruptCase> {};

bool signal_after_300ms() {
    timer_t timer;
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGINT;
    itimerspec after{};
    after.it_value.tv_nsec = 300 * 1000 * 1000;
    return timer_create(CLOCK_MONOTONIC, &event, &timer) == 0 && timer_settime(timer, 0, &after, nullptr) == 0;
}

// 0 when the wait ended soon with its cause saying so, 1 when it did not end soon, 2 for another cause.
int interrupted_wait(Wait wait) {
    interruption_watch();
    com_handle line = nullptr;
    Cause open_cause;
    if (wait != Wait::agreement) {
        line = com_open("COM1", fpga_baud, &open_cause);
        if (line == nullptr) return 4;
        let_the_server_settle();
    }
    if (!signal_after_300ms()) return 3;
    const auto start = steady::now();
    std::vector<uint8_t> bytes(3000, 0x55);
    uint8_t answer[4];
    switch (wait) {
        case Wait::agreement: line = com_open("COM1", fpga_baud, &open_cause); break;
        case Wait::read: com_read(line, answer, 4); break;
        case Wait::suspended_write: com_write(line, bytes.data(), static_cast<int>(bytes.size())); break;
    }
    const long waited = elapsed_ms(start);
    const bool said = contains(line == nullptr ? open_cause.text : com_failure(line).text, ": interrupted");
    if (line != nullptr) com_close(line);
    return waited > 1500 ? 1 : said ? 0 : 2;
}

TEST_P(Interrupted, WaitEndsSoonAfterTheSignal) {
    Script script;
    script.agree = GetParam().wait != Wait::agreement;
    script.suspend_after_setup = GetParam().wait == Wait::suspended_write;
    ScriptedServer server(script);
    ScopedEnv port("SIM_CRC32_PORT", server.address());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(interrupted_wait(GetParam().wait));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the wait went on, 2: another cause, 3: no timer, 4: no line";
}

INSTANTIATE_TEST_SUITE_P(Cases, Interrupted,
                         ::testing::Values(InterruptCase{{"waiting_for_the_agreement"}, Wait::agreement},
                                           InterruptCase{{"waiting_for_the_answer"}, Wait::read},
                                           InterruptCase{{"writing_while_suspended"}, Wait::suspended_write}),
                         case_name<InterruptCase>);

// A signal while the break that asks for the result holds the line: the run ends, and the break is lifted
// first, so that the line is left usable for the next user.
TEST(ScriptedServer, BreakInterruptedBySignalIsLiftedBeforeTheRunEnds) {
    ScriptedServer server(Script{});
    ScratchDir dir;
    dir.write("rand10mb.bin", random_bytes(51200, 12));
    RunningProgram run(dir.path(), "env SIM_CRC32_PORT='" + server.address() + "' " SIM_CRC32_BINARY);
    server.signal_at_break(2, run.pid(), SIGTERM);
    const RunResult result = run.wait();
    EXPECT_EQ(result.status, 128 + SIGTERM);
    EXPECT_EQ(result.errors, "sim_crc32: interrupted by SIGTERM in the FPGA stage; nothing compared\n");
    const std::vector<uint8_t> on{5, 5}, off{5, 6};
    std::vector<std::vector<uint8_t>> breaks;
    for (const auto& command : server.commands()) {
        if (command == on || command == off) breaks.push_back(command);
    }
    EXPECT_EQ(breaks, (std::vector<std::vector<uint8_t>>{on, off, on, off})) << "a break left on";
}

// A board that answers as soon as the break that asks for the result is lifted, as the gateware does on a real
// line: the program's purge must come inside the break, before it is lifted, or it throws the answer away.
struct LiftedBreakCase : NamedCase {
    uint32_t init;
    uint32_t poly;
    uint32_t (*oracle)(const std::vector<uint8_t>&);
};

class AnswerAsTheBreakIsLifted : public ::testing::TestWithParam<LiftedBreakCase> {};

TEST_P(AnswerAsTheBreakIsLifted, IsTheResult) {
    const LiftedBreakCase& c = GetParam();
    Script script;
    script.answer_at_break_off = true;
    ScriptedServer server(script);
    ScopedEnv port("SIM_CRC32_PORT", server.address());
    ScratchDir dir;
    const std::vector<uint8_t> bytes = random_bytes(crc_byte_limit, 45);
    dir.write("data.bin", bytes);
    uint32_t result = 0;
    testing::internal::CaptureStdout();
    const CrcOutcome outcome = fpga_crc_calc(dir.file("data.bin").c_str(), crc_byte_limit, c.init, c.poly, &result);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(outcome.produced) << outcome.cause.text;
    EXPECT_EQ(result, c.oracle(bytes));
}

INSTANTIATE_TEST_SUITE_P(Cases, AnswerAsTheBreakIsLifted,
                         ::testing::Values(LiftedBreakCase{{"crc32"}, crc32_init, crc32_poly, oracle_crc32},
                                           LiftedBreakCase{{"crc16"}, crc16_init, crc16_poly, oracle_crc16}),
                         case_name<LiftedBreakCase>);

}  // namespace

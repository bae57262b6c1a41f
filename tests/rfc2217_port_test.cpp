// The network line against a scripted RFC 2217 server, for what ser2net never does: suspending the data,
// flooding the client with notices, leaving commands unanswered, setting other values than those asked for;
// the bytes of the commands as the server sees them; and interruptions of every wait.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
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

#include "com_port.h"
#include "fpga_crc32.h"
#include "interruption.h"
#include "support/named_case.h"
#include "support/pty.h"
#include "support/scratch.h"
#include "support/test_data.h"

namespace {

using steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

long elapsed_ms(steady::time_point since) {
    return static_cast<long>(std::chrono::duration_cast<milliseconds>(steady::now() - since).count());
}

bool contains(const std::string& text, const std::string& words) { return text.find(words) != std::string::npos; }

// What the server does besides taking the client's bytes.
struct Script {
    bool agree = true;                 // offers BINARY and asks for BINARY and COM-PORT-OPTION at once
    bool reply = true;                 // replies to every command with its value
    bool suspend_after_setup = false;  // FLOWCONTROL-SUSPEND once the line is set up
    bool flood_after_setup = false;    // NOTIFY-MODEMSTATE without end once the line is set up
    // A command (its code and value) that the server replies to with another value, as a server does that
    // cannot set what was asked.
    std::vector<uint8_t> otherwise_to;
    std::vector<uint8_t> otherwise;
};

// A server on a loopback port that takes one client, splits what the client sends into data and commands, and
// answers as its script says.
class ScriptedServer {
  public:
    explicit ScriptedServer(Script script) : script_(script) {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener_, 1) != 0)
            throw std::runtime_error("cannot listen");
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedServer() {
        stop_ = true;
        thread_.join();
        close(listener_);
    }

    std::string address() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }
    void resume() { resume_ = true; }
    std::vector<uint8_t> data() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return data_;
    }
    // The COM-PORT-OPTION commands the client sent, in order, each as its code and value.
    std::vector<std::vector<uint8_t>> commands() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return commands_;
    }
    // Sends signal to process pid as soon as the client turns the break on for the count-th time.
    void signal_at_break(int count, pid_t pid, int signal) {
        signal_at_break_ = count;
        signal_ = signal;
        signalled_pid_ = pid;
    }

  private:
    void serve() {
        int client = -1;
        while (!stop_ && client < 0) {
            pollfd entry{listener_, POLLIN, 0};
            if (poll(&entry, 1, 20) > 0) client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        }
        if (client < 0) return;
        if (script_.agree) send_bytes(client, {0xFF, 0xFB, 0x00, 0xFF, 0xFD, 0x00, 0xFF, 0xFD, 44});
        bool set_up = false;
        bool resumed = false;
        while (!stop_) {
            pollfd entry{client, POLLIN, 0};
            if (poll(&entry, 1, 5) > 0) {
                uint8_t chunk[4096];
                const ssize_t n = recv(client, chunk, sizeof chunk, 0);
                if (n <= 0) break;
                for (ssize_t i = 0; i < n; ++i) {
                    const bool command = take(chunk[i]);
                    if (command) note(command_);
                    if (command && script_.reply) {
                        const bool otherwise = !script_.otherwise_to.empty() && command_ == script_.otherwise_to;
                        send_bytes(client, std::vector<uint8_t>{0xFF, 0xFA, 44, uint8_t(command_[0] + 100)});
                        send_bytes(client, otherwise ? script_.otherwise
                                                     : std::vector<uint8_t>(command_.begin() + 1, command_.end()));
                        send_bytes(client, {0xFF, 0xF0});
                    }
                    // DTR on is the last of the line's settings.
                    if (!set_up && command_ == std::vector<uint8_t>{5, 8}) {
                        set_up = true;
                        if (script_.suspend_after_setup) send_bytes(client, {0xFF, 0xFA, 44, 108, 0xFF, 0xF0});
                    }
                }
            }
            if (resume_ && !resumed) {
                resumed = true;
                send_bytes(client, {0xFF, 0xFA, 44, 109, 0xFF, 0xF0});
            }
            if (set_up && script_.flood_after_setup) {
                std::vector<uint8_t> notices;
                for (int i = 0; i < 500; ++i) notices.insert(notices.end(), {0xFF, 0xFA, 44, 107, 0x00, 0xFF, 0xF0});
                send(client, notices.data(), notices.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            }
        }
        close(client);
    }

    static void send_bytes(int fd, const std::vector<uint8_t>& bytes) {
        if (!bytes.empty()) send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }

    // Takes one byte of the client's Telnet; true when it ends a COM-PORT-OPTION command, then in command_.
    bool take(uint8_t byte) {
        switch (state_) {
            case 0:  // data
                if (byte == 0xFF) {
                    state_ = 1;
                } else {
                    keep(byte);
                }
                return false;
            case 1:  // after IAC
                state_ = byte == 0xFF ? 0 : byte == 0xFA ? 3 : byte >= 0xFB ? 2 : 0;
                if (byte == 0xFF) keep(0xFF);
                if (byte == 0xFA) body_.clear();
                return false;
            case 2:  // the option of WILL, WONT, DO, DONT: nothing to answer, the script has said it all
                state_ = 0;
                return false;
            case 3:  // subnegotiation
                if (byte == 0xFF) {
                    state_ = 4;
                } else {
                    body_.push_back(byte);
                }
                return false;
            default:  // IAC inside a subnegotiation
                if (byte == 0xFF) {
                    body_.push_back(0xFF);
                    state_ = 3;
                    return false;
                }
                state_ = 0;
                if (body_.size() < 2 || body_[0] != 44) return false;
                command_.assign(body_.begin() + 1, body_.end());
                return true;
        }
    }

    void keep(uint8_t byte) {
        std::lock_guard<std::mutex> lock(mutex_);
        data_.push_back(byte);
    }

    void note(const std::vector<uint8_t>& command) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            commands_.push_back(command);
        }
        if (command == std::vector<uint8_t>{5, 5} && ++breaks_ == signal_at_break_ && signalled_pid_ > 0) {
            kill(signalled_pid_, signal_);
        }
    }

    Script script_;
    int listener_;
    int port_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> resume_{false};
    int state_ = 0;
    std::vector<uint8_t> body_;
    std::vector<uint8_t> command_;
    mutable std::mutex mutex_;
    std::vector<uint8_t> data_;
    std::vector<std::vector<uint8_t>> commands_;
    int breaks_ = 0;
    std::atomic<int> signal_at_break_{0};
    std::atomic<int> signal_{0};
    std::atomic<pid_t> signalled_pid_{0};
};

// The server's FLOWCONTROL-SUSPEND follows the last command of the set-up: it is in once this has passed.
void let_the_server_settle() { std::this_thread::sleep_for(milliseconds(100)); }

TEST(ScriptedServer, SuspendedDataStayBackAndTheWriteWaitsToItsDeadline) {
    Script script;
    script.suspend_after_setup = true;
    ScriptedServer server(script);
    ScopedEnv port("SIM_CRC32_PORT", server.address());
    const com_handle line = com_open("COM1", fpga_baud);
    ASSERT_NE(line, nullptr) << com_last_error();
    let_the_server_settle();

    const std::vector<uint8_t> bytes = random_bytes(3000, 77);
    const auto start = steady::now();
    const int written = com_write(line, bytes.data(), static_cast<int>(bytes.size()));
    const long waited = elapsed_ms(start);
    EXPECT_LT(written, 3000) << "all went out although the server suspended the data";
    EXPECT_GE(waited, com_timeout_ms - 10);
    EXPECT_LT(waited, 4 * com_timeout_ms);
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_TRUE(server.data().empty()) << server.data().size() << " data bytes went out while suspended";

    // Resumed, the held bytes and the rest go out in order; a command sends what is held before itself.
    server.resume();
    ASSERT_EQ(com_write(line, bytes.data() + written, 3000 - written), 3000 - written) << com_last_error();
    EXPECT_TRUE(com_clear_receive_buffer(line)) << com_last_error();
    const auto deadline = steady::now() + milliseconds(2000);
    while (server.data().size() < bytes.size() && steady::now() < deadline) std::this_thread::sleep_for(milliseconds(5));
    EXPECT_TRUE(server.data() == bytes) << server.data().size() << " of 3000 bytes, or out of order";
    EXPECT_TRUE(com_close(line));
}

TEST(ScriptedServer, FloodOfNoticesDoesNotStretchARead) {
    Script script;
    script.flood_after_setup = true;
    ScriptedServer server(script);
    ScopedEnv port("SIM_CRC32_PORT", server.address());
    const com_handle line = com_open("COM1", fpga_baud);
    ASSERT_NE(line, nullptr) << com_last_error();
    uint8_t answer[4];
    const auto start = steady::now();
    EXPECT_EQ(com_read(line, answer, 4), 0);
    const long waited = elapsed_ms(start);
    EXPECT_GE(waited, com_timeout_ms - 10);
    EXPECT_LT(waited, 4 * com_timeout_ms);
    EXPECT_TRUE(contains(com_last_error(), "received 0 of 4 bytes")) << com_last_error();
    com_close(line);
}

TEST(ScriptedServer, CommandWithoutReplyFailsTheOpenAfterTwoSeconds) {
    Script script;
    script.reply = false;
    ScriptedServer server(script);
    ScopedEnv port("SIM_CRC32_PORT", server.address());
    const auto start = steady::now();
    EXPECT_EQ(com_open("COM1", fpga_baud), nullptr);
    const long waited = elapsed_ms(start);
    EXPECT_EQ(std::string(com_last_error()), server.address() + ": no reply to SET-BAUDRATE within 2000 ms");
    EXPECT_GE(waited, com_timeout_ms - 10);
    EXPECT_LT(waited, 4 * com_timeout_ms);
}

// The line's settings as the server sees them: 115200 baud most significant byte first (00 01 C2 00), 8 data
// bits, no parity, one stop bit, hardware flow control, DTR on.
TEST(ScriptedServer, SeesTheLineSettingsInTheWireFormat) {
    ScriptedServer server(Script{});
    ScopedEnv port("SIM_CRC32_PORT", server.address());
    const com_handle line = com_open("COM1", fpga_baud);
    ASSERT_NE(line, nullptr) << com_last_error();
    const std::vector<std::vector<uint8_t>> expected{{1, 0x00, 0x01, 0xC2, 0x00}, {2, 8}, {3, 1}, {4, 1}, {5, 3}, {5, 8}};
    const auto deadline = steady::now() + milliseconds(2000);
    while (server.commands().size() < expected.size() && steady::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(5));
    }
    EXPECT_TRUE(server.commands() == expected) << server.commands().size() << " commands, or other bytes";
    EXPECT_TRUE(com_close(line));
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
    EXPECT_EQ(com_open("COM1", fpga_baud), nullptr);
    EXPECT_EQ(std::string(com_last_error()), server.address() + ": " + GetParam().cause);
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
    if (wait != Wait::agreement) {
        line = com_open("COM1", fpga_baud);
        if (line == nullptr) return 4;
        let_the_server_settle();
    }
    if (!signal_after_300ms()) return 3;
    const auto start = steady::now();
    std::vector<uint8_t> bytes(3000, 0x55);
    uint8_t answer[4];
    switch (wait) {
        case Wait::agreement: line = com_open("COM1", fpga_baud); break;
        case Wait::read: com_read(line, answer, 4); break;
        case Wait::suspended_write: com_write(line, bytes.data(), static_cast<int>(bytes.size())); break;
    }
    const long waited = elapsed_ms(start);
    const bool said = contains(com_last_error(), ": interrupted");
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

}  // namespace

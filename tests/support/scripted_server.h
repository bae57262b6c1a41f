// A scripted RFC 2217 server on a loopback port, for what ser2net never does: suspending the data, flooding the
// client with notices, leaving commands unanswered, setting other values than those asked for.
#ifndef TESTS_SUPPORT_SCRIPTED_SERVER_H_
#define TESTS_SUPPORT_SCRIPTED_SERVER_H_

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_listener.h"

// What the server does besides taking the client's bytes.
struct Script {
    bool agree = true;                 // offers BINARY and asks for BINARY and COM-PORT-OPTION at once
    bool reply = true;                 // replies to every command with its value
    bool suspend_after_setup = false;  // FLOWCONTROL-SUSPEND once the line is set up
    bool flood_after_setup = false;    // NOTIFY-MODEMSTATE without end once the line is set up
    int close_delay_ms = 0;            // how long after the client's close the server closes its side
    // Data sent 100 ms after a PURGE-DATA comes, before its reply (bytes that were on their way); and data sent
    // right after the reply to a break's lift (SET-CONTROL 6), as a board answers.
    std::vector<uint8_t> before_purge_reply;
    std::vector<uint8_t> after_break_lift;
    // Answers as a real board's gateware does, as the break after an exchange is lifted: at SET-CONTROL
    // BREAK-OFF, the CRC of what came since the last break (a header of polynomial and start value, then data),
    // right after the command's reply.
    bool answer_at_break_off = false;
    // A command (its code and value) that the server replies to with another value, as a server does that
    // cannot set what was asked.
    std::vector<uint8_t> otherwise_to;
    std::vector<uint8_t> otherwise;
};

// A server on a loopback port that takes one client, splits what the client sends into data and commands, and
// answers as its script says.
class ScriptedServer {
  public:
    explicit ScriptedServer(Script script);
    ~ScriptedServer();

    std::string address() const { return "rfc2217://127.0.0.1:" + std::to_string(listener_.port()); }
    void resume() { resume_ = true; }
    std::vector<uint8_t> data() const;
    // The COM-PORT-OPTION commands the client sent, in order, each as its code and value.
    std::vector<std::vector<uint8_t>> commands() const;
    // Whether the server has closed its side of the connection (set just before it does).
    bool closed() const { return closed_; }
    // Sends signal to process pid as soon as the client turns the break on for the count-th time.
    void signal_at_break(int count, pid_t pid, int signal);

  private:
    void serve();
    // Takes one byte of the client's Telnet; true when it ends a COM-PORT-OPTION command, then in command_.
    bool take(uint8_t byte);
    void keep(uint8_t byte);
    void note(const std::vector<uint8_t>& command);
    // The board's answer to the exchange since the last break, Telnet-escaped; none without a whole header.
    std::vector<uint8_t> answer_since_break();

    Script script_;
    LoopbackListener listener_{AF_INET, 1};
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> resume_{false};
    std::atomic<bool> closed_{false};
    int state_ = 0;
    std::vector<uint8_t> body_;
    std::vector<uint8_t> command_;
    mutable std::mutex mutex_;
    std::vector<uint8_t> data_;
    std::vector<std::vector<uint8_t>> commands_;
    int breaks_ = 0;
    size_t exchange_start_ = 0;  // where in data_ the bytes since the last break begin
    std::atomic<int> signal_at_break_{0};
    std::atomic<int> signal_{0};
    std::atomic<pid_t> signalled_pid_{0};
};

#endif  // TESTS_SUPPORT_SCRIPTED_SERVER_H_

// The network line as an RFC 2217 session: the Telnet options agreed, the line set and each setting checked,
// data held and sent in packets, commands awaited, all bounded in time.
#include "serial/rfc2217/com_port_rfc2217.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "platform/interruption.h"
#include "platform/posix_wait.h"
#include "serial/com_timeout.h"
#include "serial/rfc2217/rfc2217_encoder.h"
#include "serial/rfc2217/rfc2217_pump.h"
#include "serial/rfc2217/tcp_connect.h"

namespace {

using std::chrono::milliseconds;

constexpr milliseconds line_timeout{com_timeout_ms};
constexpr milliseconds agreement_timeout{3000};
// Data bytes held before they go out together; a command or a read sends them at once. Sending each byte
// in a packet of its own would make the network line slower than the serial one.
constexpr size_t hold_limit = 1024;
// What ser2net sends before it closes on a client that comes while another holds the port; how long a client
// so turned away comes back, and how often.
constexpr const char* in_use_words = "Port already in use";
constexpr milliseconds in_use_patience{1500};
constexpr milliseconds in_use_retry_step{50};
// How long a client listens for the server's first words before it speaks itself.
constexpr milliseconds first_words_wait{100};

const char* command_name(uint8_t command) {
    switch (command) {
        case rfc2217::set_baudrate: return "SET-BAUDRATE";
        case rfc2217::set_datasize: return "SET-DATASIZE";
        case rfc2217::set_parity: return "SET-PARITY";
        case rfc2217::set_stopsize: return "SET-STOPSIZE";
        case rfc2217::set_control: return "SET-CONTROL";
        case rfc2217::purge_data: return "PURGE-DATA";
        default: return "a command";
    }
}

// A setting's value in words: what was asked for, or what a server says it set.
std::string setting_text(uint8_t command, uint32_t value) {
    const std::string number = std::to_string(value);
    switch (command) {
        case rfc2217::set_baudrate: return number + " baud";
        case rfc2217::set_datasize: return number + " data bits";
        case rfc2217::set_parity: {
            static const char* const names[] = {"no", "odd", "even", "mark", "space"};
            if (value >= 1 && value <= 5) return std::string(names[value - 1]) + " parity";
            return "parity " + number;
        }
        case rfc2217::set_stopsize:
            if (value == 1) return "1 stop bit";
            if (value == 2) return "2 stop bits";
            if (value == 3) return "1.5 stop bits";
            return "stop size " + number;
        case rfc2217::set_control:
            if (value == 1) return "no flow control";
            if (value == 2) return "XON/XOFF flow control";
            if (value == rfc2217::control_hardware_flow) return "hardware flow control";
            return "control " + number;
        default: return number;
    }
}

class NetworkPort final : public serial_line {
  public:
    NetworkPort(int fd, std::string where, milliseconds close_wait)
        : pump_(fd), where_(std::move(where)), close_wait_(close_wait) {}

    const std::string& where() const override { return where_; }

    // Telnet options first, then the line settings, each awaited.
    bool set_up(int baud) {
        // ser2net speaks first: its own options, or why it turns the client away before it closes. Heard before
        // the requests go out, those words are not lost to the reset that its close sends over bytes it never read.
        pump_.until([&] { return pump_.received() > 0; }, com_clock::now() + first_words_wait);
        receiver_.request_options();
        outgoing_.add_control(receiver_.take_outgoing());
        const Pump agreed = pump_.until([&] { return receiver_.options_agreed() || receiver_.option_refused(); },
                                       com_clock::now() + agreement_timeout);
        if (agreed == Pump::timed_out) {
            return fail_open(CauseKind::not_rfc2217, "no agreement on COM-PORT-OPTION " + within(agreement_timeout));
        }
        if (agreed != Pump::done) return fail_open(kind_of(agreed), cause_of(agreed));
        if (receiver_.option_refused() != nullptr) {
            return fail_open(CauseKind::other, std::string("the server refuses ") + receiver_.option_refused());
        }
        // RFC 2217 sends its numbers in network order, most significant byte first.
        const uint32_t rate = static_cast<uint32_t>(baud);
        const uint8_t speed[4] = {static_cast<uint8_t>(rate >> 24), static_cast<uint8_t>(rate >> 16),
                                  static_cast<uint8_t>(rate >> 8), static_cast<uint8_t>(rate)};
        return command_or_fail_open(rfc2217::set_baudrate, speed, sizeof speed, rate) &&
               command_or_fail_open(rfc2217::set_datasize, 8) &&
               command_or_fail_open(rfc2217::set_parity, rfc2217::parity_none) &&
               command_or_fail_open(rfc2217::set_stopsize, rfc2217::stopsize_one) &&
               command_or_fail_open(rfc2217::set_control, rfc2217::control_hardware_flow) &&
               // A server whose line has no modem lines (ser2net on a pseudo-terminal) never answers this one.
               send_command(rfc2217::set_control, {rfc2217::control_dtr_on}, false) == Pump::done;
    }

    int write(const unsigned char* bytes, int count, com_clock::time_point deadline) override {
        if (!pump_.broken().empty()) return transfer_failed();
        int done = 0;
        while (done < count) {
            if (outgoing_.data_size() >= hold_limit) {
                const Pump sent = pump_.until([&] { return outgoing_.data_size() == 0; }, deadline);
                if (sent == Pump::failed) return transfer_failed();
                if (sent != Pump::done) break;
            }
            outgoing_.add_data(bytes[done++]);
        }
        return done;
    }

    int read(unsigned char* bytes, int count, com_clock::time_point deadline) override {
        const auto wanted = static_cast<size_t>(count);
        const Pump came = pump_.until([&] { return receiver_.data_available() >= wanted; }, deadline);
        if (came == Pump::failed) return transfer_failed();
        return static_cast<int>(receiver_.take_data(bytes, wanted));
    }

    bool drain(com_clock::time_point deadline) override {
        const Pump drained = pump_.push_out_data(deadline);
        if (drained == Pump::done) return true;
        if (drained == Pump::timed_out) {
            const uint64_t unsent = outgoing_.data_size() + pump_.unacknowledged_data();
            record_failure(CauseKind::timed_out,
                           std::to_string(unsent) + " bytes written before the break did not leave in time");
        } else {
            record_failure(kind_of(drained), cause_of(drained));
        }
        return false;
    }

    bool set_break(bool on) override {
        return command(rfc2217::set_control, {on ? rfc2217::control_break_on : rfc2217::control_break_off});
    }

    // Bytes on their way from the server arrive before its reply, which drops them with everything else received
    // before it; without a reply, everything received so far goes.
    int purge_input() override {
        const size_t before = receiver_.data_discarded() + receiver_.data_dropped();
        const bool replied = command(rfc2217::purge_data, {rfc2217::purge_receive});
        receiver_.discard_data();
        if (!replied) return -1;
        return static_cast<int>(std::min<size_t>(receiver_.data_discarded() + receiver_.data_dropped() - before, 1 << 30));
    }

    // Bytes still held are dropped, as a serial port drops what its line did not take. The server's own close
    // is awaited: ser2net turns away a client that comes while it still takes down the one before, and half
    // of the opens right after a close failed so without this wait. A server that has not closed by the deadline
    // leaves the line closed all the same, with the cause saying so.
    bool close() override {
        switch (pump_.close(com_clock::now() + close_wait_)) {
            case Rfc2217Pump::Closed::by_server: return true;
            case Rfc2217Pump::Closed::at_deadline:
                record_failure(CauseKind::timed_out, "the server had not closed its side " + within(close_wait_));
                return true;
            case Rfc2217Pump::Closed::failed: break;
        }
        record_failure(CauseKind::other, pump_.broken());
        return false;
    }

    // The open failed as the server turned it away: another client holds its port, or was just closing.
    bool turned_away() const { return turned_away_; }

  private:
    using Pump = Rfc2217Pump::End;

    // Sends a command once the data before it are out and, when await_reply, waits for the server's reply.
    // ser2net acts on a command as soon as it reads it, even before data that came in the same packet.
    Pump send_command(uint8_t code, const uint8_t* value, size_t size, bool await_reply) {
        const auto deadline = com_clock::now() + line_timeout;
        const Pump flushed = pump_.push_out_data(deadline);
        if (flushed != Pump::done) return flushed;
        std::string bytes;
        append_com_port_command(bytes, code, value, size);
        outgoing_.add_control(bytes);
        // Sent at once where the socket takes it, so that a break is lifted even when the run is interrupted.
        pump_.send_some();
        if (!await_reply) return pump_.until([&] { return outgoing_.empty(); }, deadline);
        const unsigned before = receiver_.replies(code);
        return pump_.until([&] { return receiver_.replies(code) > before; }, deadline);
    }
    Pump send_command(uint8_t code, std::initializer_list<uint8_t> value, bool await_reply) {
        return send_command(code, value.begin(), value.size(), await_reply);
    }

    bool command(uint8_t code, std::initializer_list<uint8_t> value) {
        const Pump replied = send_command(code, value, true);
        if (replied != Pump::done) record_failure(kind_of(replied), reply_failure(code, replied));
        return replied == Pump::done;
    }

    // A setting of the line, asked as value and meaning asked, which the server's reply must confirm: RFC 2217
    // has it reply with the value now in force, and a line at another speed or format would give wrong
    // results or time-outs with no hint.
    bool command_or_fail_open(uint8_t code, const uint8_t* value, size_t size, uint32_t asked) {
        const Pump replied = send_command(code, value, size, true);
        if (replied != Pump::done) return fail_open(kind_of(replied), reply_failure(code, replied));
        const uint32_t set = receiver_.last_reply_value(code);
        if (set == asked) return true;
        const std::string refused = std::string(command_name(code)) + ": asked for " + setting_text(code, asked) +
                                    ", the server set " + setting_text(code, set);
        return fail_open(CauseKind::other, refused);
    }
    bool command_or_fail_open(uint8_t code, uint8_t value) { return command_or_fail_open(code, &value, 1, value); }

    std::string reply_failure(uint8_t code, Pump how) const {
        if (how == Pump::timed_out) return std::string("no reply to ") + command_name(code) + " " + within(line_timeout);
        return cause_of(how);
    }

    std::string cause_of(Pump how) const { return how == Pump::interrupted ? "interrupted" : pump_.broken(); }
    CauseKind kind_of(Pump how) const {
        switch (how) {
            case Pump::interrupted: return CauseKind::interrupted;
            case Pump::timed_out: return CauseKind::timed_out;
            default: return pump_.broken_kind();
        }
    }

    // An open that fails says what the server sent meanwhile, if it was text: ser2net explains itself so
    // before it closes ("Port already in use").
    bool fail_open(CauseKind kind, const std::string& reason) {
        uint8_t sent[80];
        const size_t n = receiver_.take_data(sent, sizeof sent);
        std::string said;
        for (size_t i = 0; i < n; ++i) said += sent[i] >= 0x20 && sent[i] < 0x7F ? static_cast<char>(sent[i]) : ' ';
        said.erase(0, said.find_first_not_of(' '));
        said.erase(said.find_last_not_of(' ') + 1);
        turned_away_ = kind == CauseKind::server_closed && said.find(in_use_words) != std::string::npos;
        record_failure(kind, said.empty() ? reason : reason + ", saying \"" + said + "\"");
        return false;
    }

    int transfer_failed() {
        record_failure(pump_.broken_kind(), pump_.broken());
        return -1;
    }

    Rfc2217Pump pump_;
    Rfc2217Receiver& receiver_ = pump_.receiver();
    Rfc2217Outgoing& outgoing_ = pump_.outgoing();
    std::string where_;
    milliseconds close_wait_;
    bool turned_away_ = false;
};

}  // namespace

std::unique_ptr<serial_line> rfc2217_open(const char* address, int baud, Cause* cause, milliseconds close_wait) {
    Rfc2217Address parsed;
    if (!parse_rfc2217_address(address, &parsed)) {
        *cause = Cause::at(CauseKind::other, address, "not an address of the form rfc2217://HOST:PORT");
        return nullptr;
    }
    // ser2net turns a client away ("Port already in use") while it still takes down the connection before, for
    // some 0.35 s after a client killed with SIGKILL: a run right after one is given that long, and more.
    const auto turned_away_until = com_clock::now() + in_use_patience;
    bool said_in_use = false;
    for (;;) {
        std::string reason;
        const int fd = connect_within(parsed.host, parsed.port, line_timeout, &reason);
        if (fd < 0) {
            *cause = Cause::at(interruption_requested() ? CauseKind::interrupted : CauseKind::other, address, reason);
            return nullptr;
        }
        auto port = std::make_unique<NetworkPort>(fd, address, close_wait);
        if (port->set_up(baud)) return port;
        *cause = port->failure();
        // A close without words may be the same refusal, its words lost to a reset: tried again as well.
        if (cause->kind != CauseKind::server_closed) return nullptr;
        said_in_use = said_in_use || port->turned_away();
        port.reset();
        if (com_clock::now() >= turned_away_until) {
            if (!said_in_use) return nullptr;
            *cause = Cause(CauseKind::server_busy,
                           std::string(address) + ": the server closed the connection, saying \"" + in_use_words +
                               "\", again and again for " + std::to_string(in_use_patience.count()) +
                               " ms: another client holds that port",
                           address);
            return nullptr;
        }
        if (!interruptible_pause(in_use_retry_step)) {
            *cause = Cause::at(CauseKind::interrupted, address, "interrupted");
            return nullptr;
        }
    }
}

// The network line's primitives: data held and sent in packets, commands awaited, all bounded in time.
#include "com_port_rfc2217.h"

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "com_port.h"
#include "posix_wait.h"
#include "rfc2217_connect.h"
#include "rfc2217_encoder.h"
#include "rfc2217_outgoing.h"
#include "rfc2217_receiver.h"

namespace {

using std::chrono::milliseconds;

constexpr milliseconds line_timeout{com_timeout_ms};
constexpr milliseconds agreement_timeout{3000};
// Data bytes held before they go out together; a command or a read sends them at once. Sending each byte
// in a packet of its own would make the network line slower than the serial one.
constexpr size_t hold_limit = 1024;
// Answers a server asks for without reading them; beyond this it is not a server of serial lines.
constexpr size_t outgoing_limit = 64 * 1024;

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

std::string within(milliseconds timeout) { return "within " + std::to_string(timeout.count()) + " ms"; }

// A reset is a server closing while our bytes were still on their way to it: ser2net turning a client away.
std::string connection_failure(const char* doing) {
    if (errno == ECONNRESET || errno == EPIPE) return "the server closed the connection";
    return std::string(doing) + ": " + strerror(errno);
}

class NetworkPort final : public com_port {
  public:
    NetworkPort(int fd, std::string where) : fd_(fd), where_(std::move(where)) {}
    ~NetworkPort() override {
        if (fd_ >= 0) ::close(fd_);
    }

    const std::string& where() const override { return where_; }

    // Telnet options first, then the line settings, each awaited.
    bool set_up(int baud) {
        receiver_.request_options();
        outgoing_.add_control(receiver_.take_outgoing());
        const Pump agreed = pump_until([&] { return receiver_.options_agreed() || receiver_.option_refused(); },
                                       com_clock::now() + agreement_timeout);
        if (agreed == Pump::timed_out) return fail_open("no agreement on COM-PORT-OPTION " + within(agreement_timeout));
        if (agreed != Pump::done) return fail_open(cause_of(agreed));
        if (receiver_.option_refused() != nullptr) {
            return fail_open(std::string("the server refuses ") + receiver_.option_refused());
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
        if (!broken_.empty()) return transfer_failed();
        int done = 0;
        while (done < count) {
            if (outgoing_.data_size() >= hold_limit) {
                const Pump sent = pump_until([&] { return outgoing_.data_size() == 0; }, deadline);
                if (sent == Pump::failed) return transfer_failed();
                if (sent != Pump::done) break;
            }
            outgoing_.add_data(bytes[done++]);
        }
        return done;
    }

    int read(unsigned char* bytes, int count, com_clock::time_point deadline) override {
        const auto wanted = static_cast<size_t>(count);
        const Pump came = pump_until([&] { return receiver_.data_available() >= wanted; }, deadline);
        if (came == Pump::failed) return transfer_failed();
        return static_cast<int>(receiver_.take_data(bytes, wanted));
    }

    bool drain(com_clock::time_point deadline) override {
        const Pump drained = push_out_data(deadline);
        if (drained == Pump::done) return true;
        if (drained == Pump::timed_out) {
            record(std::to_string(outgoing_.data_size() + unacknowledged_data()) +
                   " bytes written before the break did not leave in time");
        } else {
            record(cause_of(drained));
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
    // of the opens right after a close failed so without this wait.
    bool close() override {
        shutdown(fd_, SHUT_WR);
        const auto deadline = com_clock::now() + line_timeout;
        while (wait_for_descriptor(fd_, POLLIN, deadline) == WaitEnd::ready) {
            char ignored[4096];
            const ssize_t n = recv(fd_, ignored, sizeof ignored, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
        }
        const bool closed = ::close(fd_) == 0;
        fd_ = -1;
        return closed;
    }

  private:
    enum class Pump { done, timed_out, interrupted, failed };

    // Moves bytes both ways until done() holds, the deadline passes, the run is interrupted or the
    // connection fails; bytes from the server are taken all along.
    template <class Condition>
    Pump pump_until(Condition done, com_clock::time_point deadline) {
        for (;;) {
            if (done()) return Pump::done;
            if (!broken_.empty()) return Pump::failed;
            size_t sendable = 0;
            outgoing_.next(receiver_.suspended(), &sendable);
            switch (wait_for_descriptor(fd_, sendable > 0 ? POLLIN | POLLOUT : POLLIN, deadline)) {
                case WaitEnd::ready: break;
                case WaitEnd::timed_out: return Pump::timed_out;
                case WaitEnd::interrupted: return Pump::interrupted;
                case WaitEnd::failed: broken_ = std::string("cannot wait for the server: ") + strerror(errno); break;
            }
            if (broken_.empty()) receive_some();
            if (broken_.empty()) send_some();
        }
    }

    void receive_some() {
        uint8_t chunk[4096];
        const ssize_t n = recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n < 0) {
            if (errno != EAGAIN && errno != EINTR) broken_ = connection_failure("cannot receive");
            return;
        }
        if (n == 0) {
            broken_ = "the server closed the connection";
            return;
        }
        receiver_.receive(chunk, static_cast<size_t>(n));
        outgoing_.add_control(receiver_.take_outgoing());
        if (!receiver_.failure().empty()) {
            broken_ = receiver_.failure();
        } else if (receiver_.option_refused() != nullptr) {
            broken_ = std::string("the server refuses ") + receiver_.option_refused();
        } else if (outgoing_.size() > outgoing_limit) {
            broken_ = "the server does not read the answers it asks for";
        }
    }

    void send_some() {
        for (;;) {
            size_t count = 0;
            const char* bytes = outgoing_.next(receiver_.suspended(), &count);
            if (count == 0) return;
            const ssize_t n = send(fd_, bytes, count, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR) continue;
                if (errno != EAGAIN) broken_ = connection_failure("cannot send");
                return;
            }
            const bool data = outgoing_.front_is_data();
            outgoing_.sent(static_cast<size_t>(n));
            sent_ += static_cast<uint64_t>(n);
            if (data) data_sent_ = sent_;
            if (static_cast<size_t>(n) < count) return;
        }
    }

    // The data written so far sent, and taken in by the server's machine. Commands and answers need not be:
    // a server sends no acknowledgement of its own for a command it does not reply to, and the kernel's
    // delayed one would hold up the break by some 40 ms.
    Pump push_out_data(com_clock::time_point deadline) {
        const Pump sent = pump_until([&] { return outgoing_.data_size() == 0; }, deadline);
        if (sent != Pump::done) return sent;
        while (unacknowledged_data() > 0) {
            if (com_clock::now() >= deadline) return Pump::timed_out;
            // Acknowledgements wake no poll, so the queue is looked at again after a short step.
            const Pump step = pump_until([] { return false; }, std::min(deadline, com_clock::now() + milliseconds(1)));
            if (step != Pump::timed_out) return step;
        }
        return Pump::done;
    }

    // Data bytes handed to the kernel that the server's machine has not acknowledged yet.
    uint64_t unacknowledged_data() const {
        int queued = 0;
        if (ioctl(fd_, SIOCOUTQ, &queued) != 0 || queued < 0) return 0;
        const uint64_t acknowledged = sent_ - static_cast<uint64_t>(queued);
        return data_sent_ > acknowledged ? data_sent_ - acknowledged : 0;
    }

    // Sends a command once the data before it are out and, when await_reply, waits for the server's reply.
    // ser2net acts on a command as soon as it reads it, even before data that came in the same packet.
    Pump send_command(uint8_t code, const uint8_t* value, size_t size, bool await_reply) {
        const auto deadline = com_clock::now() + line_timeout;
        const Pump flushed = push_out_data(deadline);
        if (flushed != Pump::done) return flushed;
        std::string bytes;
        append_com_port_command(bytes, code, value, size);
        outgoing_.add_control(bytes);
        // Sent at once where the socket takes it, so that a break is lifted even when the run is interrupted.
        send_some();
        if (!await_reply) return pump_until([&] { return outgoing_.empty(); }, deadline);
        const unsigned before = receiver_.replies(code);
        return pump_until([&] { return receiver_.replies(code) > before; }, deadline);
    }
    Pump send_command(uint8_t code, std::initializer_list<uint8_t> value, bool await_reply) {
        return send_command(code, value.begin(), value.size(), await_reply);
    }

    bool command(uint8_t code, std::initializer_list<uint8_t> value) {
        const Pump replied = send_command(code, value, true);
        if (replied != Pump::done) record(reply_failure(code, replied));
        return replied == Pump::done;
    }

    // A setting of the line, asked as value and meaning asked, which the server's reply must confirm: RFC 2217
    // has it reply with the value now in force, and a line at another speed or format would give wrong
    // results or time-outs with no hint.
    bool command_or_fail_open(uint8_t code, const uint8_t* value, size_t size, uint32_t asked) {
        const Pump replied = send_command(code, value, size, true);
        if (replied != Pump::done) return fail_open(reply_failure(code, replied));
        const uint32_t set = receiver_.last_reply_value(code);
        if (set == asked) return true;
        return fail_open(std::string(command_name(code)) + ": asked for " + setting_text(code, asked) +
                         ", the server set " + setting_text(code, set));
    }
    bool command_or_fail_open(uint8_t code, uint8_t value) { return command_or_fail_open(code, &value, 1, value); }

    std::string reply_failure(uint8_t code, Pump how) const {
        if (how == Pump::timed_out) return std::string("no reply to ") + command_name(code) + " " + within(line_timeout);
        return cause_of(how);
    }

    std::string cause_of(Pump how) const { return how == Pump::interrupted ? "interrupted" : broken_; }

    // An open that fails says what the server sent meanwhile, if it was text: ser2net explains itself so
    // before it closes ("Port already in use").
    bool fail_open(const std::string& reason) {
        uint8_t sent[80];
        const size_t n = receiver_.take_data(sent, sizeof sent);
        std::string said;
        for (size_t i = 0; i < n; ++i) said += sent[i] >= 0x20 && sent[i] < 0x7F ? static_cast<char>(sent[i]) : ' ';
        said.erase(0, said.find_first_not_of(' '));
        said.erase(said.find_last_not_of(' ') + 1);
        record(said.empty() ? reason : reason + ", saying \"" + said + "\"");
        return false;
    }

    int transfer_failed() {
        record(broken_);
        return -1;
    }

    void record(const std::string& reason) const { com_record_failure(where_ + ": " + reason); }

    int fd_;
    std::string where_;
    Rfc2217Receiver receiver_;
    Rfc2217Outgoing outgoing_;
    // Bytes handed to the kernel so far, and how many of them there were up to the last data byte.
    uint64_t sent_ = 0;
    uint64_t data_sent_ = 0;
    // Why the connection can no longer be used (empty while it can).
    std::string broken_;
};

}  // namespace

std::unique_ptr<com_port> rfc2217_open(const char* address, int baud) {
    Rfc2217Address parsed;
    if (!parse_rfc2217_address(address, &parsed)) {
        com_record_failure(std::string(address) + ": not an address of the form rfc2217://HOST:PORT");
        return nullptr;
    }
    std::string cause;
    const int fd = connect_within(parsed.host, parsed.port, line_timeout, &cause);
    if (fd < 0) {
        com_record_failure(std::string(address) + ": " + cause);
        return nullptr;
    }
    auto port = std::make_unique<NetworkPort>(fd, address);
    if (!port->set_up(baud)) return nullptr;
    return port;
}

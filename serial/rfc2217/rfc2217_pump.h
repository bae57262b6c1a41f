// The network line's socket: bytes moved both ways through the Telnet codec, and the data followed until the
// server's machine has acknowledged them.
#ifndef SERIAL_RFC2217_RFC2217_PUMP_H_
#define SERIAL_RFC2217_RFC2217_PUMP_H_

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/cause.h"
#include "platform/posix_wait.h"
#include "serial/rfc2217/rfc2217_outgoing.h"
#include "serial/rfc2217/rfc2217_receiver.h"

class Rfc2217Pump {
  public:
    using clock = std::chrono::steady_clock;
    enum class End { done, timed_out, interrupted, failed };

    explicit Rfc2217Pump(int fd) : fd_(fd) {}
    ~Rfc2217Pump();
    Rfc2217Pump(const Rfc2217Pump&) = delete;
    Rfc2217Pump& operator=(const Rfc2217Pump&) = delete;

    // What the server sent, decoded, and what goes to it.
    Rfc2217Receiver& receiver() { return receiver_; }
    Rfc2217Outgoing& outgoing() { return outgoing_; }
    // Why the connection can no longer be used (empty while it can).
    const std::string& broken() const { return broken_; }
    // Its kind: server_closed when the server closed the connection, other otherwise.
    CauseKind broken_kind() const { return broken_kind_; }

    // Moves bytes both ways until done() holds, the deadline passes, the run is interrupted or the
    // connection fails; bytes from the server are taken all along.
    template <class Condition>
    End until(Condition done, clock::time_point deadline) {
        for (;;) {
            if (done()) return End::done;
            if (!broken_.empty()) return End::failed;
            if (!wait(deadline)) return waited_;
            if (broken_.empty()) receive_some();
            if (broken_.empty()) send_some();
        }
    }

    // Bytes received from the server so far.
    uint64_t received() const { return received_; }

    // Sends what the socket takes now, without waiting.
    void send_some();

    // The data written so far sent, and taken in by the server's machine. Commands and answers need not be:
    // a server sends no acknowledgement of its own for a command it does not reply to, and the kernel's
    // delayed one would hold up the break by some 40 ms.
    End push_out_data(clock::time_point deadline);

    // Data bytes handed to the kernel that the server's machine has not acknowledged yet.
    uint64_t unacknowledged_data() const;

    // How a close's wait for the server ended: the server closed its side (or reset the connection), the deadline
    // passed first, or the socket failed (broken() says how).
    enum class Closed { by_server, at_deadline, failed };

    // Ends the sending side and waits, until deadline at the latest, for the server to close its own; then closes
    // the socket.
    Closed close(clock::time_point deadline);

  private:
    // Waits for the socket until it can move bytes; false with waited_ saying why when it cannot.
    bool wait(clock::time_point deadline);
    WaitEnd wait_for_socket(clock::time_point deadline) const;
    // Reads and drops what the server still sends until it closes its side, the deadline passes or the socket fails.
    Closed await_server_close(clock::time_point deadline);
    // The connection can no longer be used: the server closed it, or doing failed with errno.
    void server_closed();
    void connection_failed(const char* doing);
    void receive_some();

    int fd_;
    Rfc2217Receiver receiver_;
    Rfc2217Outgoing outgoing_;
    // Bytes handed to the kernel so far, and how many of them there were up to the last data byte.
    uint64_t sent_ = 0;
    uint64_t data_sent_ = 0;
    uint64_t received_ = 0;
    std::string broken_;
    CauseKind broken_kind_ = CauseKind::other;
    End waited_ = End::done;
};

#endif  // SERIAL_RFC2217_RFC2217_PUMP_H_

// The network line's socket pump: non-blocking sends and receives, and the kernel's count of unacknowledged bytes.
#include "serial/rfc2217/rfc2217_pump.h"

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Answers a server asks for without reading them; beyond this it is not a server of serial lines.
constexpr size_t outgoing_limit = 64 * 1024;

// A reset is a server closing while our bytes were still on their way to it: ser2net turning a client away.
bool closed_while_sending() { return errno == ECONNRESET || errno == EPIPE; }

}  // namespace

// Waits for the socket alone, even once the run is interrupted.
WaitEnd Rfc2217Pump::wait_for_socket(clock::time_point deadline) const {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0) return WaitEnd::timed_out;
        pollfd watched{fd_, POLLIN, 0};
        const int n = poll(&watched, 1, static_cast<int>(left));
        if (n > 0) return WaitEnd::ready;
        if (n == 0) return WaitEnd::timed_out;
        if (errno != EINTR) return WaitEnd::failed;
    }
}

void Rfc2217Pump::server_closed() {
    broken_kind_ = CauseKind::server_closed;
    broken_ = "the server closed the connection";
}

void Rfc2217Pump::connection_failed(const char* doing) {
    if (closed_while_sending()) {
        server_closed();
    } else {
        broken_kind_ = CauseKind::other;
        broken_ = std::string(doing) + ": " + strerror(errno);
    }
}

Rfc2217Pump::~Rfc2217Pump() {
    if (fd_ >= 0) ::close(fd_);
}

bool Rfc2217Pump::wait(clock::time_point deadline) {
    size_t sendable = 0;
    outgoing_.next(receiver_.suspended(), &sendable);
    switch (wait_for_descriptor(fd_, sendable > 0 ? POLLIN | POLLOUT : POLLIN, deadline)) {
        case WaitEnd::ready: return true;
        case WaitEnd::timed_out: waited_ = End::timed_out; return false;
        case WaitEnd::interrupted: waited_ = End::interrupted; return false;
        case WaitEnd::failed: broken_ = std::string("cannot wait for the server: ") + strerror(errno); return true;
    }
    return true;
}

void Rfc2217Pump::receive_some() {
    uint8_t chunk[4096];
    const ssize_t n = recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n < 0) {
        if (errno != EAGAIN && errno != EINTR) connection_failed("cannot receive");
        return;
    }
    if (n == 0) {
        server_closed();
        return;
    }
    received_ += static_cast<uint64_t>(n);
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

void Rfc2217Pump::send_some() {
    for (;;) {
        size_t count = 0;
        const char* bytes = outgoing_.next(receiver_.suspended(), &count);
        if (count == 0) return;
        const ssize_t n = send(fd_, bytes, count, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN) connection_failed("cannot send");
            return;
        }
        const bool data = outgoing_.front_is_data();
        outgoing_.sent(static_cast<size_t>(n));
        sent_ += static_cast<uint64_t>(n);
        if (data) data_sent_ = sent_;
        if (static_cast<size_t>(n) < count) return;
    }
}

Rfc2217Pump::End Rfc2217Pump::push_out_data(clock::time_point deadline) {
    const End sent = until([&] { return outgoing_.data_size() == 0; }, deadline);
    if (sent != End::done) return sent;
    while (unacknowledged_data() > 0) {
        if (clock::now() >= deadline) return End::timed_out;
        // Acknowledgements wake no poll, so the queue is looked at again after a short step.
        const End step = until([] { return false; }, std::min(deadline, clock::now() + std::chrono::milliseconds(1)));
        if (step != End::timed_out) return step;
    }
    return End::done;
}

uint64_t Rfc2217Pump::unacknowledged_data() const {
    int queued = 0;
    if (ioctl(fd_, SIOCOUTQ, &queued) != 0 || queued < 0) return 0;
    const uint64_t acknowledged = sent_ - static_cast<uint64_t>(queued);
    return data_sent_ > acknowledged ? data_sent_ - acknowledged : 0;
}

Rfc2217Pump::Closed Rfc2217Pump::await_server_close(clock::time_point deadline) {
    for (;;) {
        const WaitEnd waited = wait_for_socket(deadline);
        if (waited == WaitEnd::timed_out) return Closed::at_deadline;
        if (waited != WaitEnd::ready) {
            broken_ = std::string("cannot wait for the server's close: ") + strerror(errno);
            return Closed::failed;
        }
        char ignored[4096];
        const ssize_t n = recv(fd_, ignored, sizeof ignored, MSG_DONTWAIT);
        if (n == 0) return Closed::by_server;
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            if (closed_while_sending()) return Closed::by_server;
            connection_failed("cannot receive");
            return Closed::failed;
        }
    }
}

Rfc2217Pump::Closed Rfc2217Pump::close(clock::time_point deadline) {
    shutdown(fd_, SHUT_WR);
    // An interrupted run waits for the server's close as a normal close does, so that a run started at once after
    // it finds the server free: ser2net's close takes milliseconds, longer on a loaded machine. The deadline ends
    // the wait when the server never closes.
    Closed end = await_server_close(deadline);
    if (::close(fd_) != 0) {
        broken_ = std::string("cannot close: ") + strerror(errno);
        end = Closed::failed;
    }
    fd_ = -1;
    return end;
}

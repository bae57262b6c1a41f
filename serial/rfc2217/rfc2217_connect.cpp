// Name resolution and TCP connection, each bounded in time and ended by an interruption.
#include "rfc2217_connect.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "interruption.h"
#include "posix_wait.h"

namespace {

using clock_type = std::chrono::steady_clock;

std::string within(std::chrono::milliseconds timeout) { return "within " + std::to_string(timeout.count()) + " ms"; }

// A lookup in progress; the resolver's thread writes into it until it is done or cancelled.
struct Lookup {
    std::string host;
    std::string service;
    addrinfo hints{};
    gaicb request{};
};

std::string lookup_failure(int error, const std::string& host) {
    if (error == EAI_NONAME) return "unknown host " + host;
    return "cannot resolve " + host + ": " + gai_strerror(error);
}

// Gives up a lookup. One that cannot be cancelled any more is left to the resolver's thread, which still
// writes into it: that one is never freed.
void abandon(Lookup* lookup) {
    const int cancelled = gai_cancel(&lookup->request);
    if (cancelled == EAI_NOTCANCELED) return;
    if (cancelled == EAI_ALLDONE && gai_error(&lookup->request) == 0) freeaddrinfo(lookup->request.ar_result);
    delete lookup;
}

// The addresses of host, or nullptr with *cause set. A numeric address needs no name service.
addrinfo* resolve(const std::string& host, uint16_t port, std::chrono::milliseconds timeout, std::string* cause) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    const std::string service = std::to_string(port);
    addrinfo* found = nullptr;
    const int numeric = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (numeric == 0) return found;
    if (numeric != EAI_NONAME) {
        *cause = lookup_failure(numeric, host);
        return nullptr;
    }

    // A name: asked of the name service in the background, so that the wait has an end.
    auto* lookup = new Lookup{host, service, hints, {}};
    lookup->hints.ai_flags = AI_NUMERICSERV;
    lookup->request.ar_name = lookup->host.c_str();
    lookup->request.ar_service = lookup->service.c_str();
    lookup->request.ar_request = &lookup->hints;
    gaicb* list[] = {&lookup->request};
    const int started = getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr);
    if (started != 0) {
        delete lookup;
        *cause = lookup_failure(started, host);
        return nullptr;
    }
    const auto deadline = clock_type::now() + timeout;
    while (gai_error(&lookup->request) == EAI_INPROGRESS) {
        if (interruption_requested() || clock_type::now() >= deadline) {
            abandon(lookup);
            *cause = interruption_requested() ? "interrupted" : "no answer from the name service " + within(timeout);
            return nullptr;
        }
        // Short slices, so that an interruption delivered to another thread is seen soon.
        const timespec slice{0, 20 * 1000 * 1000};
        gai_suspend(list, 1, &slice);
    }
    const int error = gai_error(&lookup->request);
    found = error == 0 ? lookup->request.ar_result : nullptr;
    delete lookup;
    if (error != 0) *cause = lookup_failure(error, host);
    return found;
}

// One connection attempt: the socket, or -1 with errno set (ETIMEDOUT when the deadline passed, EINTR when
// interrupted).
int try_address(const addrinfo& address, clock_type::time_point deadline) {
    const int fd = socket(address.ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, address.ai_addr, address.ai_addrlen) != 0 && errno != EINPROGRESS) {
        const int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    int error = 0;
    switch (wait_for_descriptor(fd, POLLOUT, deadline)) {
        case WaitEnd::ready: {
            socklen_t length = sizeof error;
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
            break;
        }
        case WaitEnd::timed_out: error = ETIMEDOUT; break;
        case WaitEnd::interrupted: error = EINTR; break;
        case WaitEnd::failed: error = errno; break;
    }
    if (error != 0) {
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace

int connect_within(const std::string& host, uint16_t port, std::chrono::milliseconds timeout, std::string* cause) {
    addrinfo* addresses = resolve(host, port, timeout, cause);
    if (addresses == nullptr) return -1;
    const auto deadline = clock_type::now() + timeout;
    int fd = -1;
    int error = EADDRNOTAVAIL;
    for (const addrinfo* a = addresses; a != nullptr && fd < 0; a = a->ai_next) {
        fd = try_address(*a, deadline);
        if (fd >= 0) break;
        error = errno;
        if (error == ETIMEDOUT || error == EINTR) break;  // the time is up, for the other addresses too
    }
    freeaddrinfo(addresses);
    if (fd < 0) {
        if (error == ETIMEDOUT) {
            *cause = "no answer " + within(timeout);
        } else if (error == EINTR) {
            *cause = "interrupted";
        } else {
            *cause = std::string("cannot connect: ") + strerror(error);
        }
        return -1;
    }
    // The line sends its held bytes in packets of its own making, so the kernel must not wait to fill them.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

// Name resolution and TCP connection, each bounded in time and ended by an interruption.
#include "serial/rfc2217/tcp_connect.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/interruption.h"
#include "platform/posix_wait.h"

namespace {

using clock_type = std::chrono::steady_clock;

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
addrinfo* resolve(const std::string& host, uint16_t port, std::chrono::milliseconds timeout, std::string* cause,
                  bool* numeric_host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    const std::string service = std::to_string(port);
    addrinfo* found = nullptr;
    const int numeric = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    *numeric_host = numeric == 0;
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

// RFC 8305's Connection Attempt Delay: how long an attempt has before the next one starts beside it.
constexpr std::chrono::milliseconds attempt_delay{250};

std::string address_text(const ServerAddress& address) {
    char host[INET6_ADDRSTRLEN] = "?";
    uint16_t port = 0;
    if (address.storage.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address.storage);
        inet_ntop(AF_INET6, &in6.sin6_addr, host, sizeof host);
        port = ntohs(in6.sin6_port);
        return std::string("[") + host + "]:" + std::to_string(port);
    }
    const auto& in4 = reinterpret_cast<const sockaddr_in&>(address.storage);
    inet_ntop(AF_INET, &in4.sin_addr, host, sizeof host);
    port = ntohs(in4.sin_port);
    return std::string(host) + ":" + std::to_string(port);
}

// The order of the attempts: the first address's family, then the other, alternating, each in the name
// service's order.
std::vector<ServerAddress> interleaved(const std::vector<ServerAddress>& addresses) {
    std::vector<ServerAddress> first, other, order;
    for (const ServerAddress& a : addresses) {
        (a.storage.ss_family == addresses.front().storage.ss_family ? first : other).push_back(a);
    }
    for (size_t i = 0; i < first.size() || i < other.size(); ++i) {
        if (i < first.size()) order.push_back(first[i]);
        if (i < other.size()) order.push_back(other[i]);
    }
    return order;
}

// One address's attempt: its socket while it waits, and what it came to.
struct Attempt {
    ServerAddress address;
    int fd = -1;
    bool started = false;
    int error = 0;  // errno of a failed attempt; ETIMEDOUT for one still waiting at the deadline
};

// Starts an attempt; false when it failed at once, with its error noted.
bool start(Attempt& attempt) {
    attempt.started = true;
    attempt.fd = socket(attempt.address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (attempt.fd >= 0 &&
        (connect(attempt.fd, reinterpret_cast<const sockaddr*>(&attempt.address.storage), attempt.address.length) ==
             0 ||
         errno == EINPROGRESS)) {
        return true;
    }
    attempt.error = errno;
    if (attempt.fd >= 0) close(attempt.fd);
    attempt.fd = -1;
    return false;
}

// An attempt whose socket became writable or failed: connected, or closed with its error noted.
bool finished_connected(Attempt& attempt) {
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(attempt.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error == 0) return true;
    attempt.error = error;
    close(attempt.fd);
    attempt.fd = -1;
    return false;
}

std::string attempts_failure(const std::vector<Attempt>& attempts, std::chrono::milliseconds timeout, bool name_each) {
    bool timed_out = false;
    for (const Attempt& a : attempts) timed_out = timed_out || a.error == ETIMEDOUT || !a.started;
    const std::string summary = timed_out ? "no answer " + within(timeout) : "cannot connect";
    if (!name_each && attempts.size() == 1) {
        return timed_out ? summary : summary + ": " + strerror(attempts.front().error);
    }
    std::string text = summary + ": ";
    for (size_t i = 0; i < attempts.size(); ++i) {
        const Attempt& a = attempts[i];
        if (i > 0) text += "; ";
        text += address_text(a.address) + ": ";
        if (!a.started) {
            text += "not tried, the time was up";
        } else if (a.error == ETIMEDOUT) {
            text += "no answer";
        } else {
            text += strerror(a.error);
        }
    }
    return text;
}

}  // namespace

int connect_to_first_answering(const std::vector<ServerAddress>& addresses, std::chrono::milliseconds timeout,
                               bool name_each, std::string* cause) {
    std::vector<Attempt> attempts;
    for (const ServerAddress& a : interleaved(addresses)) attempts.push_back(Attempt{a});
    const auto deadline = clock_type::now() + timeout;
    size_t next = 0;
    auto next_start = clock_type::now();
    int connected = -1;
    while (connected < 0) {
        if (interruption_requested()) break;
        const auto now = clock_type::now();
        if (now >= deadline) break;
        size_t waiting = 0;
        for (const Attempt& a : attempts) waiting += a.fd >= 0 ? 1 : 0;
        if (next < attempts.size() && (waiting == 0 || now >= next_start)) {
            // One that fails at once hands over to the next at once.
            next_start = start(attempts[next++]) ? now + attempt_delay : now;
            continue;
        }
        if (waiting == 0) break;  // every address has failed
        std::vector<pollfd> entries;
        std::vector<Attempt*> polled;
        for (Attempt& a : attempts) {
            if (a.fd < 0) continue;
            entries.push_back({a.fd, POLLOUT, 0});
            polled.push_back(&a);
        }
        entries.push_back({interruption_descriptor(), POLLIN, 0});
        const auto until = next < attempts.size() ? std::min(deadline, next_start) : deadline;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now);
        if (poll(entries.data(), entries.size(), static_cast<int>(std::max<long>(left.count(), 0))) < 0 &&
            errno != EINTR) {
            *cause = std::string("cannot wait for the server: ") + strerror(errno);
            break;
        }
        for (size_t i = 0; i < polled.size() && connected < 0; ++i) {
            if (entries[i].revents == 0) continue;
            if (finished_connected(*polled[i])) {
                connected = polled[i]->fd;
                polled[i]->fd = -1;
            } else {
                next_start = clock_type::now();  // a failed attempt hands over to the next at once
            }
        }
    }
    for (Attempt& a : attempts) {
        if (a.fd < 0) continue;
        close(a.fd);
        a.fd = -1;
        a.error = ETIMEDOUT;
    }
    if (connected >= 0) return connected;
    if (interruption_requested()) {
        *cause = "interrupted";
    } else if (cause->empty()) {
        *cause = attempts_failure(attempts, timeout, name_each);
    }
    return -1;
}

std::string within(std::chrono::milliseconds timeout) { return "within " + std::to_string(timeout.count()) + " ms"; }

int connect_within(const std::string& host, uint16_t port, std::chrono::milliseconds timeout, std::string* cause) {
    bool numeric = false;
    addrinfo* found = resolve(host, port, timeout, cause, &numeric);
    if (found == nullptr) return -1;
    std::vector<ServerAddress> addresses;
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
        ServerAddress address{};
        memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
        address.length = a->ai_addrlen;
        addresses.push_back(address);
    }
    freeaddrinfo(found);
    if (addresses.empty()) {
        *cause = "no address for " + host;
        return -1;
    }
    const int fd = connect_to_first_answering(addresses, timeout, !numeric, cause);
    if (fd < 0) return -1;
    // The line sends its held bytes in packets of its own making, so the kernel must not wait to fill them.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

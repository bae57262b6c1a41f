// Reaching the server of a board on another machine: the name resolved, then each of its addresses tried.
#ifndef SERIAL_RFC2217_TCP_CONNECT_H_
#define SERIAL_RFC2217_TCP_CONNECT_H_

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// Resolves host (waiting at most timeout for the name service) and connects to port on the first of its
// addresses that answers (waiting at most timeout for all of them). Every wait ends as soon as the run is
// interrupted. Returns a connected non-blocking socket without Nagle's delay, or -1 with *cause saying why not.
int connect_within(const std::string& host, uint16_t port, std::chrono::milliseconds timeout, std::string* cause);

// "within 2000 ms": how a cause names the time-out it ran into.
std::string within(std::chrono::milliseconds timeout);

// One address of a server, as the name service gives it.
struct ServerAddress {
    sockaddr_storage storage;
    socklen_t length;
};

// Connects to the first of addresses that answers within timeout, as RFC 8305 races them: the next attempt
// starts when the one before has failed or 250 ms after it started, attempts alternate between IPv6 and
// IPv4, and the first connection made wins. When none is made, *cause says what each address did (only
// the outcome when name_each is false and there is one address).
int connect_to_first_answering(const std::vector<ServerAddress>& addresses, std::chrono::milliseconds timeout,
                               bool name_each, std::string* cause);

#endif  // SERIAL_RFC2217_TCP_CONNECT_H_

// Reaching the server of a board on another machine: the name resolved, then each of its addresses tried.
#ifndef RFC2217_CONNECT_H_
#define RFC2217_CONNECT_H_

#include <chrono>
#include <cstdint>
#include <string>

// Resolves host (waiting at most timeout for the name service) and connects to port on the first of its
// addresses that answers (waiting at most timeout for all of them). Every wait ends as soon as the run is
// interrupted. Returns a connected non-blocking socket without Nagle's delay, or -1 with *cause saying why not.
int connect_within(const std::string& host, uint16_t port, std::chrono::milliseconds timeout, std::string* cause);

#endif  // RFC2217_CONNECT_H_

// The names of boards on another machine: rfc2217://HOST:PORT, HOST a name, an IPv4 address or [an IPv6 one].
#ifndef SERIAL_RFC2217_RFC2217_ADDRESS_H_
#define SERIAL_RFC2217_RFC2217_ADDRESS_H_

#include <cstdint>
#include <string>

struct Rfc2217Address {
    std::string host;  // without the brackets of an IPv6 address
    uint16_t port;
};

// Whether name asks for a board on the network at all: it begins with rfc2217://.
bool is_rfc2217_address(const char* name);

// Splits such a name into host and port; false when either does not fit.
bool parse_rfc2217_address(const std::string& name, Rfc2217Address* address);

#endif  // SERIAL_RFC2217_RFC2217_ADDRESS_H_

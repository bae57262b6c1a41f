// Parsing rfc2217://HOST:PORT.
#include "serial/rfc2217/rfc2217_address.h"

#include <cstring>

namespace {

const char scheme[] = "rfc2217://";

bool all_of(const std::string& text, const char* allowed) {
    return !text.empty() && text.find_first_not_of(allowed) == std::string::npos;
}

const char name_characters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.-_";
// Hex digits, colons, dots of an embedded IPv4 address, and a zone such as %eth0.
const char ipv6_characters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789:.%_-";

bool parse_port(const std::string& text, uint16_t* port) {
    if (!all_of(text, "0123456789") || text.size() > 5) return false;
    const unsigned long value = std::stoul(text);
    if (value == 0 || value > 65535) return false;
    *port = static_cast<uint16_t>(value);
    return true;
}

}  // namespace

bool is_rfc2217_address(const char* name) { return name != nullptr && strncmp(name, scheme, strlen(scheme)) == 0; }

bool parse_rfc2217_address(const std::string& name, Rfc2217Address* address) {
    if (!is_rfc2217_address(name.c_str())) return false;
    const std::string rest = name.substr(strlen(scheme));
    std::string host;
    size_t port_colon;
    if (!rest.empty() && rest[0] == '[') {
        const size_t close = rest.find(']');
        if (close == std::string::npos) return false;
        host = rest.substr(1, close - 1);
        if (!all_of(host, ipv6_characters) || host.find(':') == std::string::npos) return false;
        port_colon = close + 1;
        if (port_colon >= rest.size() || rest[port_colon] != ':') return false;
    } else {
        port_colon = rest.find(':');
        if (port_colon == std::string::npos) return false;
        host = rest.substr(0, port_colon);
        if (!all_of(host, name_characters)) return false;
    }
    uint16_t port;
    if (!parse_port(rest.substr(port_colon + 1), &port)) return false;
    address->host = host;
    address->port = port;
    return true;
}

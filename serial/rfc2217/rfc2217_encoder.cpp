// Telnet framing of the client's data and commands.
#include "serial/rfc2217/rfc2217_encoder.h"

#include "serial/rfc2217/rfc2217_codes.h"

void append_telnet_data(std::string& out, uint8_t byte) {
    if (byte == telnet::iac) out += static_cast<char>(telnet::iac);
    out += static_cast<char>(byte);
}

void append_com_port_command(std::string& out, uint8_t command, const uint8_t* value, size_t size) {
    out += static_cast<char>(telnet::iac);
    out += static_cast<char>(telnet::sb);
    out += static_cast<char>(telnet::com_port_option);
    append_telnet_data(out, command);
    for (size_t i = 0; i < size; ++i) append_telnet_data(out, value[i]);
    out += static_cast<char>(telnet::iac);
    out += static_cast<char>(telnet::se);
}

// What the client puts on the network line: data bytes as Telnet carries them, and COM-PORT-OPTION commands.
#ifndef SERIAL_RFC2217_RFC2217_ENCODER_H_
#define SERIAL_RFC2217_RFC2217_ENCODER_H_

#include <cstddef>
#include <cstdint>
#include <string>

// Appends a data byte to out, doubled when it is IAC (FF).
void append_telnet_data(std::string& out, uint8_t byte);

// Appends IAC SB COM-PORT-OPTION command value IAC SE to out, with every IAC in the value doubled.
void append_com_port_command(std::string& out, uint8_t command, const uint8_t* value, size_t size);

#endif  // SERIAL_RFC2217_RFC2217_ENCODER_H_

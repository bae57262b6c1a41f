// The Telnet commands and options, and the RFC 2217 COM-PORT-OPTION commands, that the network line uses.
#ifndef SERIAL_RFC2217_RFC2217_CODES_H_
#define SERIAL_RFC2217_RFC2217_CODES_H_

#include <cstdint>

namespace telnet {

constexpr uint8_t se = 240;
constexpr uint8_t sb = 250;
constexpr uint8_t will = 251;
constexpr uint8_t wont = 252;
constexpr uint8_t do_ = 253;
constexpr uint8_t dont = 254;
constexpr uint8_t iac = 255;

constexpr uint8_t binary = 0;
constexpr uint8_t suppress_go_ahead = 3;
constexpr uint8_t com_port_option = 44;

}  // namespace telnet

namespace rfc2217 {

// What the client sends; the server answers each with the same code plus server_offset.
constexpr uint8_t set_baudrate = 1;
constexpr uint8_t set_datasize = 2;
constexpr uint8_t set_parity = 3;
constexpr uint8_t set_stopsize = 4;
constexpr uint8_t set_control = 5;
constexpr uint8_t purge_data = 12;
constexpr uint8_t last_command = purge_data;
constexpr uint8_t server_offset = 100;

// What the server sends of its own accord.
constexpr uint8_t notify_linestate = 106;
constexpr uint8_t notify_modemstate = 107;
constexpr uint8_t flowcontrol_suspend = 108;
constexpr uint8_t flowcontrol_resume = 109;

// Values.
constexpr uint8_t parity_none = 1;
constexpr uint8_t stopsize_one = 1;
constexpr uint8_t control_hardware_flow = 3;
constexpr uint8_t control_break_on = 5;
constexpr uint8_t control_break_off = 6;
constexpr uint8_t control_dtr_on = 8;
constexpr uint8_t purge_receive = 1;

}  // namespace rfc2217

#endif  // SERIAL_RFC2217_RFC2217_CODES_H_

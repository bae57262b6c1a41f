// A board on another machine: its serial line reached over TCP through Telnet with RFC 2217, as ser2net serves it.
#ifndef SERIAL_RFC2217_COM_PORT_RFC2217_H_
#define SERIAL_RFC2217_COM_PORT_RFC2217_H_

#include <chrono>
#include <memory>
#include <string>

#include "serial/com_timeout.h"
#include "serial/rfc2217/rfc2217_address.h"
#include "serial/serial_line.h"

// Connects to the server at address (rfc2217://HOST:PORT) and sets the line behind it to baud, 8 data bits,
// no parity, one stop bit, RTS/CTS handshake and DTR on. Returns null, with the cause in *cause, on failure. The
// line's close waits up to close_wait for the server to close its side; one that waited it out records a cause of
// kind timed_out.
std::unique_ptr<serial_line> rfc2217_open(
    const char* address, int baud, Cause* cause,
    std::chrono::milliseconds close_wait = std::chrono::milliseconds(com_timeout_ms));

#endif  // SERIAL_RFC2217_COM_PORT_RFC2217_H_

// A serial device on POSIX systems: the line that a device path names.
#ifndef SERIAL_COM_PORT_DEVICE_H_
#define SERIAL_COM_PORT_DEVICE_H_

#include <memory>
#include <string>

#include "serial/serial_line.h"

// Opens the terminal device at path for this program alone and sets it to baud, 8 data bits, no parity, one stop
// bit, RTS/CTS handshake and DTR on. Refuses a terminal that someone uses. Returns null, with the cause in *cause,
// on failure.
std::unique_ptr<serial_line> open_device_port(const char* path, int baud, Cause* cause);

#endif  // SERIAL_COM_PORT_DEVICE_H_

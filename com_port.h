// Serial port access: open and configure a port, move bytes, send a line break, purge received bytes.
#ifndef COM_PORT_H_
#define COM_PORT_H_

// Handle of an open port as the operating system gives it; callers pass it on and never look into it.
struct com_port;
using com_handle = com_port*;

// The system's invalid handle value. com_open never returns it: it returns a null handle on failure.
extern const com_handle com_invalid_handle;

// Longest wait of one com_read or com_write, in milliseconds; a line that stalls longer has failed.
constexpr int com_timeout_ms = 2000;

// Opens the port ("COM1", ...) at baud with 8 data bits, no parity, one stop bit, CTS/RTS handshake
// and DTR on. Returns a null handle on failure, leaving nothing open; prints nothing.
com_handle com_open(const char* port_name, int baud);

// Write or read count bytes, waiting at most com_timeout_ms in all. Return how many bytes went or
// came (0 when the system reports a failure), or -1 for com_invalid_handle without calling the system.
int com_write(com_handle handle, const void* buffer, int count);
int com_read(com_handle handle, void* buffer, int count);

// Returns true when the port was closed.
bool com_close(com_handle handle);

// 100 ms of quiet line, a 100 ms break, 100 ms of quiet. Returns false, sending no break, when the
// bytes already written could not leave within com_timeout_ms.
bool com_send_break(com_handle handle);

// Throws away every received byte not yet read. Returns true on success.
bool com_clear_receive_buffer(com_handle handle);

#endif  // COM_PORT_H_

// Serial port access: open and configure a port, move bytes, send a line break, purge received bytes.
#ifndef SERIAL_COM_PORT_H_
#define SERIAL_COM_PORT_H_

#include <string>

#include "platform/cause.h"
#include "serial/com_timeout.h"

// An open port, whatever reaches it; callers pass the handle on and never look into it.
struct serial_line;
using com_handle = serial_line*;

// Opens the port ("COM1", ...) at baud with 8 data bits, no parity, one stop bit, CTS/RTS handshake
// and DTR on. Returns a null handle on failure, leaving nothing open, with the cause in *cause (naming the
// port's device and the system's reason, as in "/dev/ttyS0: cannot open: Permission denied", with its kind);
// prints nothing.
com_handle com_open(const char* port_name, int baud, Cause* cause);

// Write or read count bytes, waiting at most com_timeout_ms in all. Return how many bytes went or
// came (0 when the system reports a failure), or -1 for a null handle without calling the system.
int com_write(com_handle handle, const void* buffer, int count);
int com_read(com_handle handle, void* buffer, int count);

// Returns true when the port was closed.
bool com_close(com_handle handle);

// 100 ms of quiet line, a 100 ms break, 100 ms of quiet. Returns false, sending no break, when the
// bytes already written could not leave within com_timeout_ms.
bool com_send_break(com_handle handle);

// com_send_break's timing, with every byte received so far thrown away just before the break is lifted. While
// the break holds the board's input low a sound board sends nothing, so after the break that asks for the result
// only what comes next can be its answer, and after the opening break nothing from before the exchange is left;
// *discarded says how many bytes were thrown away (those of a board that answered early among them). Returns
// false as com_send_break does, or when the purge failed.
bool com_send_break_discarding_input(com_handle handle, int* discarded);

// Whether the line still has the settings com_open gave it: another program (stty, a terminal program, a library
// that opens the port) may change them while the port is open, and bytes then change on their way or go. False,
// with the cause of kind settings_changed as com_failure's, when they were changed.
bool com_settings_kept(com_handle handle);

// The device or address the port names, as its causes do.
std::string com_where(com_handle handle);

// How many received bytes wait to be read, left in place; -1 where the line cannot tell.
int com_pending_input(com_handle handle);

// The other programs that have the port's device open ("1234 cat, 1240 python3"); empty when none does or the
// line cannot tell (a network line).
std::string com_other_users(com_handle handle);

// Reads up to count bytes for at most wait_ms, to see what a line still brings after a read gave up; records no
// cause. Returns how many came.
int com_read_more(com_handle handle, void* buffer, int count, int wait_ms);

// Throws away every received byte not yet read. Returns true on success.
bool com_clear_receive_buffer(com_handle handle);

// Why the last call on handle that failed (or fell short) did so, naming the port's device and the reason,
// as in "/dev/ttyS0: received 0 of 4 bytes in 2001 ms" (of kind no_answer). Empty before any failure.
Cause com_failure(com_handle handle);

#endif  // SERIAL_COM_PORT_H_

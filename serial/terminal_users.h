// Whether a terminal device is someone's terminal rather than a free serial line (POSIX systems).
#ifndef SERIAL_TERMINAL_USERS_H_
#define SERIAL_TERMINAL_USERS_H_

#include <string>

// Why the terminal open on fd must not be used as the board's line, by the test bench or by the virtual board:
// it is this program's controlling terminal, another process's controlling terminal, the system console or a
// virtual console. Empty when it is none of these. Where /proc is missing, another process's cannot be seen.
std::string terminal_in_use(int fd);

// The other processes that have the device open on fd open too, as "PID NAME" joined by ", "; empty when none
// does or /proc is missing.
std::string other_openers(int fd);

#endif  // SERIAL_TERMINAL_USERS_H_

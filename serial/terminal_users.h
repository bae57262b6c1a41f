// Whether a terminal device is someone's terminal rather than a free serial line (POSIX systems).
#ifndef TERMINAL_USERS_H_
#define TERMINAL_USERS_H_

#include <string>

// Why the terminal open on fd must not be used as the board's line: it is this program's controlling
// terminal, another process's controlling terminal, or the system console. Empty when it is none of these.
// Where /proc is missing, only the first can be seen.
std::string terminal_in_use(int fd);

#endif  // TERMINAL_USERS_H_

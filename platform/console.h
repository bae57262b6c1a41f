// The program's standard streams as this system has them: kept valid, and whether standard error is a terminal.
#ifndef CONSOLE_H_
#define CONSOLE_H_

// Puts a stream that is open for nothing in place of each closed standard stream, before anything else
// opens a file: a closed standard output stays closed to writes (so the program sees them fail) instead of
// becoming the data file or the serial port.
void console_guard_standard_streams();

// Whether standard error is a terminal that a person watches, where an updating progress line belongs.
bool console_stderr_is_terminal();

#endif  // CONSOLE_H_

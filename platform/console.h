// The program's standard streams as this system has them: kept valid, whether standard error is a terminal, its width.
#ifndef PLATFORM_CONSOLE_H_
#define PLATFORM_CONSOLE_H_

// Puts a stream that is open for nothing in place of each closed standard stream, before anything else
// opens a file: a closed standard output stays closed to writes (so the program sees them fail) instead of
// becoming the data file or the serial port.
void console_guard_standard_streams();

// Whether standard error is a terminal that a person watches, where an updating progress line belongs.
bool console_stderr_is_terminal();

// How many columns that terminal has just now (it may change while the program runs); 0 when it is not a
// terminal or does not say.
int console_stderr_columns();

#endif  // PLATFORM_CONSOLE_H_

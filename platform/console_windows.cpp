// Standard streams on Windows, where the runtime sets up all three for a console program.
#include <io.h>

#include <cstdio>

#include "console.h"

void console_guard_standard_streams() {}

bool console_stderr_is_terminal() { return _isatty(_fileno(stderr)) != 0; }

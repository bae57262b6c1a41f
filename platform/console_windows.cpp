// Standard streams on Windows, where the runtime sets up all three for a console program.
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/console.h"

void console_guard_standard_streams() {}

bool console_stderr_is_terminal() { return _isatty(_fileno(stderr)) != 0; }

int console_stderr_columns() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

// The program run with its standard error on a pseudo-terminal and its standard output into a pipe.
#include "program/terminal_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "support/pty.h"

namespace {

// Where no thread's stack fits: the default stack of a new thread is as large as the stack limit (2 GB here), more
// than the whole address space the process may have (1 GB), which is plenty for the program itself.
void forbid_threads() {
    const rlimit stack{2048ul << 20, 2048ul << 20};
    const rlimit address_space{1024ul << 20, 1024ul << 20};
    if (setrlimit(RLIMIT_STACK, &stack) != 0 || setrlimit(RLIMIT_AS, &address_space) != 0) _exit(126);
}

}  // namespace

TerminalRun run_with_stderr_on_a_terminal(const std::string& dir, const std::string& port,
                                          const TerminalSetting& setting) {
    PtyPair terminal;
    const int screen = open(terminal.slave_path().c_str(), O_RDWR | O_NOCTTY);
    termios raw;
    if (screen < 0 || tcgetattr(screen, &raw) != 0) throw std::runtime_error("no terminal");
    cfmakeraw(&raw);  // so that the screen shows the bytes as written, without line-end translation
    tcsetattr(screen, TCSANOW, &raw);
    const winsize size{24, static_cast<unsigned short>(setting.columns), 0, 0};
    if (ioctl(screen, TIOCSWINSZ, &size) != 0) throw std::runtime_error("no window size");
    int output[2];
    if (pipe(output) != 0) throw std::runtime_error("no pipe");
    const char* argument = setting.argument;
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.c_str()) != 0 || dup2(output[1], 1) < 0 || dup2(screen, 2) < 0) _exit(127);
        if (setting.without_threads) forbid_threads();
        setenv("SIM_CRC32_PORT", port.c_str(), 1);
        execl(SIM_CRC32_BINARY, SIM_CRC32_BINARY, argument, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    close(screen);
    TerminalRun run{"", "", -1};
    // Until the program has closed both: the pipe reads end of file, the terminal's master an error.
    bool output_open = true;
    bool screen_open = true;
    while (output_open || screen_open) {
        pollfd entries[2] = {{output_open ? output[0] : -1, POLLIN, 0}, {screen_open ? terminal.master() : -1, POLLIN, 0}};
        if (poll(entries, 2, 10000) <= 0) break;
        char chunk[4096];
        if (entries[1].revents != 0) {
            const ssize_t n = read(terminal.master(), chunk, sizeof chunk);
            if (n > 0) run.screen.append(chunk, static_cast<size_t>(n));
            if (n <= 0) screen_open = false;
        }
        if (entries[0].revents != 0) {
            const ssize_t n = read(output[0], chunk, sizeof chunk);
            if (n > 0) run.output.append(chunk, static_cast<size_t>(n));
            if (n <= 0) output_open = false;
        }
    }
    close(output[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

TerminalRun run_with_stderr_on_a_terminal(const std::string& dir, const std::string& port, const char* argument) {
    TerminalSetting setting;
    setting.argument = argument;
    return run_with_stderr_on_a_terminal(dir, port, setting);
}

std::vector<std::string> drawings(const std::string& screen) {
    std::vector<std::string> pieces{""};
    for (const char c : screen) {
        if (c == '\r') {
            pieces.emplace_back();
        } else {
            pieces.back() += c;
        }
    }
    return pieces;
}


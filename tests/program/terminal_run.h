// The program run with its standard error on a pseudo-terminal, as in a person's shell, and its standard output
// into a pipe: what the terminal showed, for the tests of the progress line.
#ifndef TESTS_PROGRAM_TERMINAL_RUN_H_
#define TESTS_PROGRAM_TERMINAL_RUN_H_

#include <string>
#include <vector>

struct TerminalRun {
    std::string output;  // standard output, a pipe
    std::string screen;  // what the terminal on standard error showed
    int status;
};

// How the terminal and the process are set up.
struct TerminalSetting {
    const char* argument = nullptr;  // one argument for the program, if any
    int columns = 0;                 // the terminal's width; a new pseudo-terminal says 0, unknown
    bool without_threads = false;    // the process cannot start a thread
};

// Runs the program in dir with SIM_CRC32_PORT set to port, set up as setting says.
TerminalRun run_with_stderr_on_a_terminal(const std::string& dir, const std::string& port,
                                          const TerminalSetting& setting);
// The same with one argument at most, on a terminal of unknown width.
TerminalRun run_with_stderr_on_a_terminal(const std::string& dir, const std::string& port,
                                          const char* argument = nullptr);

// The screen, cut at every return to the start of the line.
std::vector<std::string> drawings(const std::string& screen);

#endif  // TESTS_PROGRAM_TERMINAL_RUN_H_

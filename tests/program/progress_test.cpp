// The progress line of the FPGA stage: shown on a terminal that a person watches, cleared before the next line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "support/board_process.h"
#include "support/board_scratch.h"
#include "support/expected_output.h"
#include "support/pty.h"
#include "support/scratch.h"
#include "support/test_data.h"

namespace {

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

// Where no thread's stack fits: the default stack of a new thread is as large as the stack limit (2 GB here), more
// than the whole address space the process may have (1 GB), which is plenty for the program itself.
void forbid_threads() {
    const rlimit stack{2048ul << 20, 2048ul << 20};
    const rlimit address_space{1024ul << 20, 1024ul << 20};
    if (setrlimit(RLIMIT_STACK, &stack) != 0 || setrlimit(RLIMIT_AS, &address_space) != 0) _exit(126);
}

// Runs the program with its standard error on a pseudo-terminal, as in a person's shell, and its standard output
// into a pipe.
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

TerminalRun run_with_stderr_on_a_terminal(const std::string& dir, const std::string& port,
                                          const char* argument = nullptr) {
    TerminalSetting setting;
    setting.argument = argument;
    return run_with_stderr_on_a_terminal(dir, port, setting);
}

// The screen, cut at every return to the start of the line.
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

// The steps of one computation's progress line, in the order they come.
enum class Step { opening_break, data, closing_break, waiting, finished };

// What follows "FPGA CRC32: " or "FPGA CRC16: ": '#' stands for a count of bytes as "23,552", '%' for a
// figure with one decimal as "11.5".
struct StepPattern {
    Step step;
    const char* pattern;
};

const StepPattern step_patterns[] = {
    {Step::opening_break, "sending the opening break"},
    {Step::data, "# of 51,200 bytes sent, % KB/s, % s left"},
    {Step::data, "# of 51,200 bytes sent"},  // before a rate can be told
    {Step::closing_break, "sending the closing break"},
    {Step::waiting, "waiting for the result: % of 2 s"},
    {Step::finished, "result after the closing break: % s"},
};

// Whether text is pattern, and the first count of bytes in it.
bool matches(const std::string& text, const char* pattern, int* count) {
    size_t at = 0;
    for (const char* p = pattern; *p != '\0'; ++p) {
        const size_t start = at;
        if (*p == '#') {
            while (at < text.size() && (isdigit(static_cast<unsigned char>(text[at])) || text[at] == ',')) ++at;
            if (at == start) return false;
            std::string digits = text.substr(start, at - start);
            digits.erase(std::remove(digits.begin(), digits.end(), ','), digits.end());
            *count = std::stoi(digits);
        } else if (*p == '%') {
            while (at < text.size() && isdigit(static_cast<unsigned char>(text[at]))) ++at;
            if (at == start || at + 2 > text.size() || text[at] != '.' ||
                !isdigit(static_cast<unsigned char>(text[at + 1]))) {
                return false;
            }
            at += 2;
        } else {
            if (at >= text.size() || text[at] != *p) return false;
            ++at;
        }
    }
    return at == text.size();
}

// One drawing of the line, as the screen showed it.
struct Drawn {
    int computation;    // 0 for the CRC-32, 1 for the CRC-16
    Step step;
    int bytes_sent;     // in the data step
    bool with_rate;     // in the data step: rate and time left shown
};

// What one piece of the screen between two returns shows; false for anything but a progress line.
bool parse_drawn(std::string piece, Drawn* drawn) {
    piece.erase(piece.find_last_not_of(' ') + 1);  // the spaces over a longer line before
    for (const int computation : {0, 1}) {
        const std::string name = computation == 0 ? "FPGA CRC32: " : "FPGA CRC16: ";
        if (piece.rfind(name, 0) != 0) continue;
        for (const StepPattern& pattern : step_patterns) {
            int count = 0;
            if (!matches(piece.substr(name.size()), pattern.pattern, &count)) continue;
            *drawn = {computation, pattern.step, count, std::string(pattern.pattern).find("KB/s") != std::string::npos};
            return true;
        }
    }
    return false;
}

// The board runs the gateware at the 104 clocks per bit of a real board's 12 MHz clock: simulating that takes
// a second or two for the data of one computation however fast the machine, and the line holds only a few
// KB, so the program waits on the board while it sends, and the line has to move while it waits.
TEST(Progress, ShowsEveryStepOfEachComputationOnATerminalAndIsClearedBeforeTheVerdict) {
    const std::vector<uint8_t> bytes = random_bytes(51200, 5);
    auto&& [dir, board] = BoardScratch(bytes, {"--clocks-per-bit=104"});
    const TerminalRun run = run_with_stderr_on_a_terminal(dir.path(), dir.file("board"));

    const Pair expected = oracle_pair(bytes);
    EXPECT_EQ(run.output, complete_run(expected, expected, expected)) << "standard output is never touched";
    EXPECT_EQ(run.status, 0);
    // The screen, cut at every return to the start of the line: progress lines, blanks that clear them, and
    // last the verdict, on a line of its own.
    const std::vector<std::string> pieces = drawings(run.screen);
    EXPECT_EQ(pieces.back().rfind("sim_crc32: all three stages agree: ", 0), 0u) << run.screen;
    EXPECT_EQ(pieces.back().find('\n'), pieces.back().size() - 1) << "the verdict is the one line left";
    ASSERT_GE(pieces.size(), 2u) << run.screen;
    EXPECT_EQ(pieces[pieces.size() - 2].find_first_not_of(' '), std::string::npos)
        << "the line is cleared before the verdict";

    std::vector<Drawn> drawn;
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        if (pieces[i].find_first_not_of(' ') == std::string::npos) {
            // Spaces that clear the line: each computation's line goes before the next begins.
            if (!drawn.empty() && drawn.back().computation == 0) {
                EXPECT_EQ(static_cast<int>(drawn.back().step), static_cast<int>(Step::finished)) << "CRC-32's line cleared before its end";
            }
            continue;
        }
        Drawn one{};
        EXPECT_TRUE(parse_drawn(pieces[i], &one)) << "not a progress line: " << pieces[i];
        if (!drawn.empty() && one.computation == drawn.back().computation) {
            EXPECT_GE(static_cast<int>(one.step), static_cast<int>(drawn.back().step)) << "steps out of order at: " << pieces[i];
            if (one.step == Step::data && drawn.back().step == Step::data) {
                EXPECT_GE(one.bytes_sent, drawn.back().bytes_sent) << pieces[i];
            }
        } else {
            EXPECT_EQ(static_cast<int>(one.step), static_cast<int>(Step::opening_break)) << "a computation's first line: " << pieces[i];
        }
        drawn.push_back(one);
    }
    for (const int computation : {0, 1}) {
        SCOPED_TRACE(computation == 0 ? "FPGA CRC32" : "FPGA CRC16");
        int seen[5] = {0, 0, 0, 0, 0};
        bool first_data = true, started_at_zero = false, moved_while_sending = false, ended_at_total = false;
        for (const Drawn& one : drawn) {
            if (one.computation != computation) continue;
            ++seen[static_cast<int>(one.step)];
            if (one.step != Step::data) continue;
            if (first_data) started_at_zero = one.bytes_sent == 0;
            first_data = false;
            moved_while_sending |= one.bytes_sent > 0 && one.bytes_sent < 51200 && one.with_rate;
            ended_at_total = one.bytes_sent == 51200;
        }
        for (const StepPattern& pattern : step_patterns) {
            EXPECT_GT(seen[static_cast<int>(pattern.step)], 0) << "never drawn: " << pattern.pattern << "\n"
                                                                << run.screen;
        }
        EXPECT_TRUE(started_at_zero) << run.screen;
        EXPECT_TRUE(moved_while_sending) << "no count between 0 and 51,200, with rate and time left\n" << run.screen;
        EXPECT_TRUE(ended_at_total) << "the data's last count is 51,200 of 51,200\n" << run.screen;
    }
}

// The search of +locate shows its exchanges on the same line; an unsteady board takes one of them.
TEST(Progress, ShowsTheExchangesOfTheSearch) {
    auto&& [dir, board] = BoardScratch(random_bytes(51200, 6), {"--fault=unsteady"});
    const TerminalRun run = run_with_stderr_on_a_terminal(dir.path(), dir.file("board"), "+locate");
    EXPECT_EQ(run.status, 2);
    const std::string shown = "\rlocating FPGA CRC16: exchange 1 of about 20";
    const size_t at = run.screen.find(shown);
    ASSERT_NE(at, std::string::npos) << run.screen;
    EXPECT_EQ(run.screen.find("\r", at + 1), run.screen.find_first_not_of(' ', at + shown.size())) << run.screen;
    EXPECT_NE(run.screen.find("cannot be located", at), std::string::npos) << "the line is cleared before it";
}

// The search's line is cut to a narrow terminal, never wrapped.
TEST(Progress, TheSearchsLineIsCutToANarrowTerminal) {
    auto&& [dir, board] = BoardScratch(random_bytes(51200, 6), {"--fault=unsteady"});
    TerminalSetting setting;
    setting.argument = "+locate";
    setting.columns = 40;
    const TerminalRun run = run_with_stderr_on_a_terminal(dir.path(), dir.file("board"), setting);
    EXPECT_EQ(run.status, 2);
    const std::vector<std::string> pieces = drawings(run.screen);
    for (size_t i = 0; i + 1 < pieces.size(); ++i) EXPECT_LE(pieces[i].size(), 39u) << pieces[i];
    const std::string whole = "locating FPGA CRC16: exchange 1 of about 20";
    EXPECT_NE(std::find(pieces.begin(), pieces.end(), whole.substr(0, 39)), pieces.end()) << run.screen;
}

// On a terminal of 50 columns every drawing takes the form that fits in 49, so that none wraps and leaves a
// fragment behind; the blanks that clear it are no wider either.
TEST(Progress, FitsANarrowTerminalWithoutWrapping) {
    const std::vector<uint8_t> bytes = random_bytes(51200, 7);
    auto&& [dir, board] = BoardScratch(bytes, {"--clocks-per-bit=104"});
    TerminalSetting setting;
    setting.columns = 50;
    const TerminalRun run = run_with_stderr_on_a_terminal(dir.path(), dir.file("board"), setting);

    const Pair expected = oracle_pair(bytes);
    EXPECT_EQ(run.output, complete_run(expected, expected, expected));
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> pieces = drawings(run.screen);
    ASSERT_GE(pieces.size(), 2u) << run.screen;
    for (size_t i = 0; i + 1 < pieces.size(); ++i) EXPECT_LE(pieces[i].size(), 49u) << pieces[i];
    EXPECT_EQ(pieces.back().rfind("sim_crc32: all three stages agree: ", 0), 0u) << run.screen;
    for (const char* computation : {"FPGA CRC32: ", "FPGA CRC16: "}) {
        SCOPED_TRACE(computation);
        // The data's last drawing, in the shorter form.
        EXPECT_NE(run.screen.find(std::string("\r") + computation + "51,200 of 51,200 bytes, 0.0 s left"),
                  std::string::npos) << run.screen;
        int waited = 0;
        EXPECT_NE(std::find_if(pieces.begin(), pieces.end(), [&](const std::string& piece) {
                      return piece.rfind(computation, 0) == 0 &&
                             matches(piece.substr(12), "result after the closing break: % s", &waited);
                  }), pieces.end()) << run.screen;
    }
}

// Where no thread can be started, the progress line is drawn at each step without one: the run goes on to its
// verdict with all of its output, and the line is left as it was found, free for the next run.
TEST(Progress, WithoutAThreadToRedrawItTheRunGoesOnAndFreesTheLine) {
    const std::vector<uint8_t> bytes = random_bytes(51200, 8);
    auto&& [dir, board] = BoardScratch(bytes);
    const int watcher = open(board.line_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(watcher, 0);
    const LineState before = line_state(watcher);
    TerminalSetting setting;
    setting.without_threads = true;
    const TerminalRun run = run_with_stderr_on_a_terminal(dir.path(), dir.file("board"), setting);

    const Pair expected = oracle_pair(bytes);
    EXPECT_EQ(run.status, 0) << run.screen;
    EXPECT_EQ(run.output, complete_run(expected, expected, expected));
    const std::vector<std::string> pieces = drawings(run.screen);
    EXPECT_EQ(pieces.back().rfind("sim_crc32: all three stages agree: ", 0), 0u) << run.screen;
    for (const char* step : {"FPGA CRC32: sending the opening break", "FPGA CRC32: 51,200 of 51,200 bytes sent",
                             "FPGA CRC16: sending the closing break", "FPGA CRC16: result after the closing break"}) {
        EXPECT_NE(run.screen.find(std::string("\r") + step), std::string::npos) << step << "\n" << run.screen;
    }
    EXPECT_TRUE(line_state(watcher) == before) << "settings or exclusive flag left changed";
    close(watcher);
}

}  // namespace

namespace {

// With further sets the line says which set of how many, the run's own two among them; the set's own line follows
// each further set's exchange once its progress line is cleared.
TEST(Progress, SaysWhichSetOfHowMany) {
    auto&& [dir, board] = BoardScratch(random_bytes(51200, 8));
    const TerminalRun run = run_with_stderr_on_a_terminal(dir.path(), dir.file("board"), "+crc+sets=CRC-16/XMODEM");
    EXPECT_EQ(run.status, 0);
    for (const char* shown : {"\rFPGA CRC32, set 1 of 3: ", "\rFPGA CRC16, set 2 of 3: ",
                              "\rFPGA CRC-16/XMODEM, set 3 of 3: "}) {
        EXPECT_NE(run.screen.find(shown), std::string::npos) << shown << "\n" << run.screen;
    }
    const size_t last = run.screen.rfind("\rFPGA CRC-16/XMODEM, set 3 of 3: ");
    EXPECT_NE(run.screen.find("sim_crc32: set 3 of 3, CRC-16/XMODEM (", last), std::string::npos) << run.screen;
}

}  // namespace

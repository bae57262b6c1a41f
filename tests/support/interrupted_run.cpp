// Finding each phase of an exchange from the board's side: the line's opens, the bytes the board read, its log.
#include "support/interrupted_run.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "support/signal_to.h"

namespace {

using std::chrono::milliseconds;
using steady = std::chrono::steady_clock;

constexpr long header_and_data = 8 + 51200;

// Waits until done() holds, for 20 s at most.
template <class Condition>
bool wait_until(Condition done) {
    const auto deadline = steady::now() + std::chrono::seconds(20);
    while (!done()) {
        if (steady::now() >= deadline) return false;
        std::this_thread::sleep_for(milliseconds(1));
    }
    return true;
}

// Waits until the board has read count bytes since base (a status byte comes with each read of a
// pseudo-terminal in packet mode, and the watch's events are read too: a few bytes more than the data).
bool board_read(const BoardProcess& board, long base, long count) {
    return wait_until([&] { return board.bytes_read() - base >= count; });
}

bool still_for(const BoardProcess& board, milliseconds span) {
    long before = board.bytes_read();
    auto since = steady::now();
    return wait_until([&] {
        const long now = board.bytes_read();
        if (now != before) {
            before = now;
            since = steady::now();
        }
        return steady::now() - since >= span;
    });
}

bool reach(Phase phase, const BoardProcess& board, long base, size_t log_lines) {
    switch (phase) {
        case Phase::opening_break: return true;
        case Phase::data_start: return board_read(board, base, 8 + 100);
        case Phase::data_middle: return board_read(board, base, 8 + 25600);
        case Phase::closing_break: return board_read(board, base, header_and_data) && still_for(board, milliseconds(20));
        case Phase::answered: return wait_until([&] { return line_count(board.log()) > log_lines; });
    }
    return false;
}

const char* signal_word(int signal) {
    switch (signal) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "SIGUSR1";
    }
}

const char* phase_word(Phase phase) {
    switch (phase) {
        case Phase::opening_break: return "opening_break";
        case Phase::data_start: return "data_start";
        case Phase::data_middle: return "data_middle";
        case Phase::closing_break: return "closing_break";
        case Phase::answered: return "answered";
    }
    return "";
}

}  // namespace

std::vector<SignalPhase> signal_phase_cases() {
    static std::vector<std::string> names;  // the cases point into it
    static std::vector<SignalPhase> cases;
    if (!cases.empty()) return cases;
    const Phase phases[] = {Phase::opening_break, Phase::data_start, Phase::data_middle, Phase::closing_break,
                            Phase::answered};
    names.reserve(40);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1}) {
        for (const int computation : {1, 2}) {
            for (const Phase phase : phases) {
                names.push_back(std::string(signal_word(signal)) + (computation == 1 ? "_crc32_" : "_crc16_") +
                                phase_word(phase));
                cases.push_back(SignalPhase{{names.back().c_str()}, signal, computation, phase});
            }
        }
    }
    return cases;
}

size_t line_count(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

bool reach_phase(Phase phase, int computation, OpenWatch& opens, const BoardProcess& board, size_t log_lines) {
    if (!opens.wait_for_opens(computation, std::chrono::seconds(20))) return false;
    // The log line of the first computation comes before the second opens.
    const size_t before = computation == 1 ? log_lines : line_count(board.log());
    return reach(phase, board, board.bytes_read(), before);
}

RunResult run_interrupted(const SignalPhase& c, const std::string& dir, const std::string& command,
                          const BoardProcess& board, bool* reached) {
    OpenWatch opens(board.line_path());
    const size_t log_lines = line_count(board.log());
    RunningProgram run(dir, command);
    *reached = reach_phase(c.phase, c.computation, opens, board, log_lines);
    signal_to(run.pid(), *reached ? c.signal : SIGKILL);
    const RunResult result = run.wait();
    return result;
}

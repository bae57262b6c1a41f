// A run of sim_crc32 stopped by a signal at a chosen phase of one of its exchanges with a virtual board.
#ifndef TESTS_SUPPORT_INTERRUPTED_RUN_H_
#define TESTS_SUPPORT_INTERRUPTED_RUN_H_

#include <string>
#include <vector>

#include "support/board_process.h"
#include "support/named_case.h"
#include "support/open_watch.h"
#include "support/program_run.h"

// Where in an exchange the signal comes, each found by watching the board's line, never by a guessed time.
enum class Phase {
    opening_break,  // the program has opened the line (its opening break and header follow)
    data_start,     // the header and the first 100 data bytes are in
    data_middle,    // half of the data are in
    closing_break,  // all the data are in and the line has been still for 20 ms
    answered,       // the board has logged its answer
};

struct SignalPhase : NamedCase {
    int signal;
    int computation;  // 1: the CRC-32, 2: the CRC-16
    Phase phase;
};

// Every signal that ends a run (SIGINT, SIGTERM, SIGHUP, SIGUSR1) at every phase of both computations.
std::vector<SignalPhase> signal_phase_cases();

// Waits, from the board's side, until the run whose line opens opens watches reaches phase of its computation
// (1 or 2); log_lines is how many lines the board's log held when the run started. False if it never came.
bool reach_phase(Phase phase, int computation, OpenWatch& opens, const BoardProcess& board, size_t log_lines);

// How many lines text holds.
size_t line_count(const std::string& text);

// Starts `command` (sim_crc32 with its port set) in dir, sends the case's signal at its phase of the exchanges
// with board, and returns how the run ended, once the line is closed. *reached says whether the phase was seen
// and the line closed.
RunResult run_interrupted(const SignalPhase& c, const std::string& dir, const std::string& command,
                          const BoardProcess& board, bool* reached);

#endif  // TESTS_SUPPORT_INTERRUPTED_RUN_H_

// The board's behaviour on its line: its gateware, simulated bit by bit, answers each exchange, or fails on purpose.
#ifndef VIRTUAL_BOARD_BOARD_H_
#define VIRTUAL_BOARD_BOARD_H_

#include <chrono>
#include <string>

#include "virtual_board/board_line.h"
#include "virtual_board/faults.h"

struct BoardOptions {
    // The board's own fault and the one at its line, as --fault chose them.
    Faults faults;
    // A quiet line this long stands for a break where a break cannot be seen (a pseudo-terminal) and no purge,
    // which the host makes inside each break, has shown either (a host behind a program that hides them). The
    // test bench throws away what came in 200 ms after its last data byte (100 ms of quiet and 100 ms of break),
    // just before it lifts the break, and then reads for 100 ms of quiet and 2000 ms more: an answer S after the
    // last byte is read only if 200 ms < S < 2300 ms. The bounds keep 100 ms for a late wake-up of the test bench,
    // and 300 ms for the board's own lag behind the line; the default sits 200 ms clear of the purge.
    static constexpr std::chrono::milliseconds shortest_silence{300};
    static constexpr std::chrono::milliseconds longest_silence{2000};
    std::chrono::milliseconds silence{400};
    // The gateware's CLKS_PER_BIT: small keeps the simulation far ahead of a 115,200-baud line.
    int clocks_per_bit = 3;
    // An FST waveform of every clock goes here, when it is set.
    std::string trace_path;
    // Readable once the board is to end.
    int stop_fd = -1;
};

enum class ServeEnd { hung_up, line_failed, stopped };

// Serves one exchange after another on line, logging each to standard error, until the line fails, the
// board hangs up on purpose, or it is stopped.
ServeEnd serve(const BoardLine& line, const BoardOptions& options);

#endif  // VIRTUAL_BOARD_BOARD_H_

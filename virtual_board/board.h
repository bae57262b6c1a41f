// The board's behaviour on its line: its gateware, simulated bit by bit, answers each exchange, or fails on purpose.
#ifndef VIRTUAL_BOARD_BOARD_H_
#define VIRTUAL_BOARD_BOARD_H_

#include <chrono>
#include <string>

#include "board_line.h"
#include "faults.h"
#include "line_faults.h"

struct BoardOptions {
    Fault fault = Fault::none;
    // A fault at the line, before the gateware.
    LineFault line_fault;
    // A quiet line this long stands for a break where a break cannot be seen (a pseudo-terminal).
    std::chrono::milliseconds silence{250};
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

// The board's behaviour on its line: frame each exchange, compute the CRC, answer, or fail on purpose.
#ifndef VIRTUAL_BOARD_BOARD_H_
#define VIRTUAL_BOARD_BOARD_H_

#include <chrono>

#include "board_line.h"

// Faults the board can show, for tests of the test bench's failure handling.
enum class Fault {
    none,
    mute,          // never answers
    short_answer,  // sends only the first 2 result bytes
    junk,          // sends 4 junk bytes as soon as the header is in, while the data still arrive
    flip,          // flips bit 16 of the result, the lowest bit both reports show
    hangup,        // hangs up the line after 1,000 data bytes
};

struct BoardOptions {
    Fault fault = Fault::none;
    // A quiet line this long stands for a break where a break cannot be seen (a pseudo-terminal).
    std::chrono::milliseconds silence{250};
};

enum class ServeEnd { hung_up, line_failed };

// Serves one exchange after another on line, logging each to standard error, until the line fails
// or the board hangs up on purpose.
ServeEnd serve(const BoardLine& line, const BoardOptions& options);

#endif  // VIRTUAL_BOARD_BOARD_H_

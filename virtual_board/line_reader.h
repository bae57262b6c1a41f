// What comes off the board's line: data bytes and breaks, real ones or the quiet spans that stand for them.
#ifndef VIRTUAL_BOARD_LINE_READER_H_
#define VIRTUAL_BOARD_LINE_READER_H_

#include <sys/types.h>

#include <chrono>
#include <cstdint>

#include "board_line.h"
#include "marked_line.h"

struct LineEvent {
    enum class Kind { byte, line_break, line_failed, stopped };
    Kind kind;
    uint8_t byte;  // for a byte
};

class LineReader {
  public:
    // A line quiet for silence stands for a break where breaks cannot be seen (a pseudo-terminal). Once stop_fd
    // (if not -1) is readable, the next wait ends with stopped.
    LineReader(const BoardLine& line, std::chrono::milliseconds silence, int stop_fd = -1)
        : line_(line), silence_(silence), stop_fd_(stop_fd) {}

    // Waits for the next event. A quiet line counts as a break only while an exchange is open, that is while
    // bytes came since the last break; otherwise the wait for a byte has no end.
    LineEvent next(bool exchange_open);

  private:
    // Reads what the line holds, waiting until it holds something or the quiet span is over. A quiet span
    // leaves the buffer empty.
    enum class Fill { filled, line_failed, stopped };
    Fill fill(bool exchange_open);

    const BoardLine& line_;
    const std::chrono::milliseconds silence_;
    const int stop_fd_;
    std::chrono::steady_clock::time_point last_byte_ = std::chrono::steady_clock::now();
    MarkedLine marks_;
    // Small enough that the board, simulating what it read, is never deaf to the line for long.
    uint8_t chunk_[256];
    ssize_t length_ = 0;
    ssize_t next_ = 0;
};

#endif  // VIRTUAL_BOARD_LINE_READER_H_

// The board's traffic on its line: what comes off it (data bytes, breaks real or stood for, the host's close) and
// what the board writes to it.
#ifndef VIRTUAL_BOARD_LINE_IO_H_
#define VIRTUAL_BOARD_LINE_IO_H_

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "virtual_board/board_line.h"
#include "virtual_board/host_watch.h"
#include "virtual_board/marked_line.h"

struct LineEvent {
    // line_break: the host's break ends (a real break, the purge the host makes inside its break, or a quiet
    // span); host_closed: every host closed the line, as the next host's opening break would show on a real one.
    enum class Kind { byte, line_break, host_closed, line_failed, stopped };
    Kind kind;
    uint8_t byte;  // for a byte
    // For a line_break: a quiet span alone stood for it, with no purge and no close of the host's around it.
    bool by_silence = false;
};

class LineIo {
  public:
    // A line quiet for silence stands for a break where breaks cannot be seen (a pseudo-terminal) and no purge has
    // shown on it yet (a host behind a program that hides them). Once stop_fd
    // (if not -1) is readable, the next wait ends with stopped.
    LineIo(const BoardLine& line, std::chrono::milliseconds silence, int stop_fd = -1)
        : line_(line), silence_(silence), stop_fd_(stop_fd) {}

    // Waits for the next event. A break that stands in for one (a quiet span, a purge, the host's close) counts
    // only while an exchange is open, that is while bytes came since the last break; otherwise the wait for a
    // byte has no end. A close is kept until the bytes its host wrote before it have come off the line, so a
    // close read before them (a board that was stopped, one poll with both) still ends what they open.
    LineEvent next(bool exchange_open);

    // Writes all of bytes, waiting at most 2 seconds for a line that does not take them. False on failure.
    bool write(const std::vector<uint8_t>& bytes) const;

    // The bytes written before the host's purge or close may still be on their way through the pseudo-terminal
    // when it shows (its status is read before them): what stands for the break waits until the line has been
    // quiet this long.
    static constexpr std::chrono::milliseconds settle{50};

  private:
    enum class Fill { filled, quiet, lifted, closed, line_failed, stopped };
    // Reads what the line holds, waiting until it holds something, it has been quiet for the silence, or a
    // purge or a close has settled. A chunk of status only leaves the buffer empty.
    Fill fill(bool exchange_open);
    // Takes a packet-mode read of n bytes: its status byte, then the data.
    void take_packet(ssize_t n);
    // Takes the watch's events; once every host has closed, the close waits for the bytes still on the line.
    void take_opens_and_closes();
    // The close is due: its host's bytes are all taken, and either a new host holds the line (whose bytes come
    // next) or the line has been quiet for the settle since.
    bool close_due() const;
    // The pseudo-terminal holds bytes the board has not read.
    bool bytes_waiting() const;

    const BoardLine& line_;
    const std::chrono::milliseconds silence_;
    const int stop_fd_;
    HostCount hosts_;
    std::chrono::steady_clock::time_point last_byte_ = std::chrono::steady_clock::now();
    // The host purged its input inside the break that ends the exchange open, and when; a purge while none is
    // open (the host's opening break) ends nothing.
    bool purged_ = false;
    // A purge has shown on this line: its hosts purge inside each break (the opening one too, before any data), so
    // a quiet span in the middle of the data is a host (or the kernel's push of its bytes) held up by load, not
    // the end of an exchange.
    bool purges_show_ = false;
    bool closed_ = false;
    std::chrono::steady_clock::time_point purged_since_;
    std::chrono::steady_clock::time_point closed_since_;
    // The bytes that the hosts wrote before they all closed and that the board has not taken yet: what the
    // pseudo-terminal held when the close was read.
    long owed_to_close_ = 0;
    MarkedLine marks_;
    // Small enough that the board, simulating what it read, is never deaf to the line for long.
    uint8_t chunk_[256];
    ssize_t length_ = 0;
    ssize_t next_ = 0;
};

#endif  // VIRTUAL_BOARD_LINE_IO_H_

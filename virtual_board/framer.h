// Framing of the exchanges on the board's line: a break, an 8-byte header, data up to the next break.
#ifndef VIRTUAL_BOARD_FRAMER_H_
#define VIRTUAL_BOARD_FRAMER_H_

#include <cstddef>
#include <cstdint>
#include <optional>

#include "board_engine.h"
#include "wire_format.h"

// One computation as the board received it, once a break has ended it.
struct Exchange {
    WireHeader header;
    size_t data_count;
    uint32_t crc;  // the engine's register after the data
};

// Collects the bytes between two breaks: the header first, then every data byte straight into the engine,
// so that nothing but the header is kept however long the data run.
class Framer {
  public:
    // Takes one received byte. Returns true when that byte completes the header.
    bool add(uint8_t byte);
    // Data bytes received after the header so far.
    size_t data_count() const { return data_count_; }
    // Nothing has come since the last break.
    bool empty() const { return header_bytes_ == 0; }
    // A break ends the frame: returns the exchange when a whole header came, and starts afresh either way.
    // dropped tells how many bytes went without a whole header.
    std::optional<Exchange> end(size_t* dropped);

  private:
    WireHeader header_{};
    size_t header_bytes_ = 0;
    size_t data_count_ = 0;
    BoardEngine engine_;
};

#endif  // VIRTUAL_BOARD_FRAMER_H_

// What the board's log says of each exchange: its header and how many data bytes followed it, as the line carried them.
#ifndef VIRTUAL_BOARD_EXCHANGE_LOG_H_
#define VIRTUAL_BOARD_EXCHANGE_LOG_H_

#include <cstddef>
#include <cstdint>
#include <optional>

#include "crc/wire_format.h"

struct Exchange {
    WireHeader header;
    size_t data_count;
};

// Follows the bytes between two breaks as the board's gateware takes them: a header of 8 bytes, then data.
class ExchangeLog {
  public:
    // Takes one byte off the line. Returns true when that byte completes the header.
    bool add(uint8_t byte);
    // Data bytes received after the header so far.
    size_t data_count() const { return data_count_; }
    // The header is in: the next byte is a data byte.
    bool in_data() const { return header_bytes_ == wire_header_size; }
    // How many header bytes have come since the last break.
    size_t header_count() const { return header_bytes_; }
    // Nothing has come since the last break.
    bool empty() const { return header_bytes_ == 0; }
    // A break ends the exchange: returns it when a whole header came, and starts afresh either way.
    // dropped tells how many bytes went without a whole header.
    std::optional<Exchange> end(size_t* dropped);

  private:
    WireHeader header_{};
    size_t header_bytes_ = 0;
    size_t data_count_ = 0;
};

#endif  // VIRTUAL_BOARD_EXCHANGE_LOG_H_

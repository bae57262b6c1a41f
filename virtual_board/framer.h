// Framing of the exchanges on the board's line: a break, an 8-byte header, data up to the next break.
#ifndef VIRTUAL_BOARD_FRAMER_H_
#define VIRTUAL_BOARD_FRAMER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// One computation as the board received it.
struct Frame {
    uint8_t header[8];  // poly then init, most significant byte first
    uint32_t poly;
    uint32_t init;
    std::vector<uint8_t> data;
};

// Collects the bytes between two breaks.
class Framer {
  public:
    // Takes one received byte. Returns true when that byte completes the header.
    bool add(uint8_t byte);
    // Data bytes received after the header so far.
    size_t data_count() const { return bytes_.size() > 8 ? bytes_.size() - 8 : 0; }
    bool empty() const { return bytes_.empty(); }
    // A break ends the frame: returns it when a whole header came, and starts afresh either way.
    // dropped tells how many bytes went without a header.
    std::optional<Frame> end(size_t* dropped);

  private:
    std::vector<uint8_t> bytes_;
};

// Decodes a line read with PARMRK and INPCK set: FF FF is a data byte FF, FF 00 00 a break, and
// FF 00 x a byte x received with a framing error, which is dropped: it is line noise, not data.
class MarkedLine {
  public:
    enum class Item { none, byte, line_break };
    // Takes one byte as read; *byte is set when a data byte results.
    Item feed(uint8_t raw, uint8_t* byte);

  private:
    int marked_ = 0;  // bytes of a mark seen so far: 1 after FF, 2 after FF 00
};

#endif  // VIRTUAL_BOARD_FRAMER_H_

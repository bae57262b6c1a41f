// Decoding a line read with PARMRK: data bytes, breaks, and bytes that arrived with a framing error.
#ifndef VIRTUAL_BOARD_MARKED_LINE_H_
#define VIRTUAL_BOARD_MARKED_LINE_H_

#include <cstdint>

// With PARMRK and INPCK set, FF FF is a data byte FF, FF 00 00 a break, and FF 00 x a byte x received with a
// framing error, which is dropped: it is line noise, not data.
class MarkedLine {
  public:
    enum class Item { none, byte, line_break };
    // Takes one byte as read; *byte is set when a data byte results.
    Item feed(uint8_t raw, uint8_t* byte);

  private:
    int marked_ = 0;  // bytes of a mark seen so far: 1 after FF, 2 after FF 00
};

#endif  // VIRTUAL_BOARD_MARKED_LINE_H_

// One 51,200-byte exchange with the board's gateware as the program makes it, shared by the benchmarks.
#ifndef BENCHMARKS_GATEWARE_EXCHANGE_H_
#define BENCHMARKS_GATEWARE_EXCHANGE_H_

#include <cstdint>
#include <vector>

#include "crc/crc_parameters.h"
#include "crc/wire_format.h"
#include "virtual_board/simulation/board_simulation.h"

// The time the same exchange takes on a real 115,200-baud line: 51,208 frames of 10 bits and the two 100 ms breaks.
constexpr double real_line_exchange_seconds = (crc_byte_limit + 8) * 10 / 115200.0 + 0.2;

// The header and data framed bit by bit, with the program's 100 ms breaks (11,520 bit times at 115,200 baud)
// before and after; returns the board's answer.
inline std::vector<uint8_t> gateware_exchange(BoardSimulation& board, const std::vector<uint8_t>& data) {
    const WireHeader header = wire_header(crc32_poly, crc32_init);
    board.send_break(11520);
    for (const uint8_t b : header) board.send_byte(b);
    for (const uint8_t b : data) board.send_byte(b);
    board.send_break(11520);
    board.wait_for_bytes(wire_result_size, 200);
    return board.take_received();
}

#endif  // BENCHMARKS_GATEWARE_EXCHANGE_H_

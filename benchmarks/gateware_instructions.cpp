// Clocks the board's gateware through whole exchanges, for counting its instructions under callgrind:
// gateware_instructions CLOCKS_PER_BIT EXCHANGES. Prints the clocks it ran, and the last answer.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "benchmarks/gateware_exchange.h"
#include "virtual_board/simulation/board_simulation.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: gateware_instructions CLOCKS_PER_BIT EXCHANGES\n");
        return 2;
    }
    const std::unique_ptr<BoardSimulation> board = BoardSimulation::make(atoi(argv[1]));
    if (!board) {
        fprintf(stderr, "gateware_instructions: no gateware at %s clocks per bit\n", argv[1]);
        return 2;
    }
    // Bytes of a fixed pattern, as engine_instructions feeds its engines.
    std::vector<uint8_t> data(crc_byte_limit);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 0x35);
    std::vector<uint8_t> answer;
    const long exchanges = strtol(argv[2], nullptr, 10);
    for (long i = 0; i < exchanges; ++i) answer = gateware_exchange(*board, data);
    printf("%llu clocks, answer", static_cast<unsigned long long>(board->clocks()));
    for (const uint8_t b : answer) printf(" %02X", b);
    printf("\n");
    return 0;
}

// The gateware verilated with line and toggle coverage, behind the simulated line.
#ifndef TESTS_MODELS_COVERED_BOARD_H_
#define TESTS_MODELS_COVERED_BOARD_H_

#include <memory>

#include "virtual_board/simulation/board_simulation.h"

// The design at clocks_per_bit, 3 or 104 (null for any other).
std::unique_ptr<BoardSimulation> make_covered_board(int clocks_per_bit);

#endif  // TESTS_MODELS_COVERED_BOARD_H_

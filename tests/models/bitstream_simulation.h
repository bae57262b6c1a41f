// The boards' bitstreams, read back from their placed-and-routed .asc and verilated, behind the simulated line.
#ifndef TESTS_MODELS_BITSTREAM_SIMULATION_H_
#define TESTS_MODELS_BITSTREAM_SIMULATION_H_

#include <memory>
#include <string>
#include <vector>

#include "virtual_board/simulation/board_simulation.h"

// The boards whose bitstreams the build reads back: "icestick" and "icebreaker".
const std::vector<std::string>& bitstream_boards();
// The settings of CLKS_PER_BIT each was built at: 104 as users flash it, and a small one for the long cases.
const std::vector<int>& bitstream_settings();
// The read-back bitstream of board at clocks_per_bit, or null when the build made none such.
std::unique_ptr<BoardSimulation> make_bitstream_simulation(const std::string& board, int clocks_per_bit);

#endif  // TESTS_MODELS_BITSTREAM_SIMULATION_H_

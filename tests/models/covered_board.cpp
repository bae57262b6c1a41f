// The gateware with coverage at each setting, behind the simulated line.
#include "models/covered_board.h"

#include "Vcrc_board_104_covered.h"
#include "Vcrc_board_3_covered.h"
#include "virtual_board/simulation/simulation_of.h"

std::unique_ptr<BoardSimulation> make_covered_board(int clocks_per_bit) {
    if (clocks_per_bit == 3) return std::make_unique<SimulationOf<Vcrc_board_3_covered, false>>(3, "");
    if (clocks_per_bit == 104) return std::make_unique<SimulationOf<Vcrc_board_104_covered, false>>(104, "");
    return nullptr;
}

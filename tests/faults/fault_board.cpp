// The virtual board's design when its engine has a fault planted: the gateware at 3 clocks per bit, untraced.
#include "Vfault_board.h"
#include "Vfault_board___024root.h"
#include "virtual_board/simulation/board_simulation.h"
#include "virtual_board/simulation/simulation_of.h"

const std::vector<int>& BoardSimulation::settings() {
    static const std::vector<int> values{3};
    return values;
}

std::unique_ptr<BoardSimulation> BoardSimulation::make(int clocks_per_bit, const std::string& trace_path) {
    if (clocks_per_bit != 3 || !trace_path.empty()) return nullptr;
    return std::make_unique<SimulationOf<Vfault_board, false, Edges::rising_only>>(3, trace_path);
}

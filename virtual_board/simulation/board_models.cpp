// The verilated crc_board at each of its settings, plain (by its rising edges alone) and traced (by both),
// behind the simulated line.
#include "Vcrc_board_104.h"
#include "Vcrc_board_104___024root.h"
#include "Vcrc_board_104_traced.h"
#include "Vcrc_board_3.h"
#include "Vcrc_board_3___024root.h"
#include "Vcrc_board_3_traced.h"
#include "virtual_board/simulation/board_simulation.h"
#include "virtual_board/simulation/simulation_of.h"

// Ties each clocks-per-bit setting to the model class verilated for it, with the trace path
// choosing between the plain and the traced class. The list and the switch must hold the same
// values: one listed without a case would make a null simulation.
const std::vector<int>& BoardSimulation::settings() {
    static const std::vector<int> values{3, 104};
    return values;
}

std::unique_ptr<BoardSimulation> BoardSimulation::make(int clocks_per_bit, const std::string& trace_path) {
    const bool traced = !trace_path.empty();
    switch (clocks_per_bit) {
        case 3:
            // The traced classes keep the default Edges::both, since SimulationOf's static_assert
            // refuses a trace of rising edges alone.
            if (traced) return std::make_unique<SimulationOf<Vcrc_board_3_traced, true>>(3, trace_path);
            return std::make_unique<SimulationOf<Vcrc_board_3, false, Edges::rising_only>>(3, trace_path);
        case 104:
            if (traced) return std::make_unique<SimulationOf<Vcrc_board_104_traced, true>>(104, trace_path);
            return std::make_unique<SimulationOf<Vcrc_board_104, false, Edges::rising_only>>(104, trace_path);
        default: return nullptr;
    }
}

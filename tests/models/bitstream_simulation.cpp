// The read-back bitstreams of both boards at each setting, behind the simulated line.
#include "models/bitstream_simulation.h"

#include "Vicebreaker_104.h"
#include "Vicebreaker_3.h"
#include "Vicestick_104.h"
#include "Vicestick_3.h"
#include "virtual_board/simulation/simulation_of.h"

// Turns a board name and a setting, known only at run time, into a simulation built on the
// matching verilated class. Every pairing of the two lists has its own branch in the factory, so a
// new entry in either list needs new branches there.
const std::vector<std::string>& bitstream_boards() {
    static const std::vector<std::string> names{"icestick", "icebreaker"};
    return names;
}

const std::vector<int>& bitstream_settings() {
    // Built on the first call, so even a caller running during static initialisation gets a filled
    // list.
    static const std::vector<int> values{104, 3};
    return values;
}

std::unique_ptr<BoardSimulation> make_bitstream_simulation(const std::string& board, int clocks_per_bit) {
    // The test, the model class and the constructor argument each carry the setting; change them
    // together.
    if (board == "icestick" && clocks_per_bit == 104) return std::make_unique<SimulationOf<Vicestick_104, false>>(104, "");
    if (board == "icestick" && clocks_per_bit == 3) return std::make_unique<SimulationOf<Vicestick_3, false>>(3, "");
    if (board == "icebreaker" && clocks_per_bit == 104) {
        return std::make_unique<SimulationOf<Vicebreaker_104, false>>(104, "");
    }
    if (board == "icebreaker" && clocks_per_bit == 3) return std::make_unique<SimulationOf<Vicebreaker_3, false>>(3, "");
    // Names match exactly: "icestick" at 16 or "IceStick" at 104 ends here.
    return nullptr;
}

// The gateware bench: one table of exchanges on the board's serial line, run against each design of the board.
#ifndef TESTS_GATEWARE_GATEWARE_CASES_H_
#define TESTS_GATEWARE_GATEWARE_CASES_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/named_case.h"
#include "virtual_board/simulation/board_simulation.h"

// A design of the board behind the simulated line: the RTL, or a bitstream read back.
struct BoardDesign {
    std::string name;
    int clocks_per_bit;
    bool sees_rts;    // false where the board's build ties rts_n low (the iCEBreaker's)
    bool long_cases;  // runs the cases of millions of clocks too
    std::function<std::unique_ptr<BoardSimulation>()> make;
};

inline std::ostream& operator<<(std::ostream& os, const BoardDesign& d) { return os << d.name; }

struct GatewareCase : NamedCase {
    // Plays the host's side and returns what the board sent, with what it should have sent.
    std::function<std::vector<uint8_t>(BoardSimulation&)> host;
    std::function<std::vector<uint8_t>(const BoardDesign&)> expected;
    bool long_case = false;  // the program's breaks or whole exchange: millions of clocks at 104 clocks per bit
};

std::vector<GatewareCase> gateware_cases();

// One case against one design.
struct GatewareRun {
    GatewareCase c;
    BoardDesign design;
};

// Every case of the table against each design, the long ones only where the design runs them.
std::vector<GatewareRun> gateware_runs(const std::vector<BoardDesign>& designs);
std::string gateware_run_name(const testing::TestParamInfo<GatewareRun>& info);
inline std::ostream& operator<<(std::ostream& os, const GatewareRun& r) { return os << r.c.name << " on " << r.design; }

// Runs it: what the board sent must be what it should have, every frame readable.
void run_gateware_case(const GatewareRun& run);

#endif  // TESTS_GATEWARE_GATEWARE_CASES_H_

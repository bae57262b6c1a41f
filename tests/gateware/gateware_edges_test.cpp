// The gateware clocked by its rising edges alone, as the virtual board clocks it: on the installed Verilator the
// design so clocked runs clock for clock as when both edges are evaluated, and no signal but clk changes on a
// falling edge.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Vcrc_board_104.h"
#include "Vcrc_board_104___024root.h"
#include "Vcrc_board_3.h"
#include "Vcrc_board_3___024root.h"
#include "board_simulation.h"
#include "gateware_cases.h"
#include "own_context.h"
#include "rising_edge.h"
#include "support/scratch.h"
#include "support/test_data.h"

namespace {

struct EdgeCounts {
    uint64_t clocks = 0;
    uint64_t falling_changes = 0;  // clocks whose falling edge changed an output
    uint64_t mismatches = 0;       // clocks after which the two models drove different outputs
};
EdgeCounts counts;

// The design twice behind the simulated line: evaluated on both edges of every clock, and on its rising edges
// alone. The host's side hears the first; after every clock the second must drive the same outputs.
template <class Model>
class EdgesLockstep final : public BoardSimulation {
  public:
    explicit EdgesLockstep(int clocks_per_bit)
        : BoardSimulation(clocks_per_bit), both_(both_context_.get(), "TOP"), rising_(rising_context_.get(), "TOP") {
        for (Model* model : {&both_, &rising_}) {
            model->rx = 1;
            model->rts_n = 0;
            model->clk = 0;
            model->eval();
        }
    }

  private:
    void run_to(uint64_t until, bool rx) override {
        for (Model* model : {&both_, &rising_}) {
            model->rx = rx;
            model->rts_n = rts_n();
        }
        for (uint64_t now = clocks(); now < until; ++now) {
            both_.clk = 1;
            both_.eval();
            const uint8_t tx = both_.tx;
            const uint8_t cts_n = both_.cts_n;
            both_.clk = 0;
            both_.eval();
            rising_edge(rising_);
            ++counts.clocks;
            if (both_.tx != tx || both_.cts_n != cts_n) ++counts.falling_changes;
            if (rising_.tx != tx || rising_.cts_n != cts_n) ++counts.mismatches;
            decode_tx(tx != 0);
        }
    }
    bool cts_n() const override { return both_.cts_n != 0; }

    OwnContext both_context_;
    OwnContext rising_context_;
    Model both_;
    Model rising_;
};

std::vector<BoardDesign> lockstep_designs() {
    // The cases of millions of clocks at 3 clocks per bit only: at 104 they would take a minute in lockstep.
    return {{"lockstep_at_104", 104, true, false, [] { return std::make_unique<EdgesLockstep<Vcrc_board_104>>(104); }},
            {"lockstep_at_3", 3, true, true, [] { return std::make_unique<EdgesLockstep<Vcrc_board_3>>(3); }}};
}

class RisingEdgesAlone : public ::testing::TestWithParam<GatewareRun> {};

TEST_P(RisingEdgesAlone, RunClockForClockAsBothEdges) {
    counts = {};
    run_gateware_case(GetParam());
    EXPECT_GT(counts.clocks, 0u);
    EXPECT_EQ(counts.falling_changes, 0u) << "a falling edge changed tx or cts_n";
    EXPECT_EQ(counts.mismatches, 0u) << "clocked by its rising edges alone, the design drove other outputs";
}

INSTANTIATE_TEST_SUITE_P(Cases, RisingEdgesAlone, ::testing::ValuesIn(gateware_runs(lockstep_designs())),
                         gateware_run_name);

// The signals' names by their VCD codes, and for each code the times at which it changed.
struct Changes {
    std::map<std::string, std::string> name;
    std::map<std::string, std::vector<uint64_t>> times;
};

Changes read_changes(const std::string& vcd_path) {
    std::ifstream in(vcd_path);
    Changes changes;
    std::string word;
    uint64_t now = 0;
    bool in_definitions = true;
    while (in >> word) {
        if (in_definitions) {
            if (word == "$var") {
                std::string kind, width, code, name;
                in >> kind >> width >> code >> name;
                changes.name[code] = name;
            } else if (word == "$enddefinitions") {
                in_definitions = false;
            }
            continue;
        }
        if (word[0] == '#') {
            now = std::stoull(word.substr(1));
        } else if (word[0] == 'b' || word[0] == 'r') {
            std::string code;
            in >> code;
            changes.times[code].push_back(now);
        } else if (word[0] == '0' || word[0] == '1' || word[0] == 'x' || word[0] == 'z') {
            changes.times[word.substr(1)].push_back(now);
        }
    }
    return changes;
}

// The traced board (both edges, one dump after each) through an exchange: its trace, read back, shows every
// design signal changing at rising edges (odd times) alone, and clk at falling edges (even times) too.
class FallingEdge : public ::testing::TestWithParam<int> {};

TEST_P(FallingEdge, ChangesNoSignalButClk) {
    ScratchDir dir;
    const std::string fst = dir.file("board.fst");
    uint64_t clocks = 0;
    {
        const std::unique_ptr<BoardSimulation> board = BoardSimulation::make(GetParam(), fst);
        board->send_break(20);
        for (const uint8_t b : crc32_set.header) board->send_byte(b);
        for (const uint8_t b : {0x31, 0x32, 0x33}) board->send_byte(b);
        board->send_break(20);
        board->wait_for_bytes(4, 200);
        ASSERT_EQ(board->take_received().size(), 4u) << "the board did not answer";
        clocks = board->clocks();
    }
    const std::string vcd = dir.file("board.vcd");
    ASSERT_EQ(std::system((std::string(FST2VCD_EXECUTABLE) + " " + fst + " > " + vcd).c_str()), 0);
    const Changes changes = read_changes(vcd);
    ASSERT_FALSE(changes.name.empty()) << "no signals in " << vcd;
    size_t clk_falls = 0;
    size_t design_changes = 0;
    for (const auto& [code, times] : changes.times) {
        const std::string& name = changes.name.at(code);
        for (const uint64_t time : times) {
            if (time == 0) continue;
            if (name == "clk") {
                if (time % 2 == 0) ++clk_falls;
                continue;
            }
            ++design_changes;
            EXPECT_EQ(time % 2, 1u) << name << " changed on the falling edge at " << time;
        }
    }
    EXPECT_GE(clk_falls, clocks) << "the trace lacks falling edges";
    EXPECT_GT(design_changes, 100u);
}

INSTANTIATE_TEST_SUITE_P(Settings, FallingEdge, ::testing::Values(3, 104));

}  // namespace

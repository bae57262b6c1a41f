// The board's gateware as RTL, verilated, through the gateware bench's cases at 104 clocks per bit and at 3.
#include <gtest/gtest.h>

#include <vector>

#include "gateware/gateware_cases.h"
#include "virtual_board/simulation/board_simulation.h"

namespace {

std::vector<BoardDesign> rtl_designs() {
    std::vector<BoardDesign> designs;
    for (const int clocks : {104, 3}) {
        designs.push_back({"rtl_at_" + std::to_string(clocks), clocks, true, true,
                           [clocks] { return BoardSimulation::make(clocks); }});
    }
    return designs;
}

class Gateware : public ::testing::TestWithParam<GatewareRun> {};

TEST_P(Gateware, AnswersAsTheHostExpects) { run_gateware_case(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, Gateware, ::testing::ValuesIn(gateware_runs(rtl_designs())), gateware_run_name);

TEST(GatewareSettings, OnlyVerilatedSettingsAreOffered) {
    EXPECT_EQ(BoardSimulation::settings(), (std::vector<int>{3, 104}));
    EXPECT_EQ(BoardSimulation::make(7), nullptr);
}

}  // namespace

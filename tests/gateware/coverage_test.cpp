// The gateware bench's cases against the gateware verilated with coverage, the long ones at 3 clocks per bit.
#include <gtest/gtest.h>

#include <vector>

#include "gateware/gateware_cases.h"
#include "models/covered_board.h"

namespace {

std::vector<BoardDesign> covered_designs() {
    std::vector<BoardDesign> designs;
    for (const int clocks : {104, 3}) {
        // The long cases add nothing at 104 that they do not at 3, and take some 12 s there with coverage.
        designs.push_back({"covered_rtl_at_" + std::to_string(clocks), clocks, true, clocks != 104,
                           [clocks] { return make_covered_board(clocks); }});
    }
    return designs;
}

class GatewareCoverage : public ::testing::TestWithParam<GatewareRun> {};

TEST_P(GatewareCoverage, AnswersAsTheHostExpects) { run_gateware_case(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, GatewareCoverage, ::testing::ValuesIn(gateware_runs(covered_designs())),
                         gateware_run_name);

}  // namespace

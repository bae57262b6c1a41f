// The gateware bench's cases, the long ones among them, against the gateware verilated with coverage.
#include <gtest/gtest.h>

#include <vector>

#include "covered_board.h"
#include "gateware_cases.h"

namespace {

std::vector<BoardDesign> covered_designs() {
    std::vector<BoardDesign> designs;
    for (const int clocks : {104, 3}) {
        designs.push_back({"covered_rtl_at_" + std::to_string(clocks), clocks, true, true,
                           [clocks] { return make_covered_board(clocks); }});
    }
    return designs;
}

class GatewareCoverage : public ::testing::TestWithParam<GatewareRun> {};

TEST_P(GatewareCoverage, AnswersAsTheHostExpects) { run_gateware_case(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, GatewareCoverage, ::testing::ValuesIn(gateware_runs(covered_designs())),
                         gateware_run_name);

}  // namespace

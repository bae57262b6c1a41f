// The bitstreams for both boards, placed and routed, read back and verilated, through the gateware bench's cases:
// at 104 clocks per bit as users flash them, and the long cases too at 3.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gateware/gateware_cases.h"
#include "models/bitstream_simulation.h"

namespace {

std::vector<BoardDesign> bitstream_designs() {
    std::vector<BoardDesign> designs;
    for (const std::string& board : bitstream_boards()) {
        for (const int clocks : bitstream_settings()) {
            // The flashed bitstream runs the short cases; the long ones take tens of millions of its clocks.
            designs.push_back({board + "_at_" + std::to_string(clocks), clocks, board != "icebreaker", clocks != 104,
                               [board, clocks] { return make_bitstream_simulation(board, clocks); }});
        }
    }
    return designs;
}

class Bitstream : public ::testing::TestWithParam<GatewareRun> {};

TEST_P(Bitstream, AnswersAsTheHostExpects) { run_gateware_case(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, Bitstream, ::testing::ValuesIn(gateware_runs(bitstream_designs())), gateware_run_name);

TEST(BitstreamSettings, OnlyBuiltBitstreamsAreOffered) {
    EXPECT_EQ(bitstream_settings(), (std::vector<int>{104, 3}));
    EXPECT_EQ(make_bitstream_simulation("icestick", 7), nullptr);
    EXPECT_EQ(make_bitstream_simulation("tinyfpga", 104), nullptr);
}

}  // namespace

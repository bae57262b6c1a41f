// Equivalence of the verilated RTL and the hand-written engine model, evaluation by evaluation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "Vcrc32_sync8.h"
#include "Vcrc32_sync8_rtl.h"
#include "crc/crc_parameters.h"
#include "engine/engine_protocol.h"
#include "rtl/lockstep.h"
#include "support/test_data.h"
#include "verilated/rtl_engine.h"

namespace {

class LockstepProtocol : public ::testing::TestWithParam<ParameterSet> {};

// The driver's byte protocol: reset, load, then each byte latched and clocked in with the ready handshake.
TEST_P(LockstepProtocol, RandomBytesThroughTheDriversProtocol) {
    const ParameterSet& set = GetParam();
    const std::vector<uint8_t> bytes = random_bytes(4096, 6);
    Lockstep pair;
    uint32_t counted = 0;
    engine_reset(pair, counted);
    const uint32_t result = engine_crc(pair, bytes.data(), bytes.size(), set.init, set.poly, counted);
    ASSERT_FALSE(pair.diverged()) << pair.difference();
    EXPECT_EQ(result, set.oracle(bytes));
    EXPECT_EQ(pair.evaluations(), 4u + 2u + 18u * bytes.size()) << "nine pulses a byte";
    EXPECT_EQ(counted, pair.evaluations()) << "the protocol counts every evaluation it makes";
}

INSTANTIATE_TEST_SUITE_P(Sets, LockstepProtocol, ::testing::Values(crc32_set, crc16_set), case_name<ParameterSet>);

// As the program runs: one reset, then both parameter sets in a row without a reset between them.
TEST(Lockstep, BothParameterSetsInARowWithoutReset) {
    Lockstep pair;
    uint32_t time = 0;
    engine_reset(pair, time);
    const std::vector<uint8_t>& check = check_bytes;
    EXPECT_EQ(engine_crc(pair, check.data(), check.size(), crc32_init, crc32_poly, time), crc32_set.check);
    EXPECT_EQ(engine_crc(pair, check.data(), check.size(), crc16_init, crc16_poly, time), crc16_set.check);
    EXPECT_FALSE(pair.diverged()) << pair.difference();
}

// Both engines start with every register at zero, and an evaluation with clk low only settles their outputs.
TEST(Lockstep, PowerOnAndFirstEvaluationWithClockLowAgree) {
    Lockstep pair;
    EXPECT_FALSE(pair.diverged()) << pair.difference();
    EXPECT_EQ(pair.ready, 0) << "outputs are unsettled before the first evaluation";
    pair.valid = 1;
    pair.load = 1;
    pair.init = 0xCAFEF00Du;
    pair.eval();
    EXPECT_FALSE(pair.diverged()) << pair.difference();
    EXPECT_EQ(pair.crc, 0u);
    EXPECT_EQ(pair.ready, 1);
}

// The one place the two differ: the hand model's edge memory starts at 0, so a first evaluation with clk
// already high is a rising edge for it; Verilator takes the clock's value at the first evaluation as its
// previous value, so for the RTL it is no edge. Every driver here evaluates first with clk low.
TEST(RtlFirstEvaluation, ClockHighAtTheFirstEvaluationIsAnEdgeOnlyForTheHandModel) {
    Vcrc32_sync8 hand("TOP");
    RtlEngine rtl_engine;
    Vcrc32_sync8_rtl& rtl = rtl_engine.model();
    hand.rst = rtl.rst = 1;
    hand.clk = rtl.clk = 1;
    hand.eval();
    rtl.eval();
    EXPECT_EQ(hand.crc, 0xFFFFFFFFu) << "the hand model took the reset edge";
    EXPECT_EQ(rtl.crc, 0u) << "the RTL saw no edge";
    // From then on both react to 0-to-1 changes only.
    hand.clk = rtl.clk = 0;
    hand.eval();
    rtl.eval();
    hand.clk = rtl.clk = 1;
    hand.eval();
    rtl.eval();
    EXPECT_EQ(hand.crc, 0xFFFFFFFFu);
    EXPECT_EQ(rtl.crc, 0xFFFFFFFFu);
}

uint64_t lockstep_seed() {
    if (const char* text = std::getenv("CRC32_LOCKSTEP_SEED")) return std::strtoull(text, nullptr, 0);
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) | device();
}

// What the random activity reached, counted on the rising edges the hand model took.
struct Coverage {
    long edges = 0;
    long resets_mid_byte = 0;
    long latches_with_load = 0;
    long latches_without_load = 0;
    long idle_loads = 0;
    long idle_edges_doing_nothing = 0;
    long bytes_completed = 0;
    long busy_edges_with_valid_or_load = 0;
    long busy_edges_with_poly_changed = 0;
    long clock_high_twice = 0;
};

// Random port activity in phases of changing character, so that long bytes, frequent resets, idle
// stretches and back-to-back latches all occur.
class PortActivity {
  public:
    explicit PortActivity(uint64_t seed) : random_(seed) {}

    void next(Lockstep& pair) {
        if (step_++ % 1024 == 0) new_phase();
        if (chance(clock_toggle_)) pair.clk ^= 1;
        pair.rst = chance(reset_);
        pair.valid = chance(valid_);
        pair.load = chance(load_);
        if (chance(0.5)) pair.data = static_cast<CData>(random_());
        if (chance(1.0 / 16)) {
            const IData choice = polys_[random_() % 4];
            pair.poly = choice == 0 ? static_cast<IData>(random_()) : choice;
        }
        if (chance(0.25)) pair.init = chance(0.5) ? pair.crc : static_cast<IData>(random_());
    }

  private:
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
    double pick(std::initializer_list<double> rates) { return *(rates.begin() + random_() % rates.size()); }

    void new_phase() {
        clock_toggle_ = pick({0.3, 0.5, 0.9});
        reset_ = pick({0.0, 1.0 / 256, 1.0 / 16});
        valid_ = pick({0.1, 0.5, 0.9});
        load_ = pick({0.1, 0.5, 0.9});
    }

    std::mt19937_64 random_;
    uint64_t step_ = 0;
    double clock_toggle_ = 0.5;
    double reset_ = 0;
    double valid_ = 0.5;
    double load_ = 0.5;
    // 0 stands for a random polynomial.
    const IData polys_[4] = {crc32_poly, crc16_poly, 0xFFFFFFFFu, 0};
};

TEST(Lockstep, RandomPortActivityOverTwoMillionEvaluations) {
    constexpr long evaluations = 2000000;
    const uint64_t seed = lockstep_seed();
    std::cout << "lockstep seed " << seed << " (CRC32_LOCKSTEP_SEED=" << seed << " replays it)" << std::endl;
    RecordProperty("seed", std::to_string(seed));

    Lockstep pair;
    pair.eval();  // with clk low, as every driver makes the first evaluation
    PortActivity activity(seed);
    Coverage seen;
    IData poly_at_latch = 0;
    while (pair.evaluations() < evaluations && !pair.diverged()) {
        activity.next(pair);
        const Vcrc32_sync8& h = pair.hand();
        if (pair.clk && h.clk_last) ++seen.clock_high_twice;
        if (pair.clk && !h.clk_last) {
            ++seen.edges;
            if (pair.rst) {
                if (h.busy) ++seen.resets_mid_byte;
            } else if (h.busy) {
                if (h.bit_count == 7) ++seen.bytes_completed;
                if (pair.valid || pair.load) ++seen.busy_edges_with_valid_or_load;
                if (pair.poly != poly_at_latch) ++seen.busy_edges_with_poly_changed;
            } else if (pair.valid) {
                ++(pair.load ? seen.latches_with_load : seen.latches_without_load);
                poly_at_latch = pair.poly;
            } else {
                ++(pair.load ? seen.idle_loads : seen.idle_edges_doing_nothing);
            }
        }
        pair.eval();
    }
    ASSERT_FALSE(pair.diverged()) << pair.difference() << "seed " << seed;
    EXPECT_EQ(pair.evaluations(), static_cast<uint64_t>(evaluations));

    std::cout << "rising edges " << seen.edges << ", bytes completed " << seen.bytes_completed
              << ", resets mid-byte " << seen.resets_mid_byte << std::endl;
    const struct {
        const char* what;
        long count;
    } reached[] = {
        {"resets mid-byte", seen.resets_mid_byte},
        {"latches with load", seen.latches_with_load},
        {"latches without load", seen.latches_without_load},
        {"idle loads", seen.idle_loads},
        {"idle edges doing nothing", seen.idle_edges_doing_nothing},
        {"bytes completed", seen.bytes_completed},
        {"busy edges with valid or load", seen.busy_edges_with_valid_or_load},
        {"busy edges with poly changed", seen.busy_edges_with_poly_changed},
        {"evaluations with clk high twice", seen.clock_high_twice},
    };
    for (const auto& r : reached) EXPECT_GT(r.count, 1000) << r.what;
}

}  // namespace

// Cycle behaviour of the engine model, edge by edge.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Vcrc32_sync8.h"
#include "engine/engine_protocol.h"
#include "support/named_case.h"
#include "support/test_data.h"

namespace {

class EngineTest : public ::testing::Test {
  protected:
    Vcrc32_sync8 m{"TOP"};
    uint32_t time = 0;

    // One rising edge as the driver makes it: evaluate at clk 0, then at clk 1, then lower clk.
    void edge() { engine_pulse(m, time); }
    void reset() { engine_reset(m, time); }
    void load(uint32_t init, uint32_t poly) { engine_load(m, init, poly, time); }
    // Offers a byte for one edge, as the driver does; an idle engine latches it.
    void latch(uint8_t byte) { engine_latch(m, byte, time); }

    uint32_t crc_of(const std::vector<uint8_t>& bytes, uint32_t init, uint32_t poly) {
        reset();
        return engine_crc(m, bytes.data(), bytes.size(), init, poly, time);
    }
};

// One bit step of MSB-first CRC division, written out independently of the model.
uint32_t bit_step(uint32_t reg, int data_bit, uint32_t poly) {
    const bool out = ((reg >> 31) & 1u) != static_cast<uint32_t>(data_bit);
    return (reg << 1) ^ (out ? poly : 0u);
}

TEST_F(EngineTest, PowersUpAtZero) {
    EXPECT_EQ(m.crc_reg, 0u);
    EXPECT_EQ(m.busy, 0);
    EXPECT_EQ(m.crc, 0u);
    EXPECT_EQ(m.ready, 0);
    EXPECT_FALSE(m.syms->did_init);
    EXPECT_EQ(m.syms->model, &m);
    EXPECT_STREQ(m.syms->name, "TOP");
    EXPECT_STREQ(m.name(), "TOP");
}

TEST_F(EngineTest, FirstEvaluationOnlySettlesOutputs) {
    m.crc_reg = 0x12345678u;
    m.valid = 1;
    m.load = 1;
    m.init = 0xCAFEF00Du;
    m.eval();  // clk is 0: no edge
    EXPECT_TRUE(m.syms->did_init);
    EXPECT_EQ(m.crc, 0x12345678u);
    EXPECT_EQ(m.ready, 1);
    EXPECT_EQ(m.busy, 0);
    EXPECT_EQ(m.crc_reg, 0x12345678u);
}

TEST_F(EngineTest, FirstEvaluationWithClockHighIsOneEdge) {
    m.rst = 1;
    m.clk = 1;
    m.eval();
    EXPECT_EQ(m.crc, 0xFFFFFFFFu);
    EXPECT_EQ(m.ready, 1);
}

TEST_F(EngineTest, ResetLeavesRegisterAllOnes) {
    reset();
    EXPECT_EQ(m.crc, 0xFFFFFFFFu);
    EXPECT_EQ(m.crc_reg, 0xFFFFFFFFu);
    EXPECT_EQ(m.ready, 1);
    EXPECT_EQ(m.bit_count, 0);
    EXPECT_EQ(m.shift, 0);
}

TEST_F(EngineTest, ResetWinsInTheMiddleOfAByte) {
    reset();
    load(0x00000000u, 0x04C11DB7u);
    latch(0xA5);
    edge();
    edge();
    ASSERT_EQ(m.ready, 0);
    ASSERT_EQ(m.bit_count, 2);
    m.rst = 1;
    m.valid = 1;  // reset beats a byte on offer, too
    m.load = 1;
    edge();
    EXPECT_EQ(m.ready, 1);
    EXPECT_EQ(m.busy, 0);
    EXPECT_EQ(m.crc, 0xFFFFFFFFu);
    EXPECT_EQ(m.bit_count, 0);
    EXPECT_EQ(m.shift, 0);
}

TEST_F(EngineTest, IdleEdgeWithoutValidOrLoadChangesNothing) {
    reset();
    load(0x89ABCDEFu, 0x04C11DB7u);
    m.load = 0;
    m.init = 0x11111111u;
    m.data = 0x5A;
    edge();
    edge();
    EXPECT_EQ(m.crc, 0x89ABCDEFu);
    EXPECT_EQ(m.ready, 1);
    EXPECT_EQ(m.shift, 0);
    EXPECT_EQ(m.bit_count, 0);
}

TEST_F(EngineTest, InputsChangedWithoutAnEdgeChangeNothing) {
    reset();
    m.valid = 1;
    m.load = 1;
    m.init = 0x11111111u;
    m.clk = 0;
    m.eval();
    m.eval();
    EXPECT_EQ(m.crc, 0xFFFFFFFFu);
    EXPECT_EQ(m.ready, 1);
}

TEST_F(EngineTest, TwoEvaluationsWithClockHighGiveOneUpdate) {
    reset();
    load(0x80000000u, 0x04C11DB7u);
    m.load = 0;
    latch(0x00);
    m.clk = 0;
    m.eval();
    m.clk = 1;
    m.eval();
    m.eval();  // still high: no second edge
    EXPECT_EQ(m.bit_count, 1);
    EXPECT_EQ(m.crc, bit_step(0x80000000u, 0, 0x04C11DB7u));
}

TEST_F(EngineTest, ByteTakesNineEdgesReadyFallsAfterFirstRisesAfterNinth) {
    reset();
    load(0xFFFFFFFFu, 0x04C11DB7u);
    latch(0x31);
    EXPECT_EQ(m.ready, 0) << "ready falls after the latching edge";
    for (int k = 1; k <= 7; ++k) {
        edge();
        EXPECT_EQ(m.ready, 0) << "still shifting after edge " << k + 1;
    }
    edge();
    EXPECT_EQ(m.ready, 1) << "ready rises after the ninth edge";
}

TEST_F(EngineTest, ByteProtocolTakesNinePulsesAndCountsEighteenEvaluations) {
    reset();
    load(0xFFFFFFFFu, 0x04C11DB7u);
    for (int byte : {0x00, 0x01, 0x80, 0xFF}) {
        const uint32_t before = time;
        EXPECT_EQ(engine_byte_out(m, byte, time), 9);
        EXPECT_EQ(time - before, 18u);
        EXPECT_EQ(m.init, m.crc) << "the running CRC is carried into init";
    }
}

// An engine whose ready never rises (here the model behind a ready output stuck at 0) costs the protocol a
// bounded number of pulses, not a hang.
TEST_F(EngineTest, ByteProtocolGivesUpOnAnEngineThatNeverBecomesReady) {
    struct StuckEngine {
        Vcrc32_sync8& inner;
        CData& rst = inner.rst;
        CData& clk = inner.clk;
        IData& poly = inner.poly;
        IData& init = inner.init;
        CData& data = inner.data;
        CData& valid = inner.valid;
        CData& load = inner.load;
        IData crc = 0;
        CData ready = 0;
        void eval() {
            inner.eval();
            crc = inner.crc;
        }
    } stuck{m};
    reset();
    EXPECT_EQ(engine_byte_out(stuck, 0x31, time), 1 + engine_stuck_pulses);
}

TEST_F(EngineTest, ValidAndLoadOnOneEdgeLatchAndLoad) {
    reset();
    m.poly = 0x04C11DB7u;
    m.init = 0x00000000u;
    m.load = 1;
    m.data = 0x80;
    m.valid = 1;
    edge();
    EXPECT_EQ(m.crc, 0x00000000u) << "register took init";
    EXPECT_EQ(m.shift, 0x80) << "byte latched";
    EXPECT_EQ(m.ready, 0);
    m.valid = 0;
    edge();
    EXPECT_EQ(m.crc, 0x04C11DB7u) << "a 1 met an empty register";
}

TEST_F(EngineTest, BusyEngineIgnoresValidLoadDataAndInit) {
    reset();
    load(0x00000000u, 0x04C11DB7u);
    m.data = 0x80;
    m.valid = 1;
    edge();
    m.init = 0xDEADBEEFu;
    m.data = 0xFF;  // valid stays 1 and load 1 while busy
    edge();
    EXPECT_EQ(m.crc, 0x04C11DB7u);
    EXPECT_EQ(m.shift, 0x00);
}

TEST_F(EngineTest, PolyIsReadOnEveryShiftingEdge) {
    reset();
    load(0xFFFFFFFFu, 0x04C11DB7u);
    m.load = 0;
    latch(0x00);
    uint32_t expected = 0xFFFFFFFFu;
    for (int k = 0; k < 8; ++k) {
        const uint32_t poly = 0x01000001u << (k % 4);
        m.poly = poly;
        edge();
        expected = bit_step(expected, 0, poly);
        EXPECT_EQ(m.crc, expected) << "shifting edge " << k;
    }
    EXPECT_EQ(m.ready, 1);
}

struct CheckValue : NamedCase {
    std::vector<uint8_t> text;
    const ParameterSet& set;
    uint32_t crc;
};

class EngineCheckValue : public EngineTest, public ::testing::WithParamInterface<CheckValue> {};

TEST_P(EngineCheckValue, MatchesPublishedCheckValue) {
    const CheckValue& c = GetParam();
    EXPECT_EQ(crc_of(c.text, c.set.init, c.set.poly), c.crc);
}

INSTANTIATE_TEST_SUITE_P(
    PublishedValues, EngineCheckValue,
    ::testing::Values(CheckValue{{"check_crc32"}, check_bytes, crc32_set, crc32_set.check},
                      CheckValue{{"check_crc16"}, check_bytes, crc16_set, crc16_set.check},
                      CheckValue{{"abc_crc32"}, bytes_of("abc"), crc32_set, crc32_set.abc},
                      CheckValue{{"abc_crc16"}, bytes_of("abc"), crc16_set, crc16_set.abc},
                      CheckValue{{"empty_gives_init"}, {}, crc32_set, crc32_set.init}),
    case_name<CheckValue>);

}  // namespace

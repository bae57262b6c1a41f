// Cycle behaviour of the engine model, edge by edge.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Vcrc32_sync8.h"

namespace {

class EngineTest : public ::testing::Test {
  protected:
    Vcrc32_sync8 m{"TOP"};

    // One rising edge as the driver makes it: evaluate at clk 0, then at clk 1, then lower clk.
    void edge() {
        m.clk = 0;
        m.eval();
        m.clk = 1;
        m.eval();
        m.clk = 0;
    }

    void reset() {
        m.rst = 1;
        edge();
        edge();
        m.rst = 0;
    }

    void load(uint32_t init, uint32_t poly) {
        m.init = init;
        m.poly = poly;
        m.load = 1;
        edge();
    }

    // Offers a byte for one edge, as the driver does; an idle engine latches it.
    void latch(uint8_t byte) {
        m.data = byte;
        m.valid = 1;
        edge();
        m.valid = 0;
    }

    // Feeds one byte with the ready handshake and returns the number of edges it took.
    int feed(uint8_t byte) {
        latch(byte);
        int edges = 1;
        while (!m.ready) {
            edge();
            ++edges;
        }
        m.init = m.crc;
        return edges;
    }

    uint32_t crc_of(const std::string& text, uint32_t init, uint32_t poly) {
        reset();
        load(init, poly);
        for (unsigned char c : text) feed(c);
        return m.crc;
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

TEST_F(EngineTest, FeedReportsNineEdgesPerByte) {
    reset();
    load(0xFFFFFFFFu, 0x04C11DB7u);
    for (int byte : {0x00, 0x01, 0x80, 0xFF}) EXPECT_EQ(feed(static_cast<uint8_t>(byte)), 9);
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

struct CheckValue {
    const char* text;
    uint32_t init;
    uint32_t poly;
    uint32_t crc;
};

class EngineCheckValue : public EngineTest, public ::testing::WithParamInterface<CheckValue> {};

TEST_P(EngineCheckValue, MatchesPublishedCheckValue) {
    const CheckValue& c = GetParam();
    EXPECT_EQ(crc_of(c.text, c.init, c.poly), c.crc);
}

INSTANTIATE_TEST_SUITE_P(
    PublishedValues, EngineCheckValue,
    ::testing::Values(CheckValue{"123456789", 0xFFFFFFFFu, 0x04C11DB7u, 0x0376E6E7u},
                      CheckValue{"123456789", 0xFFFF0000u, 0x10210000u, 0x29B10000u},
                      CheckValue{"abc", 0xFFFFFFFFu, 0x04C11DB7u, 0x9B73448Cu},
                      CheckValue{"abc", 0xFFFF0000u, 0x10210000u, 0x514A0000u},
                      CheckValue{"", 0xFFFFFFFFu, 0x04C11DB7u, 0xFFFFFFFFu}));

}  // namespace

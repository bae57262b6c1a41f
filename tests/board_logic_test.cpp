// The virtual board's logic: framing of an exchange, PARMRK marks, and the CRC it computes.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "board_engine.h"
#include "framer.h"
#include "support/crc_oracle.h"
#include "support/scratch.h"

namespace {

void add_all(Framer& framer, const std::vector<uint8_t>& bytes, int* header_completions) {
    for (const uint8_t b : bytes) {
        if (framer.add(b)) ++*header_completions;
    }
}

TEST(Framer, SplitsHeaderIntoPolyAndInitAndKeepsTheData) {
    Framer framer;
    int completions = 0;
    add_all(framer, {0x04, 0xC1, 0x1D, 0xB7, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'}, &completions);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(framer.data_count(), 3u);
    size_t dropped = 99;
    const std::optional<Frame> frame = framer.end(&dropped);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(dropped, 0u);
    EXPECT_EQ(frame->poly, 0x04C11DB7u);
    EXPECT_EQ(frame->init, 0xFFFFFFFFu);
    EXPECT_EQ(frame->data, (std::vector<uint8_t>{'a', 'b', 'c'}));
    EXPECT_TRUE(framer.empty());
}

TEST(Framer, HeaderCompletesOnItsEighthByteOnly) {
    Framer framer;
    for (int i = 0; i < 7; ++i) EXPECT_FALSE(framer.add(0x10));
    EXPECT_TRUE(framer.add(0x00));
    EXPECT_FALSE(framer.add(0x00));
    EXPECT_EQ(framer.data_count(), 1u);
}

TEST(Framer, HeaderAloneIsAFrameWithoutData) {
    Framer framer;
    int completions = 0;
    add_all(framer, {0x10, 0x21, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}, &completions);
    size_t dropped = 0;
    const std::optional<Frame> frame = framer.end(&dropped);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->poly, 0x10210000u);
    EXPECT_EQ(frame->init, 0xFFFF0000u);
    EXPECT_TRUE(frame->data.empty());
}

TEST(Framer, PartHeaderIsDroppedAndTheNextFrameStartsAfresh) {
    Framer framer;
    int completions = 0;
    add_all(framer, {1, 2, 3, 4, 5}, &completions);
    size_t dropped = 0;
    EXPECT_FALSE(framer.end(&dropped).has_value());
    EXPECT_EQ(dropped, 5u);
    EXPECT_FALSE(framer.end(&dropped).has_value());
    EXPECT_EQ(dropped, 0u);
    add_all(framer, {0, 0, 0, 1, 0, 0, 0, 2, 9}, &completions);
    const std::optional<Frame> frame = framer.end(&dropped);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->poly, 1u);
    EXPECT_EQ(frame->init, 2u);
    EXPECT_EQ(frame->data, std::vector<uint8_t>{9});
}

struct Decoded {
    std::vector<uint8_t> bytes;
    int breaks_before_byte[8] = {};  // breaks seen before the byte with that index
    int breaks = 0;
};

Decoded decode(const std::vector<uint8_t>& raw) {
    MarkedLine marks;
    Decoded out;
    for (const uint8_t r : raw) {
        uint8_t byte = 0;
        switch (marks.feed(r, &byte)) {
            case MarkedLine::Item::byte:
                if (out.bytes.size() < 8) out.breaks_before_byte[out.bytes.size()] = out.breaks;
                out.bytes.push_back(byte);
                break;
            case MarkedLine::Item::line_break: ++out.breaks; break;
            case MarkedLine::Item::none: break;
        }
    }
    return out;
}

TEST(MarkedLine, EscapedFfIsOneDataByte) {
    const Decoded d = decode({0x41, 0xFF, 0xFF, 0x42, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(d.bytes, (std::vector<uint8_t>{0x41, 0xFF, 0x42, 0xFF, 0xFF}));
    EXPECT_EQ(d.breaks, 0);
}

TEST(MarkedLine, MarkedNulIsABreakBetweenTheBytesAroundIt) {
    const Decoded d = decode({0x41, 0xFF, 0x00, 0x00, 0x00, 0x42});
    EXPECT_EQ(d.bytes, (std::vector<uint8_t>{0x41, 0x00, 0x42}));
    EXPECT_EQ(d.breaks, 1);
    EXPECT_EQ(d.breaks_before_byte[0], 0);
    EXPECT_EQ(d.breaks_before_byte[1], 1);  // a plain NUL after the break is data
}

TEST(MarkedLine, ByteReceivedWithAFramingErrorIsDropped) {
    const Decoded d = decode({0x36, 0xFF, 0x00, 0x37, 0x38});
    EXPECT_EQ(d.bytes, (std::vector<uint8_t>{0x36, 0x38}));
    EXPECT_EQ(d.breaks, 0);
}

struct EngineCase {
    const char* name;
    std::vector<uint8_t> data;
    uint32_t poly;
    uint32_t init;
    uint32_t expected;
};
// Test names show the case, not its bytes.
void PrintTo(const EngineCase& c, std::ostream* os) { *os << c.name; }

std::vector<EngineCase> engine_cases() {
    const std::vector<uint8_t> check{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    const std::vector<uint8_t> block = random_bytes(51200, 4242);
    return {
        {"check_crc32", check, 0x04C11DB7u, 0xFFFFFFFFu, 0x0376E6E7u},
        {"check_crc16", check, 0x10210000u, 0xFFFF0000u, 0x29B10000u},
        {"no_data_gives_init", {}, 0x04C11DB7u, 0x12345678u, 0x12345678u},
        {"block_crc32", block, 0x04C11DB7u, 0xFFFFFFFFu, oracle_crc32(block)},
        {"block_crc16", block, 0x10210000u, 0xFFFF0000u, oracle_crc16(block)},
    };
}

class BoardEngine : public ::testing::TestWithParam<EngineCase> {};

TEST_P(BoardEngine, ComputesTheCrcOfTheReceivedBytes) {
    const EngineCase& c = GetParam();
    EXPECT_EQ(engine_crc(c.poly, c.init, c.data), c.expected);
}

TEST(BoardEngineRuns, OneComputationDoesNotLeakIntoTheNext) {
    const std::vector<uint8_t> data = random_bytes(1000, 3);
    const uint32_t first = engine_crc(0x04C11DB7u, 0xFFFFFFFFu, data);
    engine_crc(0x10210000u, 0xFFFF0000u, random_bytes(77, 4));
    EXPECT_EQ(engine_crc(0x04C11DB7u, 0xFFFFFFFFu, data), first);
    EXPECT_EQ(first, oracle_crc32(data));
}

INSTANTIATE_TEST_SUITE_P(Cases, BoardEngine, ::testing::ValuesIn(engine_cases()),
                         [](const ::testing::TestParamInfo<EngineCase>& info) { return info.param.name; });

}  // namespace

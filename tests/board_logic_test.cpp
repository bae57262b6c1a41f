// The virtual board's logic: framing of an exchange, PARMRK marks, and the CRC it computes.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "framer.h"
#include "marked_line.h"
#include "support/crc_oracle.h"
#include "support/test_data.h"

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
    const std::optional<Exchange> frame = framer.end(&dropped);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(dropped, 0u);
    EXPECT_EQ(header_poly(frame->header), 0x04C11DB7u);
    EXPECT_EQ(header_init(frame->header), 0xFFFFFFFFu);
    EXPECT_EQ(frame->data_count, 3u);
    EXPECT_EQ(frame->crc, oracle_crc32({'a', 'b', 'c'}));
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
    const std::optional<Exchange> frame = framer.end(&dropped);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(header_poly(frame->header), 0x10210000u);
    EXPECT_EQ(header_init(frame->header), 0xFFFF0000u);
    EXPECT_EQ(frame->data_count, 0u);
    EXPECT_EQ(frame->crc, 0xFFFF0000u) << "a header alone answers init";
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
    add_all(framer, {0x04, 0xC1, 0x1D, 0xB7, 0, 0, 0, 2, 9}, &completions);
    const std::optional<Exchange> frame = framer.end(&dropped);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(header_poly(frame->header), 0x04C11DB7u);
    EXPECT_EQ(header_init(frame->header), 2u);
    EXPECT_EQ(frame->data_count, 1u);
    // The CRC of the one byte 09 from a register of 2, worked out with the oracle's arithmetic.
    boost::crc_optimal<32, 0x04C11DB7u, 2, 0, false, false> expected;
    expected.process_byte(9);
    EXPECT_EQ(frame->crc, expected.checksum());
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

struct FramedCase : NamedCase {
    std::vector<uint8_t> data;
    ParameterSet set;
};

class FramerCrc : public ::testing::TestWithParam<FramedCase> {};

// The engine the board runs, fed as the bytes come, gives the CRC of the data after the header.
TEST_P(FramerCrc, AnswersTheCrcOfTheDataAfterTheHeader) {
    const FramedCase& c = GetParam();
    Framer framer;
    int completions = 0;
    add_all(framer, std::vector<uint8_t>(c.set.header.begin(), c.set.header.end()), &completions);
    add_all(framer, c.data, &completions);
    size_t dropped = 0;
    const std::optional<Exchange> frame = framer.end(&dropped);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->crc, c.set.oracle(c.data));
    EXPECT_EQ(frame->data_count, c.data.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, FramerCrc,
                         ::testing::Values(FramedCase{{"check_crc32"}, check_bytes, crc32_set},
                                           FramedCase{{"check_crc16"}, check_bytes, crc16_set},
                                           FramedCase{{"no_data_gives_init"}, {}, crc32_set},
                                           FramedCase{{"block_crc32"}, random_bytes(51200, 4242), crc32_set},
                                           FramedCase{{"block_crc16"}, random_bytes(51200, 4242), crc16_set}),
                         case_name<FramedCase>);

TEST(FramerRuns, OneComputationDoesNotLeakIntoTheNext) {
    const std::vector<uint8_t> data = random_bytes(1000, 3);
    Framer framer;
    int completions = 0;
    size_t dropped = 0;
    std::vector<uint32_t> results;
    for (const ParameterSet& set : {crc32_set, crc16_set, crc32_set}) {
        add_all(framer, std::vector<uint8_t>(set.header.begin(), set.header.end()), &completions);
        add_all(framer, data, &completions);
        results.push_back(framer.end(&dropped)->crc);
    }
    EXPECT_EQ(results, (std::vector<uint32_t>{oracle_crc32(data), oracle_crc16(data), oracle_crc32(data)}));
    EXPECT_EQ(completions, 3);
}

}  // namespace

// The virtual board's logic: how its log follows an exchange, and the PARMRK marks of a real line.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "exchange_log.h"
#include "marked_line.h"
#include "support/test_data.h"

namespace {

void add_all(ExchangeLog& framer, const std::vector<uint8_t>& bytes, int* header_completions) {
    for (const uint8_t b : bytes) {
        if (framer.add(b)) ++*header_completions;
    }
}

TEST(ExchangeLog, SplitsHeaderIntoPolyAndInitAndCountsTheData) {
    ExchangeLog framer;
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
    EXPECT_TRUE(framer.empty());
}

TEST(ExchangeLog, HeaderCompletesOnItsEighthByteOnly) {
    ExchangeLog framer;
    for (int i = 0; i < 7; ++i) EXPECT_FALSE(framer.add(0x10));
    EXPECT_TRUE(framer.add(0x00));
    EXPECT_FALSE(framer.add(0x00));
    EXPECT_EQ(framer.data_count(), 1u);
}

TEST(ExchangeLog, HeaderAloneIsAnExchangeWithoutData) {
    ExchangeLog framer;
    int completions = 0;
    add_all(framer, {0x10, 0x21, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}, &completions);
    size_t dropped = 0;
    const std::optional<Exchange> frame = framer.end(&dropped);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(header_poly(frame->header), 0x10210000u);
    EXPECT_EQ(header_init(frame->header), 0xFFFF0000u);
    EXPECT_EQ(frame->data_count, 0u);
}

TEST(ExchangeLog, PartHeaderIsDroppedAndTheNextExchangeStartsAfresh) {
    ExchangeLog framer;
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

}  // namespace

// The virtual board's logic: how its log follows an exchange, and the PARMRK marks of a real line.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "exchange_log.h"
#include "line_faults.h"
#include "marked_line.h"
#include "support/named_case.h"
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

struct LineFaultCase : NamedCase {
    const char* text;
    bool parsed;
    LineFault::Kind kind;
    unsigned value;
};

class LineFaultText : public ::testing::TestWithParam<LineFaultCase> {};

TEST_P(LineFaultText, ParsesAsItsModeOrNotAtAll) {
    const LineFaultCase& c = GetParam();
    LineFault fault;
    fault.value = 77;
    EXPECT_EQ(parse_line_fault(c.text, &fault), c.parsed);
    EXPECT_EQ(fault.kind, c.kind);
    EXPECT_EQ(fault.value, c.parsed ? c.value : 77u) << "a text that is no fault changes nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineFaultText,
    ::testing::Values(LineFaultCase{{"drop_xoff"}, "drop=13", true, LineFault::Kind::drop, 0x13},
                      LineFaultCase{{"drop_ff"}, "drop=ff", true, LineFault::Kind::drop, 0xFF},
                      LineFaultCase{{"drop_nothing"}, "drop=", false, LineFault::Kind::none, 0},
                      LineFaultCase{{"drop_of_three_digits"}, "drop=013", false, LineFault::Kind::none, 0},
                      LineFaultCase{{"drop_not_hex"}, "drop=1g", false, LineFault::Kind::none, 0},
                      LineFaultCase{{"flip_at_first"}, "flip-at=0", true, LineFault::Kind::flip_at, 0},
                      LineFaultCase{{"flip_at_4103"}, "flip-at=4103", true, LineFault::Kind::flip_at, 4103},
                      LineFaultCase{{"flip_at_negative"}, "flip-at=-1", false, LineFault::Kind::none, 0},
                      LineFaultCase{{"flip_at_words"}, "flip-at=ten", false, LineFault::Kind::none, 0},
                      LineFaultCase{{"unsteady"}, "unsteady", true, LineFault::Kind::unsteady, 0},
                      LineFaultCase{{"unsteady_with_more"}, "unsteady=1", false, LineFault::Kind::none, 0}),
    case_name<LineFaultCase>);

// The bytes of data as they reach the gateware under a fault.
std::vector<uint8_t> through_line(const LineFault& fault, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> passed;
    for (uint8_t byte : data) {
        if (passes_line(fault, passed.size(), &byte)) passed.push_back(byte);
    }
    return passed;
}

TEST(LineFaultOnData, DropLosesEveryByteOfItsValueAndNoOther) {
    LineFault fault;
    ASSERT_TRUE(parse_line_fault("drop=13", &fault));
    EXPECT_EQ(through_line(fault, {0x11, 0x13, 0x12, 0x13, 0x13, 0x31}), (std::vector<uint8_t>{0x11, 0x12, 0x31}));
}

TEST(LineFaultOnData, FlipAtChangesBitZeroOfThatByteOnly) {
    LineFault fault;
    ASSERT_TRUE(parse_line_fault("flip-at=2", &fault));
    EXPECT_EQ(through_line(fault, {0x10, 0x20, 0x30, 0x40}), (std::vector<uint8_t>{0x10, 0x20, 0x31, 0x40}));
}

TEST(LineFaultOnResult, UnsteadyFlipsBit16OfEverySecondResultAndSaysSo) {
    LineFault fault;
    ASSERT_TRUE(parse_line_fault("unsteady", &fault));
    for (size_t exchanges = 0; exchanges < 4; ++exchanges) {
        std::string note;
        const uint32_t sent = result_on_line(fault, exchanges, 0x12345678u, &note);
        EXPECT_EQ(sent, exchanges % 2 == 0 ? 0x12345678u : 0x12355678u) << exchanges;
        EXPECT_EQ(note, exchanges % 2 == 0 ? "" : ", sent as 12355678 with bit 16 flipped (unsteady)");
    }
    LineFault other;
    ASSERT_TRUE(parse_line_fault("drop=00", &other));
    std::string note;
    EXPECT_EQ(result_on_line(other, 1, 0x12345678u, &note), 0x12345678u);
    EXPECT_EQ(note, "");
}

}  // namespace

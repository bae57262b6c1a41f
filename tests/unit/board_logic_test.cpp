// The virtual board's logic: how its log follows an exchange, the PARMRK marks of a real line, and its faults.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "exchange_log.h"
#include "faults.h"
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
    Faults::Mode mode;  // what the line's fault is then, for a text that parses
    unsigned value;
};

class LineFaultText : public ::testing::TestWithParam<LineFaultCase> {};

TEST_P(LineFaultText, ParsesAsItsModeOrNotAtAll) {
    const LineFaultCase& c = GetParam();
    Faults faults;
    ASSERT_TRUE(faults.take("flip-at=77"));
    ASSERT_TRUE(faults.take("mute"));
    EXPECT_EQ(faults.take(c.text), c.parsed);
    EXPECT_EQ(faults.at_line(), c.parsed ? c.mode : Faults::Mode::flip_at) << "a text that is no fault changes nothing";
    EXPECT_EQ(faults.line_value(), c.parsed ? c.value : 77u) << "a text that is no fault changes nothing";
    EXPECT_EQ(faults.at_board(), Faults::Mode::mute) << "a fault at the line leaves the board's own alone";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineFaultText,
    ::testing::Values(LineFaultCase{{"drop_xoff"}, "drop=13", true, Faults::Mode::drop, 0x13},
                      LineFaultCase{{"drop_ff"}, "drop=ff", true, Faults::Mode::drop, 0xFF},
                      LineFaultCase{{"drop_nothing"}, "drop=", false, Faults::Mode::none, 0},
                      LineFaultCase{{"drop_of_three_digits"}, "drop=013", false, Faults::Mode::none, 0},
                      LineFaultCase{{"drop_not_hex"}, "drop=1g", false, Faults::Mode::none, 0},
                      LineFaultCase{{"flip_at_first"}, "flip-at=0", true, Faults::Mode::flip_at, 0},
                      LineFaultCase{{"flip_at_4103"}, "flip-at=4103", true, Faults::Mode::flip_at, 4103},
                      LineFaultCase{{"flip_at_negative"}, "flip-at=-1", false, Faults::Mode::none, 0},
                      LineFaultCase{{"flip_at_words"}, "flip-at=ten", false, Faults::Mode::none, 0},
                      LineFaultCase{{"unsteady"}, "unsteady", true, Faults::Mode::unsteady, 0},
                      LineFaultCase{{"unsteady_with_more"}, "unsteady=1", false, Faults::Mode::none, 0}),
    case_name<LineFaultCase>);

// The bytes of data as they reach the gateware under a fault.
std::vector<uint8_t> through_line(const Faults& faults, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> passed;
    for (uint8_t byte : data) {
        if (faults.passes_line(passed.size(), &byte)) passed.push_back(byte);
    }
    return passed;
}

TEST(LineFaultOnData, DropLosesEveryByteOfItsValueAndNoOther) {
    Faults faults;
    ASSERT_TRUE(faults.take("drop=13"));
    EXPECT_EQ(through_line(faults, {0x11, 0x13, 0x12, 0x13, 0x13, 0x31}), (std::vector<uint8_t>{0x11, 0x12, 0x31}));
}

TEST(LineFaultOnData, FlipAtChangesBitZeroOfThatByteOnly) {
    Faults faults;
    ASSERT_TRUE(faults.take("flip-at=2"));
    EXPECT_EQ(through_line(faults, {0x10, 0x20, 0x30, 0x40}), (std::vector<uint8_t>{0x10, 0x20, 0x31, 0x40}));
}

TEST(LineFaultOnResult, UnsteadyFlipsBit16OfEverySecondResultAndSaysSo) {
    Faults faults;
    ASSERT_TRUE(faults.take("unsteady"));
    for (size_t exchanges = 0; exchanges < 4; ++exchanges) {
        const Answer sent = faults.answer(0x12345678u);
        EXPECT_EQ(sent.bytes, exchanges % 2 == 0 ? (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78})
                                                 : (std::vector<uint8_t>{0x12, 0x35, 0x56, 0x78}))
            << exchanges;
        EXPECT_EQ(sent.note, exchanges % 2 == 0 ? "" : ", sent as 12355678 with bit 16 flipped (unsteady)");
    }
    Faults other;
    ASSERT_TRUE(other.take("drop=00"));
    other.answer(0x12345678u);
    const Answer second = other.answer(0x12345678u);
    EXPECT_EQ(second.bytes, (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(second.note, "");
}

}  // namespace

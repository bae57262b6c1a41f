// The virtual board's logic: how its log follows an exchange, the PARMRK marks of a real line, and its faults.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/named_case.h"
#include "support/test_data.h"
#include "virtual_board/exchange_log.h"
#include "virtual_board/faults.h"
#include "virtual_board/marked_line.h"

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

struct BoardFaultCase : NamedCase {
    const char* text;
    std::vector<uint8_t> sent;  // for a result of 12345678
    const char* note;
};

class BoardFaultAnswer : public ::testing::TestWithParam<BoardFaultCase> {};

TEST_P(BoardFaultAnswer, ShapesTheResultAndSaysHow) {
    const BoardFaultCase& c = GetParam();
    Faults faults;
    ASSERT_TRUE(faults.take(c.text));
    for (int exchange = 0; exchange < 2; ++exchange) {
        const Answer answer = faults.answer(0x12345678u);
        EXPECT_EQ(answer.bytes, c.sent) << exchange;
        EXPECT_EQ(answer.note, c.note) << exchange;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoardFaultAnswer,
    ::testing::Values(BoardFaultCase{{"none"}, "none", {0x12, 0x34, 0x56, 0x78}, ""},
                      BoardFaultCase{{"mute"}, "mute", {}, ", not sent"},
                      BoardFaultCase{{"short"}, "short", {0x12, 0x34}, ", only its first 2 bytes sent"},
                      BoardFaultCase{{"junk"}, "junk", {0x12, 0x34, 0x56, 0x78}, ", after junk DE AD BE EF during the data"},
                      BoardFaultCase{{"flip"}, "flip", {0x12, 0x35, 0x56, 0x78}, ", sent as 12355678 with bit 16 flipped"},
                      BoardFaultCase{{"lowbit"}, "lowbit", {0x12, 0x34, 0x56, 0x79}, ", sent as 12345679 with bit 0 flipped"},
                      BoardFaultCase{{"hangup"}, "hangup", {0x12, 0x34, 0x56, 0x78}, ""},
                      BoardFaultCase{{"early"}, "early", {0x12, 0x34, 0x56, 0x78}, ", sent before the break"},
                      BoardFaultCase{{"drop"}, "drop=12", {0x12, 0x34, 0x56, 0x78}, ""},
                      BoardFaultCase{{"flip_at"}, "flip-at=0", {0x12, 0x34, 0x56, 0x78}, ""}),
    case_name<BoardFaultCase>);

TEST(BoardFaultAnswer, TheLineWaversFirstAndTheBoardsOwnFaultActsOnWhatItSends) {
    Faults faults;
    ASSERT_TRUE(faults.take("unsteady"));
    ASSERT_TRUE(faults.take("flip"));
    EXPECT_EQ(faults.answer(0x12345678u).bytes, (std::vector<uint8_t>{0x12, 0x35, 0x56, 0x78}));
    const Answer second = faults.answer(0x12345678u);
    EXPECT_EQ(second.bytes, (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(second.note, ", sent as 12355678 with bit 16 flipped (unsteady), sent as 12345678 with bit 16 flipped");
}

TEST(BoardFaultText, TheLastModeOfEachPlaceCountsAndNoneClearsOnlyTheBoards) {
    Faults faults;
    ASSERT_TRUE(faults.take("junk"));
    ASSERT_TRUE(faults.take("drop=11"));
    ASSERT_TRUE(faults.take("early"));
    EXPECT_EQ(faults.at_board(), Faults::Mode::early);
    EXPECT_EQ(faults.at_line(), Faults::Mode::drop);
    ASSERT_TRUE(faults.take("none"));
    EXPECT_EQ(faults.at_board(), Faults::Mode::none);
    EXPECT_EQ(faults.at_line(), Faults::Mode::drop);
    EXPECT_FALSE(faults.take("mute=1"));
    EXPECT_FALSE(faults.take("Mute"));
    EXPECT_FALSE(faults.take(""));
    EXPECT_EQ(faults.at_board(), Faults::Mode::none);
}

TEST(BoardFaultText, EveryModeTheUsageNamesIsTaken) {
    const std::vector<FaultMode> modes = Faults::modes();
    ASSERT_FALSE(modes.empty());
    EXPECT_STREQ(modes.front().name, "none");
    for (const FaultMode& mode : modes) {
        std::string text = mode.name;
        const size_t value = text.find('=');
        if (value != std::string::npos) text = text.substr(0, value + 1) + "1";
        Faults faults;
        EXPECT_TRUE(faults.take(text.c_str())) << text;
    }
}

struct StepCase : NamedCase {
    const char* text;
    size_t data_count;
    Faults::Next next;
};

class BoardFaultStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(BoardFaultStep, GoesOnAnswersOrHangsUpAtItsCountOnly) {
    const StepCase& c = GetParam();
    Faults faults;
    ASSERT_TRUE(faults.take(c.text));
    EXPECT_EQ(faults.after_data(c.data_count), c.next);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoardFaultStep,
    ::testing::Values(StepCase{{"hangup_before"}, "hangup", 999, Faults::Next::go_on},
                      StepCase{{"hangup_at"}, "hangup", 1000, Faults::Next::hang_up},
                      StepCase{{"hangup_after"}, "hangup", 1001, Faults::Next::go_on},
                      StepCase{{"early_before"}, "early", 51199, Faults::Next::go_on},
                      StepCase{{"early_at"}, "early", 51200, Faults::Next::answer_now},
                      StepCase{{"none_at_the_end"}, "none", 51200, Faults::Next::go_on},
                      StepCase{{"junk_at_1000"}, "junk", 1000, Faults::Next::go_on}),
    case_name<StepCase>);

TEST(BoardFaultStep, OnlyJunkSendsAfterTheHeader) {
    Faults faults;
    EXPECT_TRUE(faults.after_header().empty());
    ASSERT_TRUE(faults.take("junk"));
    EXPECT_EQ(faults.after_header(), (std::vector<uint8_t>{0xDE, 0xAD, 0xBE, 0xEF}));
    ASSERT_TRUE(faults.take("flip"));
    EXPECT_TRUE(faults.after_header().empty());
}

}  // namespace

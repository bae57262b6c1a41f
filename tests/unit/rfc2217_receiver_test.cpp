// The network line's receiving end: Telnet parsing, negotiation and replies, fed in pieces of every size.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "serial/rfc2217/rfc2217_receiver.h"
#include "support/expected_output.h"
#include "support/named_case.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes text(const char* s) { return Bytes(s, s + strlen(s)); }

// IAC SB COM-PORT-OPTION code value IAC SE, as a server sends it (IAC in value already doubled).
Bytes com_port(uint8_t code, const Bytes& value = {}) { return Bytes{0xFF, 0xFA, 44, code} + value + Bytes{0xFF, 0xF0}; }

// What ser2net 4.3 sends as soon as a client connects.
const Bytes ser2net_opening = {0xFF, 0xFB, 0x03, 0xFF, 0xFD, 0x03, 0xFF, 0xFB, 0x01, 0xFF, 0xFE,
                               0x01, 0xFF, 0xFD, 0x00, 0xFF, 0xFB, 0x00, 0xFF, 0xFD, 0x2C};

// Everything the receiver gives out, so that two ways of feeding it can be compared whole.
struct Outcome {
    Bytes data;
    Bytes answers;
    bool agreed = false;
    std::string refused;
    std::map<uint8_t, std::pair<unsigned, uint32_t>> replies;  // command: count, last value
    bool suspended = false;
    std::string failure;

    bool operator==(const Outcome& o) const {
        return data == o.data && answers == o.answers && agreed == o.agreed && refused == o.refused &&
               replies == o.replies && suspended == o.suspended && failure == o.failure;
    }
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    os << "data" << hex_bytes(o.data) << " | answers" << hex_bytes(o.answers) << " | agreed " << o.agreed
       << " refused '" << o.refused << "' suspended " << o.suspended << " failure '" << o.failure << "' replies";
    for (const auto& r : o.replies) os << " " << int(r.first) << ":" << r.second.first << "x" << r.second.second;
    return os;
}

// Feeds the pieces one after the other, then reads everything out.
Outcome feed(const std::vector<Bytes>& pieces, bool requested) {
    Rfc2217Receiver receiver;
    if (requested) {
        receiver.request_options();
        receiver.take_outgoing();
    }
    for (const Bytes& piece : pieces) receiver.receive(piece.data(), piece.size());
    Outcome o;
    o.data.resize(receiver.data_available());
    o.data.resize(receiver.take_data(o.data.data(), o.data.size()));
    const std::string answers = receiver.take_outgoing();
    o.answers.assign(answers.begin(), answers.end());
    o.agreed = receiver.options_agreed();
    if (receiver.option_refused() != nullptr) o.refused = receiver.option_refused();
    for (uint8_t c = 0; c <= rfc2217::last_command; ++c) {
        if (receiver.replies(c) > 0) o.replies[c] = {receiver.replies(c), receiver.last_reply_value(c)};
    }
    o.suspended = receiver.suspended();
    o.failure = receiver.failure();
    return o;
}

struct ReceiverCase : NamedCase {
    bool requested;  // our own requests went out before the server's bytes came
    Bytes input;
    Outcome expected;
};

Outcome data_only(const Bytes& data) {
    Outcome o;
    o.data = data;
    return o;
}

Outcome with_answers(const Bytes& answers, bool agreed = false) {
    Outcome o;
    o.answers = answers;
    o.agreed = agreed;
    return o;
}

Outcome refused(const char* option, const Bytes& answers = {}) {
    Outcome o;
    o.refused = option;
    o.answers = answers;
    return o;
}

Outcome replied(uint8_t command, unsigned count, uint32_t value, const Bytes& data = {}) {
    Outcome o;
    o.replies[command] = {count, value};
    o.data = data;
    return o;
}

Outcome suspended(bool on) {
    Outcome o;
    o.suspended = on;
    return o;
}

const Bytes agreement = {0xFF, 0xFB, 0x00, 0xFF, 0xFD, 0x00, 0xFF, 0xFD, 0x2C};

std::vector<ReceiverCase> receiver_cases() {
    return {
        {{"plain_data_passes"}, false, text("abc"), data_only(text("abc"))},
        {{"doubled_iac_is_one_data_byte"}, false, {0xFF, 0xFF, 0x41, 0xFF, 0xFF}, data_only({0xFF, 0x41, 0xFF})},
        {{"cr_nul_and_cr_lf_stay_as_they_are"}, false, {0x0D, 0x00, 0x0D, 0x0A, 0x0D}, data_only({0x0D, 0x00, 0x0D, 0x0A, 0x0D})},
        // WILL SGA, DO SGA, WILL ECHO, DONT ECHO, DO BINARY, WILL BINARY, DO COM-PORT-OPTION: only ECHO is refused.
        {{"ser2net_opening_agrees_and_echo_is_refused"}, true, ser2net_opening, with_answers({0xFF, 0xFE, 0x01}, true)},
        {{"offers_we_did_not_ask_for_are_taken_up"}, false, agreement,
         with_answers({0xFF, 0xFD, 0x00, 0xFF, 0xFB, 0x00, 0xFF, 0xFB, 0x2C}, true)},
        {{"unknown_options_are_refused"}, false, {0xFF, 0xFB, 24, 0xFF, 0xFD, 31, 0xFF, 0xFB, 44},
         with_answers({0xFF, 0xFE, 24, 0xFF, 0xFC, 31, 0xFF, 0xFE, 44})},
        {{"repeated_offers_are_not_answered_again"}, true, agreement + agreement + ser2net_opening,
         with_answers({0xFF, 0xFE, 0x01}, true)},
        {{"refused_com_port_option"}, true, {0xFF, 0xFE, 44}, refused("COM-PORT-OPTION")},
        {{"refused_binary"}, true, {0xFF, 0xFC, 0x00}, refused("BINARY")},
        {{"binary_turned_off_after_agreement_is_acknowledged"}, true, agreement + Bytes{0xFF, 0xFE, 0x00},
         refused("BINARY", {0xFF, 0xFC, 0x00})},
        {{"baudrate_reply"}, false, com_port(101, {0x00, 0x01, 0xC2, 0x00}), replied(1, 1, 115200)},
        {{"doubled_iac_in_a_reply_value"}, false, com_port(101, {0x00, 0x00, 0xFF, 0xFF, 0x00}), replied(1, 1, 0xFF00)},
        // ser2net answers break off with the value of break on.
        {{"break_off_answered_with_break_on"}, false, com_port(105, {0x05}), replied(5, 1, 5)},
        {{"replies_are_counted"}, false, com_port(105, {0x03}) + com_port(105, {0x05}), replied(5, 2, 5)},
        {{"flow_control_suspend"}, false, com_port(108), suspended(true)},
        {{"flow_control_resume"}, false, com_port(108) + com_port(109), suspended(false)},
        {{"line_and_modem_notices_are_ignored"}, false,
         text("a") + com_port(106, {0x60}) + text("b") + com_port(107, {0x00}) + text("c"), data_only(text("abc"))},
        {{"purge_reply_drops_the_data_before_it"}, false, text("ab") + com_port(112, {0x01}) + text("cd"),
         replied(12, 1, 1, text("cd"))},
        {{"other_subnegotiations_are_ignored"}, false, Bytes{0xFF, 0xFA, 24, 0x01, 0xFF, 0xF0} + text("x"),
         data_only(text("x"))},
        {{"compression_start_means_nothing"}, false, Bytes{0xFF, 0xFA, 86, 0xFF, 0xF0} + text("plain"),
         data_only(text("plain"))},
        {{"overlong_reply_is_ignored_whole"}, false,
         com_port(101, Bytes(1000, 'x')) + com_port(101, {0x00, 0x00, 0x25, 0x80}) + text("z"),
         replied(1, 1, 9600, text("z"))},
        // IAC WILL SGA where IAC SE should be: the reply is lost and the offer taken.
        {{"unterminated_subnegotiation_gives_way_to_a_command"}, false,
         Bytes{0xFF, 0xFA, 44, 101, 0x00, 0xFF, 0xFB, 0x03} + text("q"),
         [] {
             Outcome o = with_answers({0xFF, 0xFD, 0x03});
             o.data = text("q");
             return o;
         }()},
        {{"other_commands_are_ignored"}, false,
         text("a") + Bytes{0xFF, 0xF1, 0xFF, 0xF9, 0xFF, 0xF2, 0xFF, 0xF3, 0xFF, 0xF0, 0xFF, 0x41} + text("b"),
         data_only(text("ab"))},
        {{"empty_subnegotiations_are_ignored"}, false, Bytes{0xFF, 0xFA, 0xFF, 0xF0, 0xFF, 0xFA, 44, 0xFF, 0xF0} + text("k"),
         data_only(text("k"))},
        {{"client_codes_and_signature_from_the_server_are_no_replies"}, false,
         com_port(1, {0x00, 0x01, 0xC2, 0x00}) + com_port(100, text("ser2net")), Outcome{}},
    };
}

class Receiving : public ::testing::TestWithParam<ReceiverCase> {};

TEST_P(Receiving, GivesTheSameWhateverThePiecesTheBytesComeIn) {
    const ReceiverCase& c = GetParam();
    EXPECT_EQ(feed({c.input}, c.requested), c.expected) << "in one piece";

    std::vector<Bytes> single_bytes;
    for (const uint8_t b : c.input) single_bytes.push_back({b});
    EXPECT_EQ(feed(single_bytes, c.requested), c.expected) << "byte by byte";

    for (size_t cut = 1; cut < c.input.size(); ++cut) {
        const Bytes first(c.input.begin(), c.input.begin() + static_cast<std::ptrdiff_t>(cut));
        const Bytes second(c.input.begin() + static_cast<std::ptrdiff_t>(cut), c.input.end());
        ASSERT_EQ(feed({first, second}, c.requested), c.expected) << "cut after byte " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Receiving, ::testing::ValuesIn(receiver_cases()), case_name<ReceiverCase>);

TEST(ReceiverRequests, AskForBinaryAndGoAheadBothWaysAndOfferTheComPortOption) {
    Rfc2217Receiver receiver;
    receiver.request_options();
    const std::string requests = receiver.take_outgoing();
    EXPECT_EQ(Bytes(requests.begin(), requests.end()),
              (Bytes{0xFF, 0xFB, 0x00, 0xFF, 0xFB, 0x03, 0xFF, 0xFB, 44, 0xFF, 0xFD, 0x00, 0xFF, 0xFD, 0x03}));
    receiver.request_options();
    EXPECT_EQ(receiver.take_outgoing(), "") << "asked again while the first requests are open";
}

TEST(ReceiverBounds, DataBeyondCapacityAreDroppedAndCountedAndTheRestKeepsItsOrder) {
    Rfc2217Receiver receiver;
    Bytes sent(Rfc2217Receiver::data_capacity + 100);
    for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<uint8_t>(i * 7 % 255);  // no IAC among them
    receiver.receive(sent.data(), sent.size());
    EXPECT_EQ(receiver.data_available(), Rfc2217Receiver::data_capacity);
    EXPECT_EQ(receiver.data_dropped(), 100u);

    // Taking some and receiving more wraps the store around; the order must survive it.
    Bytes got(3000);
    ASSERT_EQ(receiver.take_data(got.data(), got.size()), 3000u);
    EXPECT_EQ(got, Bytes(sent.begin(), sent.begin() + 3000));
    const Bytes more = text("wrapped around");
    receiver.receive(more.data(), more.size());
    Bytes rest(receiver.data_available());
    receiver.take_data(rest.data(), rest.size());
    EXPECT_EQ(rest, Bytes(sent.begin() + 3000, sent.begin() + Rfc2217Receiver::data_capacity) + more);
}

// Two mebibytes of doubled IAC inside one subnegotiation: nothing of it may leak into the data or count as
// a reply, and the reply after it must still be read.
TEST(ReceiverBounds, EndlessSubnegotiationIsSkippedAndWhatFollowsIsRead) {
    Rfc2217Receiver receiver;
    const Bytes opening{0xFF, 0xFA, 44, 101};
    receiver.receive(opening.data(), opening.size());
    const Bytes iacs(4096, 0xFF);
    for (int i = 0; i < 512; ++i) receiver.receive(iacs.data(), iacs.size());
    const Bytes rest = Bytes{0xFF, 0xF0} + com_port(101, {0x00, 0x01, 0xC2, 0x00}) + text("ok");
    receiver.receive(rest.data(), rest.size());
    EXPECT_EQ(receiver.replies(rfc2217::set_baudrate), 1u);
    EXPECT_EQ(receiver.last_reply_value(rfc2217::set_baudrate), 115200u);
    EXPECT_EQ(receiver.data_available(), 2u);
    EXPECT_EQ(receiver.failure(), "");
}

TEST(ReceiverBounds, NegotiationFloodEndsInAFailureInsteadOfGrowth) {
    Rfc2217Receiver receiver;
    // Appended in place: building 300,000 bytes by copies would cost seconds under the sanitizers.
    const Bytes will_terminal_type = {0xFF, 0xFB, 24};
    Bytes flood;
    flood.reserve(will_terminal_type.size() * 100000);
    for (int i = 0; i < 100000; ++i) flood.insert(flood.end(), will_terminal_type.begin(), will_terminal_type.end());
    receiver.receive(flood.data(), flood.size());
    EXPECT_EQ(receiver.failure(), "the server floods the option negotiation");
    EXPECT_LE(receiver.outgoing_size(), Rfc2217Receiver::outgoing_capacity);
    const Bytes later = text("late");
    receiver.receive(later.data(), later.size());
    EXPECT_EQ(receiver.data_available(), 0u) << "bytes taken after the failure";
}

TEST(ReceiverBounds, AnswersTakenAsTheyComeNeverOverflow) {
    Rfc2217Receiver receiver;
    const Bytes offers{0xFF, 0xFB, 24, 0xFF, 0xFD, 31};
    for (int i = 0; i < 100000; ++i) {
        receiver.receive(offers.data(), offers.size());
        ASSERT_EQ(receiver.take_outgoing().size(), 6u);
    }
    EXPECT_EQ(receiver.failure(), "");
}

TEST(ReceiverBounds, NoticeFloodLeavesTheDataAlone) {
    Rfc2217Receiver receiver;
    const Bytes notices = com_port(107, {0x30}) + com_port(106, {0x60});
    size_t sent = 0;
    for (int i = 0; i < 100000; ++i) {
        receiver.receive(notices.data(), notices.size());
        if (i % 1000 == 0) {
            const uint8_t b = 'n';
            receiver.receive(&b, 1);
            ++sent;
        }
    }
    EXPECT_EQ(receiver.data_available(), sent);
    EXPECT_EQ(receiver.failure(), "");
    EXPECT_EQ(receiver.outgoing_size(), 0u);
}

}  // namespace

// The board's gateware, verilated, driven bit by bit on rx and decoded from tx, at 104 clocks per bit and at 3.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "board_simulation.h"
#include "support/named_case.h"
#include "support/test_data.h"
#include "wire_format.h"

namespace {

// The host's breaks last 100 ms, 11,520 bit times at 115,200 baud; the board counts 20 bit times as one.
constexpr long program_break = 11520;
constexpr long shortest_break = 20;
// Time enough for the four result bytes, and quiet enough to be sure no more come.
constexpr long answer_wait = 200;

std::vector<uint8_t> answer_of(uint32_t crc) {
    uint8_t bytes[wire_result_size];
    put_big_endian(crc, bytes);
    return {bytes, bytes + wire_result_size};
}

void send(BoardSimulation& board, const std::vector<uint8_t>& bytes) {
    for (const uint8_t b : bytes) ASSERT_TRUE(board.send_byte(b)) << "the board never let the host send";
}

void send(BoardSimulation& board, const WireHeader& header) { send(board, std::vector<uint8_t>(header.begin(), header.end())); }

// One exchange as the host makes it: a break, the header, the data, a purge of what came meanwhile, a break;
// then what the board answers.
std::vector<uint8_t> exchange(BoardSimulation& board, const ParameterSet& set, const std::vector<uint8_t>& data,
                              long break_bits = shortest_break) {
    board.send_break(break_bits);
    send(board, set.header);
    send(board, data);
    board.take_received();
    board.send_break(break_bits);
    board.wait_for_bytes(wire_result_size, answer_wait);
    return board.take_received();
}

struct GatewareCase : NamedCase {
    // Plays the host's side and returns what the board sent, with what it should have sent.
    std::function<std::vector<uint8_t>(BoardSimulation&)> host;
    std::function<std::vector<uint8_t>()> expected;
};

std::vector<GatewareCase> gateware_cases() {
    static const std::vector<uint8_t> block = random_bytes(4096, 2027);
    return {
        {{"check_string_crc32"}, [](BoardSimulation& b) { return exchange(b, crc32_set, check_bytes); },
         [] { return answer_of(crc32_set.check); }},
        {{"check_string_crc16"}, [](BoardSimulation& b) { return exchange(b, crc16_set, check_bytes); },
         [] { return answer_of(crc16_set.check); }},
        {{"random_data_crc32"}, [](BoardSimulation& b) { return exchange(b, crc32_set, block); },
         [] { return answer_of(crc32_set.oracle(block)); }},
        {{"random_data_crc16"}, [](BoardSimulation& b) { return exchange(b, crc16_set, block); },
         [] { return answer_of(crc16_set.oracle(block)); }},
        {{"header_alone_answers_init"}, [](BoardSimulation& b) { return exchange(b, crc32_set, {}); },
         [] { return answer_of(crc32_set.init); }},
        {{"breaks_as_long_as_the_programs"},
         [](BoardSimulation& b) { return exchange(b, crc16_set, check_bytes, program_break); },
         [] { return answer_of(crc16_set.check); }},
        // No reset between computations: each header starts afresh, whatever came before.
        {{"exchanges_back_to_back"},
         [](BoardSimulation& b) {
             std::vector<uint8_t> all;
             for (const ParameterSet* set : {&crc32_set, &crc16_set, &crc32_set}) {
                 const std::vector<uint8_t> one = exchange(b, *set, block);
                 all.insert(all.end(), one.begin(), one.end());
             }
             return all;
         },
         [] {
             std::vector<uint8_t> all;
             for (const ParameterSet* set : {&crc32_set, &crc16_set, &crc32_set}) {
                 const std::vector<uint8_t> one = answer_of(set->oracle(block));
                 all.insert(all.end(), one.begin(), one.end());
             }
             return all;
         }},
        // A break after part of a header answers nothing and starts the header afresh.
        {{"break_in_the_middle_of_the_header"},
         [](BoardSimulation& b) {
             b.send_break(shortest_break);
             send(b, std::vector<uint8_t>(crc16_set.header.begin(), crc16_set.header.begin() + 5));
             b.send_break(shortest_break);
             b.wait_for_bytes(1, answer_wait);
             std::vector<uint8_t> sent = b.take_received();
             const std::vector<uint8_t> answer = exchange(b, crc32_set, check_bytes);
             sent.insert(sent.end(), answer.begin(), answer.end());
             return sent;
         },
         [] { return answer_of(crc32_set.check); }},
        // Junk is taken for a header and data of its own, and its answer comes while the host sends: purged.
        {{"junk_before_the_first_break"},
         [](BoardSimulation& b) {
             send(b, random_bytes(37, 5));
             return exchange(b, crc32_set, check_bytes);
         },
         [] { return answer_of(crc32_set.check); }},
        // A byte whose stop bit is low is line noise: it does not count.
        {{"bytes_with_a_low_stop_bit_are_dropped"},
         [](BoardSimulation& b) {
             b.send_break(shortest_break);
             send(b, crc32_set.header);
             for (size_t i = 0; i < check_bytes.size(); ++i) {
                 b.send_byte(check_bytes[i]);
                 if (i % 3 != 0) continue;
                 b.send_byte(0x5A, 0);
                 b.idle(1);  // a receiver finds the next start bit only once the line has risen again
             }
             b.send_break(shortest_break);
             b.wait_for_bytes(wire_result_size, answer_wait);
             return b.take_received();
         },
         [] { return answer_of(crc32_set.check); }},
        // A rx low for less than 20 bit times is a byte 00 with a low stop bit, not a break.
        {{"a_short_low_is_no_break"},
         [](BoardSimulation& b) {
             b.send_break(shortest_break);
             send(b, crc32_set.header);
             send(b, check_bytes);
             b.send_break(19);
             b.wait_for_bytes(1, answer_wait);
             std::vector<uint8_t> sent = b.take_received();
             b.send_break(shortest_break);
             b.wait_for_bytes(wire_result_size, answer_wait);
             const std::vector<uint8_t> answer = b.take_received();
             sent.insert(sent.end(), answer.begin(), answer.end());
             return sent;
         },
         [] { return answer_of(crc32_set.check); }},
        {{"host_three_percent_slow"},
         [](BoardSimulation& b) {
             b.set_host_bit_time(1.03);
             return exchange(b, crc32_set, block);
         },
         [] { return answer_of(crc32_set.oracle(block)); }},
        {{"host_three_percent_fast"},
         [](BoardSimulation& b) {
             b.set_host_bit_time(0.97);
             return exchange(b, crc16_set, block, 21);  // 20 of its bit times would be shorter than 20 of the board's
         },
         [] { return answer_of(crc16_set.oracle(block)); }},
        // The board starts a result byte only while rts_n is low: nothing while it is high, all once it falls.
        {{"result_held_while_rts_n_is_high"},
         [](BoardSimulation& b) {
             b.set_host_ready(false);
             b.send_break(shortest_break);
             send(b, crc32_set.header);
             send(b, check_bytes);
             b.send_break(shortest_break);
             b.wait_for_bytes(1, 2000);
             std::vector<uint8_t> sent = b.take_received();
             sent.push_back(b.cts() ? 0xCC : 0x00);  // the board holds cts_n high while it has a result to send
             b.set_host_ready(true);
             b.wait_for_bytes(wire_result_size, answer_wait);
             const std::vector<uint8_t> answer = b.take_received();
             sent.insert(sent.end(), answer.begin(), answer.end());
             return sent;
         },
         [] {
             std::vector<uint8_t> expected{0x00};
             const std::vector<uint8_t> answer = answer_of(crc32_set.check);
             expected.insert(expected.end(), answer.begin(), answer.end());
             return expected;
         }},
        {{"no_result_without_the_second_break"},
         [](BoardSimulation& b) {
             b.send_break(shortest_break);
             send(b, crc32_set.header);
             send(b, check_bytes);
             b.idle(2000);
             b.wait_for_bytes(1, answer_wait);
             return b.take_received();
         },
         [] { return std::vector<uint8_t>{}; }},
    };
}

class Gateware : public ::testing::TestWithParam<std::tuple<GatewareCase, int>> {};

TEST_P(Gateware, AnswersAsTheHostExpects) {
    const auto& [c, clocks_per_bit] = GetParam();
    const std::unique_ptr<BoardSimulation> board = BoardSimulation::make(clocks_per_bit);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(c.host(*board), c.expected());
    EXPECT_EQ(board->framing_errors(), 0u) << "the board sent a frame the host could not read";
}

std::string gateware_name(const ::testing::TestParamInfo<std::tuple<GatewareCase, int>>& info) {
    return std::string(std::get<0>(info.param).name) + "_at_" + std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Cases, Gateware,
                         ::testing::Combine(::testing::ValuesIn(gateware_cases()), ::testing::Values(104, 3)),
                         gateware_name);

TEST(GatewareSettings, OnlyVerilatedSettingsAreOffered) {
    EXPECT_EQ(BoardSimulation::settings(), (std::vector<int>{3, 104}));
    EXPECT_EQ(BoardSimulation::make(7), nullptr);
}

}  // namespace

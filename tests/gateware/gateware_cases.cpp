// The gateware bench's one table of cases: the host's side of each exchange, bit by bit on rx, and what the board
// must send back on tx, whichever design (the RTL or a bitstream read back) is behind the line.
#include "gateware/gateware_cases.h"

#include "crc/wire_format.h"
#include "support/test_data.h"

namespace {

// The host's breaks last 100 ms, 11,520 bit times at 115,200 baud; the board counts 20 bit times as one.
constexpr long program_break = 11520;
constexpr long shortest_break = 20;
// Time enough for the four result bytes, and quiet enough to be sure no more come.
constexpr long answer_wait = 200;

const std::vector<uint8_t>& program_data() {
    static const std::vector<uint8_t> data = random_bytes(51200, 2026);
    return data;
}

std::vector<uint8_t> answer_of(uint32_t crc) {
    uint8_t bytes[wire_result_size];
    put_big_endian(crc, bytes);
    return {bytes, bytes + wire_result_size};
}

void send(BoardSimulation& board, const std::vector<uint8_t>& bytes) {
    for (const uint8_t b : bytes) ASSERT_TRUE(board.send_byte(b)) << "the board never let the host send";
}

void send(BoardSimulation& board, const WireHeader& header) { send(board, std::vector<uint8_t>(header.begin(), header.end())); }

// A break, then set's header and the data: a computation up to the break that asks for its answer.
void send_computation(BoardSimulation& board, const ParameterSet& set, const std::vector<uint8_t>& data,
                      long break_bits = shortest_break) {
    board.send_break(break_bits);
    send(board, set.header);
    send(board, data);
}

// One exchange as the host makes it: a break, the header, the data, a purge of what came meanwhile, a break;
// then what the board answers.
std::vector<uint8_t> exchange(BoardSimulation& board, const ParameterSet& set, const std::vector<uint8_t>& data,
                              long break_bits = shortest_break) {
    send_computation(board, set, data, break_bits);
    board.take_received();
    board.send_break(break_bits);
    board.wait_for_bytes(wire_result_size, answer_wait);
    return board.take_received();
}

// What the board sends in the wait for an answer (nothing, where a case is right), then a whole exchange's answer.
std::vector<uint8_t> quiet_then_exchange(BoardSimulation& board, const ParameterSet& set,
                                         const std::vector<uint8_t>& data) {
    board.wait_for_bytes(1, answer_wait);
    std::vector<uint8_t> sent = board.take_received();
    const std::vector<uint8_t> answer = exchange(board, set, data);
    sent.insert(sent.end(), answer.begin(), answer.end());
    return sent;
}

// The CRC-32 of the check string with noise on the line after every third data byte, and where
// before_the_header before the header as well: what the board answers.
std::vector<uint8_t> check_exchange_with_noise(BoardSimulation& board, bool before_the_header,
                                               void (*noise)(BoardSimulation&)) {
    board.send_break(shortest_break);
    if (before_the_header) noise(board);
    send(board, crc32_set.header);
    for (size_t i = 0; i < check_bytes.size(); ++i) {
        board.send_byte(check_bytes[i]);
        if (i % 3 == 0) noise(board);
    }
    board.send_break(shortest_break);
    board.wait_for_bytes(wire_result_size, answer_wait);
    return board.take_received();
}

}  // namespace

std::vector<GatewareCase> gateware_cases() {
    static const std::vector<uint8_t> block = random_bytes(4096, 2027);
    return {
        {{"check_string_crc32"}, [](BoardSimulation& b) { return exchange(b, crc32_set, check_bytes); },
         [](const BoardDesign&) { return answer_of(crc32_set.check); }},
        {{"check_string_crc16"}, [](BoardSimulation& b) { return exchange(b, crc16_set, check_bytes); },
         [](const BoardDesign&) { return answer_of(crc16_set.check); }},
        {{"random_data_crc32"}, [](BoardSimulation& b) { return exchange(b, crc32_set, block); },
         [](const BoardDesign&) { return answer_of(crc32_set.oracle(block)); }},
        {{"random_data_crc16"}, [](BoardSimulation& b) { return exchange(b, crc16_set, block); },
         [](const BoardDesign&) { return answer_of(crc16_set.oracle(block)); }},
        {{"header_alone_answers_init"}, [](BoardSimulation& b) { return exchange(b, crc32_set, {}); },
         [](const BoardDesign&) { return answer_of(crc32_set.init); }},
        {{"breaks_as_long_as_the_programs"},
         [](BoardSimulation& b) { return exchange(b, crc16_set, check_bytes, program_break); },
         [](const BoardDesign&) { return answer_of(crc16_set.check); },
         true},
        // The program's exchange: 51,200 bytes between two of its breaks.
        {{"the_programs_whole_exchange"},
         [](BoardSimulation& b) { return exchange(b, crc32_set, program_data(), program_break); },
         [](const BoardDesign&) { return answer_of(crc32_set.oracle(program_data())); },
         true},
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
         [](const BoardDesign&) {
             std::vector<uint8_t> all;
             for (const ParameterSet* set : {&crc32_set, &crc16_set, &crc32_set}) {
                 const std::vector<uint8_t> one = answer_of(set->oracle(block));
                 all.insert(all.end(), one.begin(), one.end());
             }
             return all;
         },
         true},
        // A break after part of a header answers nothing and starts the header afresh.
        {{"break_in_the_middle_of_the_header"},
         [](BoardSimulation& b) {
             b.send_break(shortest_break);
             send(b, std::vector<uint8_t>(crc16_set.header.begin(), crc16_set.header.begin() + 5));
             b.send_break(shortest_break);
             return quiet_then_exchange(b, crc32_set, check_bytes);
         },
         [](const BoardDesign&) { return answer_of(crc32_set.check); }},
        // Until the first break since configuration the board takes nothing for a header, so junk on the line
        // as a USB-serial chip comes up is never answered.
        {{"junk_before_the_first_break"},
         [](BoardSimulation& b) {
             send(b, random_bytes(37, 5));
             return exchange(b, crc32_set, check_bytes);
         },
         [](const BoardDesign&) { return answer_of(crc32_set.check); }},
        // A whole header and data before any break are no computation: the first break answers nothing.
        {{"no_header_before_the_first_break"},
         [](BoardSimulation& b) {
             send(b, crc32_set.header);
             send(b, check_bytes);
             b.send_break(shortest_break);
             return quiet_then_exchange(b, crc16_set, check_bytes);
         },
         [](const BoardDesign&) { return answer_of(crc16_set.check); }},
        // A byte whose stop bit is low is line noise: it does not count.
        {{"bytes_with_a_low_stop_bit_are_dropped"},
         [](BoardSimulation& b) {
             return check_exchange_with_noise(b, false, [](BoardSimulation& line) {
                 line.send_byte(0x5A, 0);
                 line.idle(1);  // a receiver finds the next start bit only once the line has risen again
             });
         },
         [](const BoardDesign&) { return answer_of(crc32_set.check); }},
        // A low on rx that is high again at the middle of its start bit is a glitch, no byte: one before the
        // header and one after every third data byte, each with time after it for a whole frame that a receiver
        // taking it would assemble (an FF, which would change the CRC).
        {{"a_glitch_is_no_start_bit"},
         [](BoardSimulation& b) {
             return check_exchange_with_noise(b, true, [](BoardSimulation& line) {
                 line.glitch(1.0 / 3);
                 line.idle(11);
             });
         },
         [](const BoardDesign&) { return answer_of(crc32_set.check); }},
        // A rx low for less than 20 bit times is a byte 00 with a low stop bit, not a break.
        {{"a_short_low_is_no_break"},
         [](BoardSimulation& b) {
             send_computation(b, crc32_set, check_bytes);
             b.send_break(19);
             b.wait_for_bytes(1, answer_wait);
             std::vector<uint8_t> sent = b.take_received();
             b.send_break(shortest_break);
             b.wait_for_bytes(wire_result_size, answer_wait);
             const std::vector<uint8_t> answer = b.take_received();
             sent.insert(sent.end(), answer.begin(), answer.end());
             return sent;
         },
         [](const BoardDesign&) { return answer_of(crc32_set.check); }},
        {{"host_three_percent_slow"},
         [](BoardSimulation& b) {
             b.set_host_bit_time(1.03);
             return exchange(b, crc32_set, block);
         },
         [](const BoardDesign&) { return answer_of(crc32_set.oracle(block)); }},
        {{"host_three_percent_fast"},
         [](BoardSimulation& b) {
             b.set_host_bit_time(0.97);
             return exchange(b, crc16_set, block, 21);  // 20 of its bit times would be shorter than 20 of the board's
         },
         [](const BoardDesign&) { return answer_of(crc16_set.oracle(block)); }},
        // The board starts a result byte only while rts_n is low: nothing while it is high, all once it falls.
        {{"result_held_while_rts_n_is_high"},
         [](BoardSimulation& b) {
             b.set_host_ready(false);
             send_computation(b, crc32_set, check_bytes);
             b.send_break(shortest_break);
             b.wait_for_bytes(wire_result_size, 2000);
             std::vector<uint8_t> sent = b.take_received();
             sent.push_back(b.cts() ? 0xCC : 0x00);  // the board holds cts_n high while it has a result to send
             b.set_host_ready(true);
             b.wait_for_bytes(wire_result_size, answer_wait);
             const std::vector<uint8_t> answer = b.take_received();
             sent.insert(sent.end(), answer.begin(), answer.end());
             return sent;
         },
         [](const BoardDesign& design) {
             std::vector<uint8_t> expected = answer_of(crc32_set.check);
             if (design.sees_rts) {
                 expected.insert(expected.begin(), 0x00);
             } else {
                 expected.push_back(0xCC);  // rts_n tied low: the result goes out at once, CTS# stays low
             }
             return expected;
         }},
        // A break while a result waits for rts_n drops the result and starts afresh.
        {{"a_break_drops_a_result_that_waits"},
         [](BoardSimulation& b) {
             b.set_host_ready(false);
             send_computation(b, crc32_set, check_bytes);
             b.send_break(shortest_break);
             b.wait_for_bytes(wire_result_size, answer_wait);
             b.send_break(shortest_break);
             b.set_host_ready(true);
             return quiet_then_exchange(b, crc16_set, check_bytes);
         },
         [](const BoardDesign& design) {
             std::vector<uint8_t> expected = answer_of(crc16_set.check);
             if (!design.sees_rts) {
                 // rts_n tied low: the first result went out at once, before the second break.
                 const std::vector<uint8_t> first = answer_of(crc32_set.check);
                 expected.insert(expected.begin(), first.begin(), first.end());
             }
             return expected;
         }},
        {{"no_result_without_the_second_break"},
         [](BoardSimulation& b) {
             send_computation(b, crc32_set, check_bytes);
             b.idle(2000);
             b.wait_for_bytes(1, answer_wait);
             return b.take_received();
         },
         [](const BoardDesign&) { return std::vector<uint8_t>{}; }},
    };
}

std::vector<GatewareRun> gateware_runs(const std::vector<BoardDesign>& designs) {
    std::vector<GatewareRun> runs;
    for (const BoardDesign& design : designs) {
        for (const GatewareCase& c : gateware_cases()) {
            if (!c.long_case || design.long_cases) runs.push_back({c, design});
        }
    }
    return runs;
}

std::string gateware_run_name(const testing::TestParamInfo<GatewareRun>& info) {
    return std::string(info.param.c.name) + "_on_" + info.param.design.name;
}

void run_gateware_case(const GatewareRun& run) {
    const std::unique_ptr<BoardSimulation> board = run.design.make();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(run.c.host(*board), run.c.expected(run.design));
    EXPECT_EQ(board->framing_errors(), 0u) << "the board sent a frame the host could not read";
}

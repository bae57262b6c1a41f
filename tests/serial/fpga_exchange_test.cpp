// The FPGA exchange against the virtual board and against a line the test watches byte by byte.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <ostream>
#include <vector>

#include "crc/crc_parameters.h"
#include "stages/fpga_crc32.h"
#include "support/board_process.h"
#include "support/crc_oracle.h"
#include "support/exchange_run.h"
#include "support/named_case.h"
#include "support/pty.h"
#include "support/scratch.h"
#include "support/test_data.h"

namespace {

using steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The header as the board's log shows it.
std::string logged_header(const WireHeader& h) {
    char text[64];
    snprintf(text, sizeof text, "header %02X %02X %02X %02X %02X %02X %02X %02X", h[0], h[1], h[2], h[3], h[4], h[5],
             h[6], h[7]);
    return text;
}

struct BoardCase : NamedCase {
    size_t file_size;
    ParameterSet set;
};

class AgainstTheBoard : public ::testing::TestWithParam<BoardCase> {};

TEST_P(AgainstTheBoard, GivesTheCrcOfTheBytesAsSent) {
    const BoardCase& c = GetParam();
    ScratchDir dir;
    const std::vector<uint8_t> bytes = random_bytes(c.file_size, static_cast<uint32_t>(c.file_size));
    dir.write("data.bin", bytes);
    BoardProcess board(dir.file("board"));
    ScopedEnv port("SIM_CRC32_PORT", dir.file("board"));

    const Outcome outcome = run_exchange(dir.file("data.bin"), crc_byte_limit, c.set.init, c.set.poly);
    const uint32_t expected = c.set.oracle(padded(bytes, crc_byte_limit));
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.result, expected);
    char logged[128];
    snprintf(logged, sizeof logged, "virtual_board: %s, 51200 data bytes, result %08X\n",
             logged_header(c.set.header).c_str(), expected);
    EXPECT_EQ(board.wait_for_log(1), logged);
}

INSTANTIATE_TEST_SUITE_P(Cases, AgainstTheBoard,
                         ::testing::Values(BoardCase{{"long_file_crc32"}, 51200 + 3000, crc32_set},
                                           BoardCase{{"long_file_crc16"}, 51200 + 3000, crc16_set},
                                           BoardCase{{"exact_file_crc32"}, 51200, crc32_set},
                                           BoardCase{{"short_file_crc32"}, 100, crc32_set},
                                           BoardCase{{"short_file_crc16"}, 100, crc16_set}),
                         case_name<BoardCase>);

// The test stands in for the board and records every byte that reaches it.
struct WireCase : NamedCase {
    size_t file_size;
    int count;
    ParameterSet set;
};

class OnTheWire : public ::testing::TestWithParam<WireCase> {};

TEST_P(OnTheWire, HeaderAndDataGoOutAsGivenAndTheAnswerIsReadMostSignificantFirst) {
    const WireCase& c = GetParam();
    ScratchDir dir;
    const std::vector<uint8_t> bytes = random_bytes(c.file_size, 11);
    dir.write("data.bin", bytes);
    PtyPair line;
    ScopedEnv port("SIM_CRC32_PORT", line.slave_path());

    const size_t expected_length = 8 + static_cast<size_t>(c.count);
    std::vector<uint8_t> received, after_answer;
    std::thread board([&] {
        received = line.read_master(expected_length, milliseconds(3000));
        // The answer comes after the closing break: the program throws away what it received 200 ms after the
        // last data byte, lifts the break and reads from 300 ms on for 2 s; 1 s is well clear of both ends.
        std::this_thread::sleep_for(milliseconds(1000));
        line.write_master({0x11, 0x13, 0x0D, 0x0A});
        after_answer = line.read_master(1, milliseconds(3000));  // ends when the program closes the port
    });
    const Outcome outcome = run_exchange(dir.file("data.bin"), c.count, c.set.init, c.set.poly);
    board.join();

    ASSERT_EQ(received.size(), expected_length);
    EXPECT_EQ(std::vector<uint8_t>(received.begin(), received.begin() + 8),
              std::vector<uint8_t>(c.set.header.begin(), c.set.header.end()));
    EXPECT_EQ(std::vector<uint8_t>(received.begin() + 8, received.end()), padded(bytes, static_cast<size_t>(c.count)));
    EXPECT_TRUE(after_answer.empty()) << "the program sent more after the data";
    EXPECT_EQ(outcome.output, "");
    // XON, XOFF, CR and LF arrive as sent.
    EXPECT_EQ(outcome.result, 0x11130D0Au);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OnTheWire,
    ::testing::Values(WireCase{{"crc32_short_file_padded_with_ff"}, 100, 300, crc32_set},
                      WireCase{{"crc16_count_below_file_size"}, 2000, 1500, crc16_set},
                      WireCase{{"count_zero_sends_the_header_alone"}, 100, 0, crc32_set}),
    case_name<WireCase>);

class BoardFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(BoardFaults, EndInTheirFailureLineOrTheRightResultAndNeverHang) {
    const FaultCase& c = GetParam();
    ScratchDir dir;
    const std::vector<uint8_t> bytes = random_bytes(crc_byte_limit, 5);
    dir.write("data.bin", bytes);
    BoardProcess board(dir.file("board"), {std::string("--fault=") + c.fault});
    ScopedEnv port("SIM_CRC32_PORT", dir.file("board"));
    const Outcome outcome = run_exchange(dir.file("data.bin"), c.count, crc32_init, crc32_poly);
    expect_fault_outcome(c, bytes, outcome, board.wait_for_log(1));
}

// More data than the line can hold, so the program is still writing when the board hangs up.
INSTANTIATE_TEST_SUITE_P(Cases, BoardFaults, ::testing::ValuesIn(fault_cases(4 * crc_byte_limit)),
                         case_name<FaultCase>);

TEST(ExchangeFailures, LineThatTakesNoMoreDataGivesWriteFailure) {
    ScratchDir dir;
    dir.write("data.bin", random_bytes(1000, 1));
    PtyPair line;  // nobody reads it, as when CTS never rises
    ScopedEnv port("SIM_CRC32_PORT", line.slave_path());
    const int descriptors = open_descriptor_count();
    const Outcome outcome = run_exchange(dir.file("data.bin"), 4 * crc_byte_limit, crc32_init, crc32_poly);
    EXPECT_EQ(outcome.output, "Can't write COM port\n");
    EXPECT_EQ(outcome.result, untouched);
    EXPECT_LT(outcome.ms, no_hang_ms);
    EXPECT_EQ(open_descriptor_count(), descriptors) << "the port or the file was left open";
}

TEST(ExchangeFailures, MissingPortGivesOpenFailureAndClosesTheFile) {
    ScratchDir dir;
    dir.write("data.bin", random_bytes(1000, 1));
    ScopedEnv port("SIM_CRC32_PORT", dir.file("no_board"));
    const int descriptors = open_descriptor_count();
    const Outcome outcome = run_exchange(dir.file("data.bin"), crc_byte_limit, crc16_init, crc16_poly);
    EXPECT_EQ(outcome.output, "Can't open COM port\n");
    EXPECT_EQ(outcome.result, untouched);
    EXPECT_EQ(open_descriptor_count(), descriptors);
}

TEST(ExchangeFailures, MissingDataFileGivesItsLineAndLeavesThePortAlone) {
    ScratchDir dir;
    // Were the port tried, its failure would show as a second line.
    ScopedEnv port("SIM_CRC32_PORT", dir.file("no_board"));
    const Outcome outcome = run_exchange(dir.file("missing.bin"), crc_byte_limit, crc32_init, crc32_poly);
    EXPECT_EQ(outcome.output, "Can't open data file\n");
    EXPECT_EQ(outcome.result, untouched);
}

class ExchangeReadErrors : public ::testing::TestWithParam<UnreadableFile> {};

// The data are read before the port opens: a file that fails to read gives its line, and the board never
// sees half an exchange.
TEST_P(ExchangeReadErrors, GiveTheDataFileLineAndLeaveTheLineUntouched) {
    const UnreadableFile& c = GetParam();
    PtyPair line;
    ScopedEnv port("SIM_CRC32_PORT", line.slave_path());
    const Outcome outcome = run_exchange(c.path, crc_byte_limit, crc32_init, crc32_poly);
    EXPECT_EQ(outcome.output, "Can't open data file\n");
    EXPECT_EQ(outcome.result, untouched);
    EXPECT_TRUE(line.read_master(1, milliseconds(400)).empty()) << "bytes reached the line";
}

INSTANTIATE_TEST_SUITE_P(Cases, ExchangeReadErrors, ::testing::ValuesIn(unreadable_files), case_name<UnreadableFile>);

}  // namespace

// The program against a line on which the test plays the board, for outcomes that no single fault of the
// virtual board gives.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/expected_output.h"
#include "support/pty.h"
#include "support/scratch.h"
#include "support/test_data.h"

namespace {

using std::chrono::milliseconds;

// The CRC-32 computation gets a wrong answer and the CRC-16 computation none: a disagreement and a missing
// result in one run, where the disagreement decides the status.
TEST(ProgramAgainstATestBoard, DisagreementWinsOverAMissingResult) {
    ScratchDir dir;
    const std::vector<uint8_t> bytes = random_bytes(51200, 31);
    dir.write("rand10mb.bin", bytes);
    PtyPair line;
    // Keeps the line up while the program closes it between its two computations.
    const int keeper = open(line.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(keeper, 0);
    const Pair reference = oracle_pair(as_sent(bytes));
    const uint32_t wrong = reference.crc32 ^ (1u << 16);

    RunningProgram run(dir.path(), "env SIM_CRC32_PORT='" + line.slave_path() + "' " SIM_CRC32_BINARY);
    const size_t exchange_length = 8 + 51200;
    EXPECT_EQ(line.read_master(exchange_length, milliseconds(5000)).size(), exchange_length);
    // The answer comes after the closing break: the program throws away what it received 200 ms after the last
    // data byte, lifts the break and reads from 300 ms on for 2 s; 1 s is well clear of both ends.
    std::this_thread::sleep_for(milliseconds(1000));
    line.write_master({static_cast<uint8_t>(wrong >> 24), static_cast<uint8_t>(wrong >> 16),
                       static_cast<uint8_t>(wrong >> 8), static_cast<uint8_t>(wrong)});
    EXPECT_EQ(line.read_master(exchange_length, milliseconds(5000)).size(), exchange_length);
    const RunResult result = run.wait();  // the second computation waits for its answer in vain
    close(keeper);

    const std::string no_answer = line.slave_path() + ": received 0 of 4 bytes in {ms} ms";
    EXPECT_EQ(result.output, expected_run(bytes, "", "Can't read FPGA result\n", 1u << 16));
    EXPECT_EQ(with_times_hidden(result.errors),
              "sim_crc32: " + no_answer + "\n" + silent_board_hint + "sim_crc32: the FPGA stage's CRC32 " + hex("%08X", wrong) +
                  " differs from the reference's " + hex("%08X", reference.crc32) +
                  "; no FPGA CRC16: Can't read FPGA result; run with +locate to find the first byte where they part\n");
    EXPECT_EQ(result.status, 2);
}

}  // namespace

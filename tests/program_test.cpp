// The sim_crc32 program as a user runs it: in a scratch directory, with its output and exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/board_process.h"
#include "support/expected_output.h"
#include "support/scratch.h"

namespace {

const char* const data_file = "rand10mb.bin";

// Every run names its port, so that no test reaches a real serial device: a virtual board's link, or a
// path where there is nothing.
RunResult run_program(const ScratchDir& dir, const std::string& port, const std::string& arguments = "") {
    return run_in(dir.path(), "env SIM_CRC32_PORT='" + port + "' " + SIM_CRC32_BINARY + arguments);
}

TEST(Program, WithoutDataFileSaysSoAndFails) {
    ScratchDir dir;
    const RunResult run = run_program(dir, dir.file("no_board"));
    EXPECT_EQ(run.output, "Can't open in file\n");
    EXPECT_EQ(run.status, 255);
}

TEST(Program, CheckStringGivesPublishedValuesInTheModelStage) {
    ScratchDir dir;
    const std::vector<uint8_t> text{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    dir.write(data_file, text);
    BoardProcess board(dir.file("board"));
    const RunResult run = run_program(dir, dir.file("board"));
    const Pair padded = oracle_pair(as_sent(text));
    EXPECT_EQ(run.output,
              "Finish Verilated VerilogHDL CRC calcrate\n"
              "Finish Verilated VerilogHDL CRC calcrate\n"
              "VerilogHDL - CRC32 calcrate\n"
              "CRC32 = 0376E6E7\n"
              "CRC16 = 29B1\n" +
                  reference_stage(padded) + fpga_stage(padded));
    EXPECT_EQ(run.status, 0);
}

TEST(Program, LongFileGivesThreeEqualReportsOverItsFirst51200Bytes) {
    ScratchDir dir;
    const std::vector<uint8_t> bytes = random_bytes(51200 + 4096, 2026);
    dir.write(data_file, bytes);
    BoardProcess board(dir.file("board"));
    const Pair expected = oracle_pair({bytes.begin(), bytes.begin() + 51200});
    const RunResult run = run_program(dir, dir.file("board"));
    EXPECT_EQ(run.output, complete_run(expected, expected, expected));
    EXPECT_EQ(run.status, 0);
}

TEST(Program, ShortFileGivesAModelReportUnlikeTheOtherTwo) {
    ScratchDir dir;
    const std::vector<uint8_t> bytes = random_bytes(100, 7);
    dir.write(data_file, bytes);
    BoardProcess board(dir.file("board"));
    const Pair model = oracle_pair(bytes);
    const Pair padded = oracle_pair(as_sent(bytes));
    ASSERT_NE(model.crc32, padded.crc32);
    const RunResult run = run_program(dir, dir.file("board"));
    EXPECT_EQ(run.output, complete_run(model, padded, padded));
    EXPECT_EQ(run.status, 0);
}

TEST(Program, ArgumentsChangeNothing) {
    ScratchDir dir;
    const std::vector<uint8_t> bytes = random_bytes(51200, 9);
    dir.write(data_file, bytes);
    BoardProcess board(dir.file("board"));
    const RunResult run = run_program(dir, dir.file("board"), " --help other.bin");
    EXPECT_EQ(run.output, complete_run(oracle_pair(bytes), oracle_pair(bytes), oracle_pair(bytes)));
    EXPECT_EQ(run.status, 0);
}

TEST(Program, WithoutBoardTheFpgaStageSaysSoAndRepeatsTheReference) {
    ScratchDir dir;
    const std::vector<uint8_t> bytes = random_bytes(51200, 10);
    dir.write(data_file, bytes);
    const Pair expected = oracle_pair(bytes);
    const RunResult run = run_program(dir, dir.file("no_board"));
    EXPECT_EQ(run.output,
              model_stage(expected) + reference_stage(expected) + fpga_stage(expected, "Can't open COM port\n"));
    EXPECT_EQ(run.status, 0);
}

TEST(Program, FpgaReportShowsWhatTheBoardAnswered) {
    ScratchDir dir;
    const std::vector<uint8_t> bytes = random_bytes(51200, 12);
    dir.write(data_file, bytes);
    BoardProcess board(dir.file("board"), {"--fault=flip"});
    const Pair expected = oracle_pair(bytes);
    const Pair flipped{expected.crc32 ^ (1u << 16), expected.crc16 ^ (1u << 16)};
    const RunResult run = run_program(dir, dir.file("board"));
    EXPECT_EQ(run.output, complete_run(expected, expected, flipped));
    EXPECT_EQ(run.status, 0);
}

}  // namespace

// The sim_crc32 program as a user runs it: in a scratch directory, with its output and exit status.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/crc_oracle.h"
#include "support/scratch.h"

namespace {

const char* const data_file = "rand10mb.bin";

std::string hex(const char* format, uint32_t value) {
    char text[16];
    snprintf(text, sizeof text, format, value);
    return text;
}

std::string report(uint32_t crc32, uint32_t crc16) {
    return "CRC32 = " + hex("%08X", crc32) + "\n" + "CRC16 = " + hex("%04X", crc16 >> 16) + "\n";
}

struct Pair {
    uint32_t crc32;
    uint32_t crc16;
};

Pair oracle_pair(const std::vector<uint8_t>& bytes) { return {oracle_crc32(bytes), oracle_crc16(bytes)}; }

// The first 51200 bytes of a file as the reference sees them: missing bytes read as FF.
std::vector<uint8_t> as_sent(std::vector<uint8_t> bytes) {
    bytes.resize(51200, 0xFF);
    return bytes;
}

std::string complete_run(Pair model, Pair reference) {
    return "Finish Verilated VerilogHDL CRC calcrate\n"
           "Finish Verilated VerilogHDL CRC calcrate\n"
           "VerilogHDL - CRC32 calcrate\n" +
           report(model.crc32, model.crc16) +
           "Finish C++ CRC32 calcrate\n"
           "Finish C++ CRC16 calcrate\n" +
           report(reference.crc32, reference.crc16);
}

RunResult run_program(const ScratchDir& dir) { return run_in(dir.path(), SIM_CRC32_BINARY); }

TEST(Program, WithoutDataFileSaysSoAndFails) {
    ScratchDir dir;
    const RunResult run = run_program(dir);
    EXPECT_EQ(run.output, "Can't open in file\n");
    EXPECT_EQ(run.status, 255);
}

TEST(Program, CheckStringGivesPublishedValuesInTheModelStage) {
    ScratchDir dir;
    const std::vector<uint8_t> text{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    dir.write(data_file, text);
    const RunResult run = run_program(dir);
    EXPECT_EQ(run.output,
              "Finish Verilated VerilogHDL CRC calcrate\n"
              "Finish Verilated VerilogHDL CRC calcrate\n"
              "VerilogHDL - CRC32 calcrate\n"
              "CRC32 = 0376E6E7\n"
              "CRC16 = 29B1\n"
              "Finish C++ CRC32 calcrate\n"
              "Finish C++ CRC16 calcrate\n" +
                  report(oracle_crc32(as_sent(text)), oracle_crc16(as_sent(text))));
    EXPECT_EQ(run.status, 0);
}

TEST(Program, LongFileGivesEqualReportsOverItsFirst51200Bytes) {
    ScratchDir dir;
    const std::vector<uint8_t> bytes = random_bytes(51200 + 4096, 2026);
    dir.write(data_file, bytes);
    const Pair expected = oracle_pair({bytes.begin(), bytes.begin() + 51200});
    const RunResult run = run_program(dir);
    EXPECT_EQ(run.output, complete_run(expected, expected));
    EXPECT_EQ(run.status, 0);
}

TEST(Program, ShortFileGivesDifferentReports) {
    ScratchDir dir;
    const std::vector<uint8_t> bytes = random_bytes(100, 7);
    dir.write(data_file, bytes);
    const Pair model = oracle_pair(bytes);
    const Pair reference = oracle_pair(as_sent(bytes));
    ASSERT_NE(model.crc32, reference.crc32);
    const RunResult run = run_program(dir);
    EXPECT_EQ(run.output, complete_run(model, reference));
    EXPECT_EQ(run.status, 0);
}

TEST(Program, ArgumentsChangeNothing) {
    ScratchDir dir;
    const std::vector<uint8_t> bytes = random_bytes(51200, 9);
    dir.write(data_file, bytes);
    const RunResult run = run_in(dir.path(), std::string(SIM_CRC32_BINARY) + " --help other.bin");
    EXPECT_EQ(run.output, complete_run(oracle_pair(bytes), oracle_pair(bytes)));
    EXPECT_EQ(run.status, 0);
}

}  // namespace

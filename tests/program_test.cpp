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

std::string model_stage(uint32_t crc32, uint32_t crc16) {
    return "Finish Verilated VerilogHDL CRC calcrate\n"
           "Finish Verilated VerilogHDL CRC calcrate\n"
           "VerilogHDL - CRC32 calcrate\n"
           "CRC32 = " + hex("%08X", crc32) + "\n"
           "CRC16 = " + hex("%04X", crc16 >> 16) + "\n";
}

RunResult run_program(const ScratchDir& dir) { return run_in(dir.path(), SIM_CRC32_BINARY); }

TEST(Program, WithoutDataFileSaysSoAndFails) {
    ScratchDir dir;
    const RunResult run = run_program(dir);
    EXPECT_EQ(run.output, "Can't open in file\n");
    EXPECT_EQ(run.status, 255);
}

TEST(Program, CheckStringGivesPublishedValues) {
    ScratchDir dir;
    dir.write(data_file, {'1', '2', '3', '4', '5', '6', '7', '8', '9'});
    const RunResult run = run_program(dir);
    EXPECT_EQ(run.output,
              "Finish Verilated VerilogHDL CRC calcrate\n"
              "Finish Verilated VerilogHDL CRC calcrate\n"
              "VerilogHDL - CRC32 calcrate\n"
              "CRC32 = 0376E6E7\n"
              "CRC16 = 29B1\n");
    EXPECT_EQ(run.status, 0);
}

TEST(Program, LongFileCoversItsFirst51200Bytes) {
    ScratchDir dir;
    const std::vector<uint8_t> bytes = random_bytes(51200 + 4096, 2026);
    dir.write(data_file, bytes);
    const std::vector<uint8_t> head(bytes.begin(), bytes.begin() + 51200);
    const RunResult run = run_program(dir);
    EXPECT_EQ(run.output, model_stage(oracle_crc32(head), oracle_crc16(head)));
    EXPECT_EQ(run.status, 0);
}

TEST(Program, ArgumentsChangeNothing) {
    ScratchDir dir;
    dir.write(data_file, {'1', '2', '3', '4', '5', '6', '7', '8', '9'});
    const RunResult run = run_in(dir.path(), std::string(SIM_CRC32_BINARY) + " --help other.bin");
    EXPECT_EQ(run.output, model_stage(0x0376E6E7u, 0x29B10000u));
    EXPECT_EQ(run.status, 0);
}

}  // namespace

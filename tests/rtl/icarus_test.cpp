// The RTL under Icarus Verilog: its test bench run as a user runs it, against the software reference and the oracle.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "crc/crc_parameters.h"
#include "stages/cpp_crc32.h"
#include "support/crc_oracle.h"
#include "support/named_case.h"
#include "support/scratch.h"
#include "support/test_data.h"

namespace {

std::string report(uint32_t crc32, uint32_t crc16) {
    char text[64];
    snprintf(text, sizeof text, "CRC32 = %08X\nCRC16 = %04X\n", crc32, crc16 >> 16);
    return text;
}

RunResult run_testbench(const ScratchDir& dir, const std::string& arguments) {
    return run_in(dir.path(), std::string(VVP_EXECUTABLE) + " -n '" + RTL_TESTBENCH_VVP + "' " + arguments);
}

// The reference routine's pair for the first count bytes of a file.
std::string reference_report(const std::string& path, int count) {
    uint32_t crc32 = 0;
    uint32_t crc16 = 0;
    testing::internal::CaptureStdout();
    cpp_crc_calc(path.c_str(), count, crc32_init, crc32_poly, &crc32);
    cpp_crc_calc(path.c_str(), count, crc16_init, crc16_poly, &crc16);
    testing::internal::GetCapturedStdout();
    return report(crc32, crc16);
}

TEST(Icarus, CheckStringGivesPublishedValues) {
    ScratchDir dir;
    dir.write("check.bin", check_bytes);
    const RunResult run = run_testbench(dir, "+file=check.bin");
    EXPECT_EQ(run.output, "CRC32 = 0376E6E7\nCRC16 = 29B1\n");
    EXPECT_EQ(run.output, reference_report(dir.file("check.bin"), 9));
    EXPECT_EQ(run.status, 0);
}

// A file longer than the limit: only its first 51200 bytes count, as in every stage of the program.
TEST(Icarus, RandomFileAgreesWithReferenceOverTheFirst51200Bytes) {
    ScratchDir dir;
    const std::vector<uint8_t> bytes = random_bytes(crc_byte_limit + 1000, 71);
    dir.write("random.bin", bytes);
    const RunResult run = run_testbench(dir, "+file=random.bin");
    EXPECT_EQ(run.output, reference_report(dir.file("random.bin"), crc_byte_limit));
    const std::vector<uint8_t> first(bytes.begin(), bytes.begin() + crc_byte_limit);
    EXPECT_EQ(run.output, report(oracle_crc32(first), oracle_crc16(first)));
    EXPECT_EQ(run.status, 0);
}

struct LimitCase : NamedCase {
    size_t file_size;
    const char* limit;
    size_t bytes_used;
};

class IcarusLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(IcarusLimit, CoversTheFirstBytesUpToLimitOrEndOfFile) {
    const LimitCase& c = GetParam();
    ScratchDir dir;
    const std::vector<uint8_t> bytes = random_bytes(c.file_size, 72);
    dir.write("data.bin", bytes);
    const RunResult run = run_testbench(dir, std::string("+file=data.bin +limit=") + c.limit);
    const std::vector<uint8_t> used(bytes.begin(), bytes.begin() + c.bytes_used);
    EXPECT_EQ(run.output, report(oracle_crc32(used), oracle_crc16(used)));
    EXPECT_EQ(run.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, IcarusLimit,
                         ::testing::Values(LimitCase{{"limit_below_size"}, 3000, "1000", 1000},
                                           LimitCase{{"limit_above_size"}, 700, "5000", 700},
                                           LimitCase{{"limit_zero_gives_init"}, 100, "0", 0},
                                           LimitCase{{"empty_file_gives_init"}, 0, "10", 0}),
                         case_name<LimitCase>);

struct BadLimit : NamedCase {
    const char* limit;
};

class IcarusBadLimit : public ::testing::TestWithParam<BadLimit> {};

TEST_P(IcarusBadLimit, IsNamedAndFailsInsteadOfComputing) {
    ScratchDir dir;
    dir.write("data.bin", check_bytes);
    const RunResult run = run_testbench(dir, std::string("+file=data.bin +limit=") + GetParam().limit);
    EXPECT_EQ(run.output, std::string("+limit=") + GetParam().limit + " is not a count of bytes\n");
    EXPECT_EQ(run.status, 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, IcarusBadLimit,
                         ::testing::Values(BadLimit{{"letters"}, "abc"}, BadLimit{{"digits_then_letters"}, "12x"},
                                           BadLimit{{"empty"}, ""}, BadLimit{{"negative"}, "-5"},
                                           BadLimit{{"past_the_largest_count"}, "99999999999"}),
                         case_name<BadLimit>);

TEST(Icarus, MissingFileSaysSoAndFails) {
    ScratchDir dir;
    const RunResult run = run_testbench(dir, "+file=missing.bin");
    EXPECT_EQ(run.output, "Can't open data file\n");
    EXPECT_EQ(run.status, 1);
}

TEST(Icarus, WithoutFileArgumentShowsUsageAndFails) {
    ScratchDir dir;
    const RunResult run = run_testbench(dir, "");
    EXPECT_EQ(run.output, "usage: vvp tb_crc32_sync8.vvp +file=PATH [+limit=N]\n");
    EXPECT_EQ(run.status, 2);
}

}  // namespace

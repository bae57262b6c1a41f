// The software reference CRC over files, against published values and an independent oracle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crc/crc_parameters.h"
#include "report/failure_report.h"
#include "stages/cpp_crc32.h"
#include "support/crc_oracle.h"
#include "support/named_case.h"
#include "support/scratch.h"
#include "support/test_data.h"

namespace {

struct ReferenceCase : NamedCase {
    std::vector<uint8_t> file;
    int count;
    uint32_t init;
    uint32_t poly;
    uint32_t expected;
};

std::vector<ReferenceCase> reference_cases() {
    const std::vector<uint8_t> hundred = random_bytes(100, 100);
    const std::vector<uint8_t> none;
    return {
        {{"check_crc32"}, check_bytes, 9, crc32_init, crc32_poly, crc32_set.check},
        {{"check_crc16"}, check_bytes, 9, crc16_init, crc16_poly, crc16_set.check},
        {{"abc_crc32"}, bytes_of("abc"), 3, crc32_init, crc32_poly, crc32_set.abc},
        {{"abc_crc16"}, bytes_of("abc"), 3, crc16_init, crc16_poly, crc16_set.abc},
        {{"count_zero_gives_init"}, bytes_of("abc"), 0, 0x13572468u, crc32_poly, 0x13572468u},
        {{"negative_count_gives_init"}, bytes_of("abc"), -5, crc16_init, crc16_poly, crc16_init},
        {{"count_below_length"}, bytes_of("123456789abc"), 9, crc32_init, crc32_poly, 0x0376E6E7u},
        {{"empty_file_is_all_ff_crc32"}, none, 51200, crc32_init, crc32_poly, oracle_crc32(padded(none, 51200))},
        {{"empty_file_is_all_ff_crc16"}, none, 51200, crc16_init, crc16_poly, oracle_crc16(padded(none, 51200))},
        {{"short_file_padded_crc32"}, hundred, 51200, crc32_init, crc32_poly, oracle_crc32(padded(hundred, 51200))},
        {{"short_file_padded_crc16"}, hundred, 51200, crc16_init, crc16_poly, oracle_crc16(padded(hundred, 51200))},
    };
}

class ReferenceTable : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(ReferenceTable, GivesExpectedCrc) {
    const ReferenceCase& c = GetParam();
    ScratchDir dir;
    dir.write("data.bin", c.file);
    uint32_t result = 0xA5A5A5A5u;
    cpp_crc_calc(dir.file("data.bin").c_str(), c.count, c.init, c.poly, &result);
    EXPECT_EQ(result, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReferenceTable, ::testing::ValuesIn(reference_cases()), case_name<ReferenceCase>);

TEST(Reference, UnopenableFileLeavesResultAndSaysSo) {
    ScratchDir dir;
    uint32_t result = 0xA5A5A5A5u;
    testing::internal::CaptureStdout();
    FailureReport().report(cpp_crc_calc(dir.file("missing.bin").c_str(), 51200, crc32_init, crc32_poly, &result));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't open data file\n");
    EXPECT_EQ(result, 0xA5A5A5A5u);
}

class ReferenceReadErrors : public ::testing::TestWithParam<UnreadableFile> {};

// A read error is no end of the file, whose bytes would count as FF: the computation gives no result.
TEST_P(ReferenceReadErrors, LeaveResultAndSaySo) {
    const UnreadableFile& c = GetParam();
    uint32_t result = 0xA5A5A5A5u;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const CrcOutcome outcome = cpp_crc_calc(c.path, 51200, crc32_init, crc32_poly, &result);
    EXPECT_FALSE(outcome.produced);
    FailureReport().report(outcome);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't open data file\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("sim_crc32: ") + c.path + ": " + c.reason + "\n");
    EXPECT_EQ(result, 0xA5A5A5A5u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReferenceReadErrors, ::testing::ValuesIn(unreadable_files), case_name<UnreadableFile>);

TEST(Reference, AgreesWithOracleOnRandomData) {
    ScratchDir dir;
    for (uint32_t seed = 1; seed <= 5; ++seed) {
        const std::vector<uint8_t> bytes = random_bytes(60000 + 997 * seed, seed);
        dir.write("data.bin", bytes);
        const std::vector<uint8_t> head(bytes.begin(), bytes.begin() + 51200);
        uint32_t crc32 = 0;
        uint32_t crc16 = 0;
        cpp_crc_calc(dir.file("data.bin").c_str(), 51200, crc32_init, crc32_poly, &crc32);
        cpp_crc_calc(dir.file("data.bin").c_str(), 51200, crc16_init, crc16_poly, &crc16);
        EXPECT_EQ(crc32, oracle_crc32(head)) << "seed " << seed;
        EXPECT_EQ(crc16, oracle_crc16(head)) << "seed " << seed;
    }
}

}  // namespace

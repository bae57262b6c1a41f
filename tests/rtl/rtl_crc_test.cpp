// The RTL's CRC routine against the hand model through the real driver, the software reference and the oracle.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "stages/cpp_crc32.h"
#include "stages/sim_driver.h"
#include "verilated/rtl_crc.h"
#include "verilated.h"
#include "support/crc_oracle.h"
#include "support/named_case.h"
#include "support/scratch.h"
#include "support/test_data.h"

namespace {

uint32_t rtl_crc(const std::vector<uint8_t>& bytes, uint32_t init, uint32_t poly) {
    return rtl_crc_calc(bytes.data(), bytes.size(), init, poly);
}

// The hand model's CRC, computed the way the program's model stage computes it.
uint32_t hand_model_crc(const std::vector<uint8_t>& bytes, uint32_t init, uint32_t poly) {
    top = new Vcrc32_sync8("TOP");
    main_time = 0;
    reset_engine();
    FILE* stream = stream_of(bytes);
    uint32_t result = 0;
    testing::internal::CaptureStdout();
    crc_file_calc(stream, init, poly, &result);
    testing::internal::GetCapturedStdout();
    fclose(stream);
    delete top;
    top = nullptr;
    return result;
}

uint32_t reference_crc(const std::vector<uint8_t>& bytes, uint32_t init, uint32_t poly) {
    ScratchDir dir;
    dir.write("data.bin", bytes);
    uint32_t result = ~init;
    testing::internal::CaptureStdout();
    cpp_crc_calc(dir.file("data.bin").c_str(), static_cast<int>(bytes.size()), init, poly, &result);
    testing::internal::GetCapturedStdout();
    return result;
}

struct RtlCase : NamedCase {
    std::vector<uint8_t> bytes;
    uint32_t init;
    uint32_t poly;
};

std::vector<RtlCase> rtl_cases() {
    return {
        {{"empty"}, {}, crc32_init, crc32_poly},
        {{"one_byte_crc32"}, {0x80}, crc32_init, crc32_poly},
        {{"one_byte_crc16"}, {0x01}, crc16_init, crc16_poly},
        {{"random_crc32"}, random_bytes(crc_byte_limit, 61), crc32_init, crc32_poly},
        {{"random_crc16"}, random_bytes(crc_byte_limit, 62), crc16_init, crc16_poly},
        {{"other_parameters"}, random_bytes(999, 63), 0x0000FFFFu, 0x1EDC6F41u},
    };
}

class RtlCrcTable : public ::testing::TestWithParam<RtlCase> {};

TEST_P(RtlCrcTable, AgreesWithHandModelAndReference) {
    const RtlCase& c = GetParam();
    const uint32_t rtl = rtl_crc(c.bytes, c.init, c.poly);
    EXPECT_EQ(rtl, hand_model_crc(c.bytes, c.init, c.poly));
    EXPECT_EQ(rtl, reference_crc(c.bytes, c.init, c.poly));
}

INSTANTIATE_TEST_SUITE_P(Cases, RtlCrcTable, ::testing::ValuesIn(rtl_cases()), case_name<RtlCase>);

TEST(RtlCrc, CheckStringGivesPublishedValues) {
    EXPECT_EQ(rtl_crc(check_bytes, crc32_init, crc32_poly), crc32_set.check);
    EXPECT_EQ(rtl_crc(check_bytes, crc16_init, crc16_poly), crc16_set.check);
}

TEST(RtlCrc, EmptyInputGivesInit) { EXPECT_EQ(rtl_crc({}, 0x13572468u, crc32_poly), 0x13572468u); }

TEST(RtlCrc, RandomDataAgreesWithOracle) {
    const std::vector<uint8_t> bytes = random_bytes(10000, 64);
    EXPECT_EQ(rtl_crc(bytes, crc32_init, crc32_poly), oracle_crc32(bytes));
    EXPECT_EQ(rtl_crc(bytes, crc16_init, crc16_poly), oracle_crc16(bytes));
}

// Verilator keeps a destroyed context as the thread's current one; after the routine the thread must be
// back on the default context, where the hand model takes its power-on values from.
TEST(RtlCrc, LeavesTheThreadOnTheDefaultContext) {
    VerilatedContext* const default_context = Verilated::defaultContextp();  // made before, as in a run
    rtl_crc(bytes_of("1"), crc32_init, crc32_poly);
    EXPECT_EQ(Verilated::threadContextp(), default_context);
    const Vcrc32_sync8 hand("TOP");
    EXPECT_EQ(hand.crc_reg, 0u);
}

}  // namespace

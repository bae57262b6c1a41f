// The simulation driver: its timing, its handshake and the CRC it computes through the model.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "sim_crc32.h"
#include "support/crc_oracle.h"
#include "support/scratch.h"
#include "support/test_data.h"

namespace {

class DriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        top = new Vcrc32_sync8("TOP");
        main_time = 0;
    }
    void TearDown() override {
        delete top;
        top = nullptr;
    }

    // The model's CRC of a stream holding bytes; also checks the stage's line.
    uint32_t model_crc(const std::vector<uint8_t>& bytes, uint32_t init, uint32_t poly) {
        FILE* stream = stream_of(bytes);
        uint32_t result = 0x5A5A5A5Au;
        testing::internal::CaptureStdout();
        crc_file_calc(stream, init, poly, &result);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Finish Verilated VerilogHDL CRC calcrate\n");
        fclose(stream);
        return result;
    }
};

TEST_F(DriverTest, TimeStampFollowsMainTime) {
    main_time = 0xFFFFFFFFu;
    EXPECT_EQ(sc_time_stamp(), 4294967295.0);
    main_time = 7;
    EXPECT_EQ(sc_time_stamp(), 7.0);
}

TEST_F(DriverTest, PulseAdvancesTimeByTwoAndLeavesClockLow) {
    pulse_clock();
    EXPECT_EQ(main_time, 2u);
    EXPECT_EQ(top->clk, 0);
    EXPECT_EQ(top->clk_last, 1) << "the last evaluation saw the clock high";
}

TEST_F(DriverTest, ResetTakesFourTimeStepsAndLeavesEngineIdle) {
    reset_engine();
    EXPECT_EQ(main_time, 4u);
    EXPECT_EQ(top->rst, 0);
    EXPECT_EQ(top->crc, 0xFFFFFFFFu);
    EXPECT_EQ(top->ready, 1);
}

TEST_F(DriverTest, ByteCostsNinePulsesAndCarriesCrcIntoInit) {
    reset_engine();
    top->poly = crc32_poly;
    top->init = crc32_init;
    top->load = 1;
    pulse_clock();
    const uint32_t before = main_time;
    crc32_byte_out(0x131);  // only the low 8 bits reach the port
    EXPECT_EQ(main_time - before, 18u);
    EXPECT_EQ(top->data, 0x31);
    EXPECT_EQ(top->valid, 0);
    EXPECT_EQ(top->ready, 1);
    EXPECT_EQ(top->init, top->crc);
    EXPECT_EQ(top->crc, oracle_crc32({0x31}));
}

TEST_F(DriverTest, FileCalcAdvancesTimeByTwoPlusEighteenPerByte) {
    reset_engine();
    for (size_t n : {size_t{0}, size_t{1}, size_t{9}, size_t{1000}}) {
        const uint32_t before = main_time;
        model_crc(random_bytes(n, 7), crc32_init, crc32_poly);
        EXPECT_EQ(main_time - before, 2 + 18 * n) << n << " bytes";
        EXPECT_EQ(top->load, 1);
        EXPECT_EQ(top->valid, 0);
        EXPECT_EQ(top->clk, 0);
    }
}

TEST_F(DriverTest, EmptyStreamGivesInit) {
    reset_engine();
    EXPECT_EQ(model_crc({}, crc32_init, crc32_poly), 0xFFFFFFFFu);
    EXPECT_EQ(model_crc({}, 0x12340000u, crc16_poly), 0x12340000u);
}

TEST_F(DriverTest, StreamLongerThanLimitIsReadForExactlyTheLimit) {
    reset_engine();
    const std::vector<uint8_t> bytes = random_bytes(crc_byte_limit + 777, 11);
    FILE* stream = stream_of(bytes);
    uint32_t result = 0;
    testing::internal::CaptureStdout();
    crc_file_calc(stream, crc32_init, crc32_poly, &result);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ftell(stream), crc_byte_limit) << "the rest stays unread";
    fclose(stream);
    const std::vector<uint8_t> head(bytes.begin(), bytes.begin() + crc_byte_limit);
    EXPECT_EQ(result, oracle_crc32(head));
}

TEST_F(DriverTest, ShortStreamContributesOnlyItsBytes) {
    reset_engine();
    const std::vector<uint8_t> bytes = random_bytes(100, 5);
    EXPECT_EQ(model_crc(bytes, crc32_init, crc32_poly), oracle_crc32(bytes));
}

TEST_F(DriverTest, TwoCallsWithDifferentSetsNeedNoReset) {
    reset_engine();
    const std::vector<uint8_t> bytes = random_bytes(4096, 3);
    EXPECT_EQ(model_crc(bytes, crc32_init, crc32_poly), oracle_crc32(bytes));
    EXPECT_EQ(model_crc(bytes, crc16_init, crc16_poly), oracle_crc16(bytes));
    EXPECT_EQ(model_crc(bytes, crc32_init, crc32_poly), oracle_crc32(bytes));
}

TEST_F(DriverTest, CheckValues) {
    reset_engine();
    EXPECT_EQ(model_crc(check_bytes, crc32_init, crc32_poly), crc32_set.check);
    EXPECT_EQ(model_crc(check_bytes, crc16_init, crc16_poly), crc16_set.check);
}

TEST_F(DriverTest, RandomDataAgreesWithOracle) {
    reset_engine();
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        const std::vector<uint8_t> bytes = random_bytes(1000 * seed + seed, seed);
        EXPECT_EQ(model_crc(bytes, crc32_init, crc32_poly), oracle_crc32(bytes)) << "seed " << seed;
        EXPECT_EQ(model_crc(bytes, crc16_init, crc16_poly), oracle_crc16(bytes)) << "seed " << seed;
    }
}

}  // namespace

// The simulation driver: its timing, its handshake and the CRC it computes through the model.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/data_file.h"
#include "platform/interruption.h"
#include "stages/sim_driver.h"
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

// The model stage's result says how many bytes it covered: the whole stream up to the byte limit, across the
// blocks between two looks at an interruption.
TEST_F(DriverTest, ResultCountsTheBytesFed) {
    for (const int size : {0, 1, model_interruption_bytes - 1, model_interruption_bytes, model_interruption_bytes + 1,
                           crc_byte_limit - 1, crc_byte_limit, crc_byte_limit + 777}) {
        reset_engine();
        FILE* stream = stream_of(random_bytes(static_cast<size_t>(size), 12));
        uint32_t result = 0;
        testing::internal::CaptureStdout();
        const CrcOutcome outcome = crc_file_calc(stream, crc32_init, crc32_poly, &result);
        testing::internal::GetCapturedStdout();
        fclose(stream);
        EXPECT_TRUE(outcome.produced) << size;
        EXPECT_EQ(outcome.bytes, std::min(size, crc_byte_limit)) << size;
    }
}

class DriverReadErrors : public DriverTest, public ::testing::WithParamInterface<UnreadableFile> {};

// A read error is no end of the file: the computation gives no result rather than one over the bytes before it.
TEST_P(DriverReadErrors, GiveNoResultAndPrintNothing) {
    const UnreadableFile& c = GetParam();
    reset_engine();
    Cause cause;
    FILE* stream = data_file_open(c.path, &cause);
    ASSERT_NE(stream, nullptr) << cause.text;
    uint32_t result = 0x5A5A5A5Au;
    testing::internal::CaptureStdout();
    const CrcOutcome outcome = crc_file_calc(stream, crc32_init, crc32_poly, &result);
    EXPECT_FALSE(outcome.produced);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    fclose(stream);
    EXPECT_EQ(result, 0x5A5A5A5Au);
    EXPECT_EQ(outcome.cause.text, std::string(data_file_path()) + ": " + c.reason);
    EXPECT_EQ(outcome.cause.kind, CauseKind::read_error);
}

INSTANTIATE_TEST_SUITE_P(Cases, DriverReadErrors, ::testing::ValuesIn(unreadable_files), case_name<UnreadableFile>);

// A stream of endless bytes, one a read, that raises SIGINT as it serves byte number signal_at.
struct SignallingSource {
    long served = 0;
    long signal_at = 0;
};

ssize_t serve_one_byte(void* cookie, char* buffer, size_t) {
    auto* source = static_cast<SignallingSource*>(cookie);
    if (source->served == source->signal_at) raise(SIGINT);
    buffer[0] = static_cast<char>(source->served * 7);
    ++source->served;
    return 1;
}

// In a process of its own, since an interruption stays for good: the computation ends within a block of
// bytes of the signal, with no result and no line. The exit status says which check failed.
void compute_through_a_signal() {
    interruption_watch();
    top = new Vcrc32_sync8("TOP");
    reset_engine();
    SignallingSource source;
    source.signal_at = 1000;
    FILE* stream = fopencookie(&source, "r", cookie_io_functions_t{serve_one_byte, nullptr, nullptr, nullptr});
    if (stream == nullptr) _exit(10);
    FILE* output = tmpfile();
    if (output == nullptr || dup2(fileno(output), STDOUT_FILENO) < 0) _exit(11);
    uint32_t result = 0x5A5A5A5Au;
    const bool computed = crc_file_calc(stream, crc32_init, crc32_poly, &result).produced;
    fflush(stdout);
    if (computed) _exit(1);
    if (source.served > source.signal_at + model_interruption_bytes) _exit(2);
    if (result != 0x5A5A5A5Au) _exit(3);
    if (ftell(output) != 0) _exit(4);
    _exit(0);
}

TEST(DriverInterruption, EndsTheComputationWithinABlockOfBytes) {
    EXPECT_EXIT(compute_through_a_signal(), testing::ExitedWithCode(0), "");
}

}  // namespace

// Further parameter sets as their user runs them: every set through all three stages with its line, and an engine
// fault that only further sets show.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "crc/random_sets.h"
#include "program/stuck_poly_bit/engine_fault.h"
#include "report/display.h"
#include "stages/cpp_crc32.h"
#include "support/board_process.h"
#include "support/board_scratch.h"
#include "support/expected_output.h"
#include "support/program_run.h"
#include "support/published_crcs.h"
#include "support/scratch.h"
#include "support/test_data.h"

namespace {

// Every set of the catalogue after the run's own two: standard output as ever, a line each on standard error with
// Boost's values for the data as each stage takes them, and the verdict over them all.
TEST(FurtherSets, AllOfTheCatalogueEachWithItsLine) {
    const Bytes data = random_bytes(51200, 30);
    auto&& [dir, board] = BoardScratch(data);
    const RunResult run = run_on_the_board(dir, SIM_CRC32_BINARY " +crc+sets=all");
    const Pair pair = oracle_pair(as_sent(data));
    EXPECT_EQ(run.output, complete_run(pair, pair, pair));
    const size_t total = 2 + published_crcs().size();
    std::string errors;
    size_t number = 3;
    for (const Published& crc : published_crcs()) {
        const std::string value = digits(crc.width, crc.register_of(as_sent(data)));
        std::string parameters = "width " + std::to_string(crc.width) + ", poly " + digits(crc.width, crc.poly) +
                                 ", init " + digits(crc.width, crc.init);
        if (crc.xorout != 0) parameters += ", final XOR " + digits(crc.width, crc.xorout) + " applied on the host";
        errors += "sim_crc32: set " + std::to_string(number++) + " of " + std::to_string(total) + ", " + crc.name +
                  " (" + parameters + "): model " + value + ", reference " + value + ", FPGA " + value + ": agree\n";
    }
    errors += "sim_crc32: all three stages agree: CRC32 = " + hex("%08X", pair.crc32) + ", CRC16 = " +
              hex("%04X", pair.crc16 >> 16) + ", and so do the " + std::to_string(published_crcs().size()) +
              " further parameter sets\n";
    EXPECT_EQ(run.errors, errors);
    EXPECT_EQ(run.status, 0);
}

// A set named twice is computed twice; a name is taken in any letter case.
TEST(FurtherSets, NamedInAnyCaseAndInTheirOrder) {
    const Bytes data = random_bytes(51200, 31);
    auto&& [dir, board] = BoardScratch(data);
    const RunResult run = run_on_the_board(dir, SIM_CRC32_BINARY " +crc+sets=crc-8/smbus,CRC-16/UMTS,crc-8/SMBUS");
    const std::string smbus = digits(8, boost_crc<8, 0x07u, 0, 0>(as_sent(data)));
    const std::string umts = digits(16, boost_crc<16, 0x8005u, 0, 0>(as_sent(data)));
    const Pair pair = oracle_pair(as_sent(data));
    EXPECT_EQ(run.errors,
              "sim_crc32: set 3 of 5, CRC-8/SMBUS (width 8, poly 07, init 00): model " + smbus + ", reference " +
                  smbus + ", FPGA " + smbus + ": agree\n" +
                  "sim_crc32: set 4 of 5, CRC-16/UMTS (width 16, poly 8005, init 0000): model " + umts +
                  ", reference " + umts + ", FPGA " + umts + ": agree\n" +
                  "sim_crc32: set 5 of 5, CRC-8/SMBUS (width 8, poly 07, init 00): model " + smbus + ", reference " +
                  smbus + ", FPGA " + smbus + ": agree\n" + "sim_crc32: all three stages agree: CRC32 = " +
                  hex("%08X", pair.crc32) + ", CRC16 = " + hex("%04X", pair.crc16 >> 16) +
                  ", and so do the 3 further parameter sets\n");
    EXPECT_EQ(run.status, 0);
}

// The engine with polynomial bit 3 stuck at 0: the run's own polynomials (04C11DB7, 10210000) both leave it 0.
constexpr uint64_t stuck_bit_seed = 2027;
// Sixteen random sets from it: some polynomials with bit 3 set, some without.
const std::string sixteen_random_sets = " +crc+random=16 +crc+seed=" + std::to_string(stuck_bit_seed);

TEST(StuckPolyBit, ThePlainRunAgrees) {
    const Bytes data = random_bytes(51200, 32);
    auto&& [dir, board] = BoardScratch(data);
    const RunResult run = run_on_the_board(dir, SIM_CRC32_STUCK_POLY_BIT_BINARY);
    const Pair pair = oracle_pair(as_sent(data));
    EXPECT_EQ(run.output, complete_run(pair, pair, pair));
    EXPECT_EQ(run.errors, "sim_crc32: all three stages agree: CRC32 = " + hex("%08X", pair.crc32) +
                              ", CRC16 = " + hex("%04X", pair.crc16 >> 16) + "\n");
    EXPECT_EQ(run.status, 0);
}

// Sixteen random sets from a fixed seed: each whose polynomial has bit 3 set differs in the model stage and is named
// by the verdict; the run's two lines on standard output stay as they are.
TEST(StuckPolyBit, SixteenRandomSetsCatchIt) {
    const Bytes data = random_bytes(51200, 33);
    auto&& [dir, board] = BoardScratch(data);
    const RunResult run = run_on_the_board(dir, SIM_CRC32_STUCK_POLY_BIT_BINARY + sixteen_random_sets);
    const Pair pair = oracle_pair(as_sent(data));
    EXPECT_EQ(run.output, complete_run(pair, pair, pair));

    const std::vector<Computation> sets = random_computations(stuck_bit_seed, 16, 2);
    std::string errors = "sim_crc32: 16 random parameter sets from seed 2027 (+crc+seed=2027 draws them again)\n";
    std::string verdict;
    int caught = 0;
    for (const Computation& set : sets) {
        const uint32_t reference = cpp_crc_of(as_sent(data), set.init, set.poly);
        const uint32_t model = cpp_crc_of(as_sent(data), set.init, set.poly & ~engine_stuck_poly_bit);
        const std::string named = "random " + std::to_string(set.id - 1);
        errors += "sim_crc32: set " + std::to_string(set.id + 1) + " of 18, " + named + " (width 32, poly " +
                  hex("%08X", set.poly) + ", init " + hex("%08X", set.init) + "): model " + hex("%08X", model) +
                  ", reference " + hex("%08X", reference) + ", FPGA " + hex("%08X", reference) + ": " +
                  (model == reference ? "agree" : "differ") + "\n";
        if (model == reference) continue;
        ++caught;
        verdict += std::string(verdict.empty() ? "" : "; ") + "the model stage's " + named + " (poly " +
                   hex("%08X", set.poly) + ", init " + hex("%08X", set.init) + ") " + hex("%08X", model) +
                   " differs from the reference's " + hex("%08X", reference);
    }
    ASSERT_GT(caught, 0) << "the seed draws no polynomial with bit 3 set";
    ASSERT_LT(caught, 16) << "the seed draws no polynomial with bit 3 clear";
    EXPECT_EQ(run.errors,
              errors + "sim_crc32: " + verdict + "; run with +locate to find the first byte where they part\n");
    EXPECT_EQ(run.status, 2);
}

// +locate searches the first further set that differs when the run's own two agree.
TEST(StuckPolyBit, LocateSearchesTheFirstSetThatDiffers) {
    const Bytes data = random_bytes(51200, 34);
    auto&& [dir, board] = BoardScratch(data);
    const RunResult run = run_on_the_board(dir, SIM_CRC32_STUCK_POLY_BIT_BINARY " +locate" + sixteen_random_sets);
    const std::vector<Computation> sets = random_computations(stuck_bit_seed, 16, 2);
    const Computation* first = nullptr;
    for (const Computation& set : sets) {
        if ((set.poly & engine_stuck_poly_bit) != 0) {
            first = &set;
            break;
        }
    }
    ASSERT_NE(first, nullptr);
    // The register parts after the first byte fed with the feedback bit 1 there: find it as the reference's
    // arithmetic, one byte at a time, with and without the bit.
    const Bytes sent = as_sent(data);
    uint32_t sound = first->init;
    uint32_t faulty = first->init;
    size_t bytes = 0;
    while (sound == faulty && bytes < sent.size()) {
        sound = cpp_crc_byte(sound, sent[bytes], first->poly);
        faulty = cpp_crc_byte(faulty, sent[bytes], first->poly & ~engine_stuck_poly_bit);
        ++bytes;
    }
    const std::string named = first->label();
    const std::string line = "sim_crc32: the model stage's " + named + " first differs from the reference's after " +
                             grouped(static_cast<long long>(bytes)) + (bytes == 1 ? " byte" : " bytes") + " (byte " +
                             grouped(static_cast<long long>(bytes - 1)) + " is " + hex("%02X", sent[bytes - 1]) +
                             "): the model gave " + hex("%08X", faulty) + ", the reference " + hex("%08X", sound) +
                             "\n";
    EXPECT_NE(run.errors.find(line), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("first differs", run.errors.find(line) + line.size()), std::string::npos)
        << "one set searched: " << run.errors;
    EXPECT_EQ(run.status, 2);
}

}  // namespace

// The catalogue of further parameter sets: listed as published, and each check value through all three stages.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "crc/catalogue.h"
#include "stages/cpp_crc32.h"
#include "stages/fpga_crc32.h"
#include "stages/sim_driver.h"
#include "support/board_process.h"
#include "support/program_run.h"
#include "support/pty.h"
#include "support/published_crcs.h"
#include "support/scratch.h"
#include "support/test_data.h"

namespace {

TEST(Catalogue, ChecksAreWhatBoostGivesForThePublishedParameters) {
    const Bytes nine(check_bytes.begin(), check_bytes.end());
    ASSERT_EQ(nine.size(), 9u);
    for (const Published& crc : published_crcs()) {
        EXPECT_EQ(crc.published_of(nine), crc.check) << crc.name;
    }
}

// Each line the published parameters, in the CRC's own width; the list ends the run before any stage.
TEST(Catalogue, ListedWithThePublishedParametersAndChecks) {
    ScratchDir dir;
    const RunResult run = run_in(dir.path(), SIM_CRC32_BINARY " +crc+sets=list");
    std::string listing =
        "CRCs for +crc+sets= (most significant bit first, no reflection; the engine gives the CRC before the final\n"
        "XOR, which the host applies; check is the CRC of \"123456789\"):\n";
    for (const Published& crc : published_crcs()) {
        char line[160];
        snprintf(line, sizeof line, "  %-18s width %2d  poly %-8s  init %-8s  final XOR %-8s  check %s\n", crc.name,
                 crc.width, digits(crc.width, crc.poly).c_str(), digits(crc.width, crc.init).c_str(),
                 digits(crc.width, crc.xorout).c_str(), digits(crc.width, crc.check).c_str());
        listing += line;
    }
    EXPECT_EQ(run.output, listing);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{}) << "no stage ran, and no report was made";
}

// "123456789" through the model stage's routine, the reference's arithmetic and the board, with each set as the
// program takes it from its catalogue: the upper width bits, after the final XOR on the host, are the check value.
TEST(Catalogue, CheckValuesThroughAllThreeStages) {
    ScratchDir dir;
    const Bytes nine(check_bytes.begin(), check_bytes.end());
    dir.write("nine.bin", nine);
    BoardProcess board(dir.file("board"));
    ScopedEnv port("SIM_CRC32_PORT", dir.file("board"));
    top = new Vcrc32_sync8("TOP");
    for (const Published& crc : published_crcs()) {
        const CatalogueEntry* entry = catalogue_entry(crc.name);
        ASSERT_NE(entry, nullptr) << crc.name;
        const Computation set = catalogue_computation(*entry, 2);
        const int shift = 32 - crc.width;
        const auto published_value = [&](uint32_t value) { return (value >> shift) ^ crc.xorout; };

        FILE* stream = fopen(dir.file("nine.bin").c_str(), "rb");
        ASSERT_NE(stream, nullptr);
        uint32_t model = 0;
        const CrcOutcome modelled = crc_file_calc(stream, set.init, set.poly, &model, false);
        fclose(stream);
        ASSERT_TRUE(modelled.produced) << crc.name;
        EXPECT_EQ(published_value(model), crc.check) << crc.name << ": the model stage";
        EXPECT_EQ(model & ((1ull << shift) - 1), 0u) << crc.name << ": the bits below the CRC";

        EXPECT_EQ(published_value(cpp_crc_of(nine, set.init, set.poly)), crc.check) << crc.name << ": the reference";

        uint32_t answer = 0;
        const CrcOutcome answered = fpga_crc_exchange(nine, set.init, set.poly, &answer);
        ASSERT_TRUE(answered.produced) << crc.name << ": " << answered.failure_text();
        EXPECT_EQ(published_value(answer), crc.check) << crc.name << ": the board";
    }
    delete top;
    top = nullptr;
}

}  // namespace

// The sim_crc32 program as a user runs it: in a scratch directory, with its output and exit status.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/board_process.h"
#include "support/expected_output.h"
#include "support/named_case.h"
#include "support/scratch.h"
#include "support/test_data.h"

namespace {

const char* const cant_open_port = "Can't open COM port\n";

struct ProgramCase : NamedCase {
    std::optional<std::vector<uint8_t>> data;  // none: no data file at all
    const char* board;                         // the virtual board's fault mode; nullptr: no board at the port
    const char* arguments;
    const char* fpga_failure;  // each FPGA computation's failure line, "" when it succeeds
    uint32_t flipped;          // bits the board flips in its answers
    int status;
};

std::vector<ProgramCase> program_cases() {
    return {
        {{"no_data_file"}, std::nullopt, nullptr, "", "", 0, 255},
        {{"check_string"}, check_bytes, "none", "", "", 0, 0},
        // Only the first 51200 bytes count, in every stage.
        {{"long_file_three_equal_reports"}, random_bytes(51200 + 4096, 2026), "none", "", "", 0, 0},
        // The model stage covers the bytes present, the others pad with FF: its report differs.
        {{"short_file"}, random_bytes(100, 7), "none", "", "", 0, 0},
        {{"arguments_change_nothing"}, random_bytes(51200, 9), "none", " --help other.bin", "", 0, 0},
        // The FPGA stage says so, and its report repeats the reference's values.
        {{"no_board"}, random_bytes(51200, 10), nullptr, "", cant_open_port, 0, 0},
        // The FPGA report shows what the board answered.
        {{"board_flips_a_bit"}, random_bytes(51200, 12), "flip", "", "", 1u << 16, 0},
    };
}

class Program : public ::testing::TestWithParam<ProgramCase> {};

// Every run names its port, so that no test reaches a real serial device: a virtual board's link, or a
// path where there is nothing.
TEST_P(Program, PrintsItsStagesAndEndsWithItsStatus) {
    const ProgramCase& c = GetParam();
    ScratchDir dir;
    if (c.data) dir.write("rand10mb.bin", *c.data);
    std::optional<BoardProcess> board;
    if (c.board != nullptr) board.emplace(dir.file("board"), std::vector<std::string>{std::string("--fault=") + c.board});
    const RunResult run =
        run_in(dir.path(), "env SIM_CRC32_PORT='" + dir.file("board") + "' " + SIM_CRC32_BINARY + c.arguments);
    EXPECT_EQ(run.output, expected_run(c.data, c.fpga_failure, c.fpga_failure, c.flipped));
    EXPECT_EQ(run.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Cases, Program, ::testing::ValuesIn(program_cases()), case_name<ProgramCase>);

// The published values themselves, not the oracle's, in the model stage's report.
TEST(ProgramCheckString, ModelStageReportsThePublishedValues) {
    ScratchDir dir;
    dir.write("rand10mb.bin", check_bytes);
    const RunResult run = run_in(dir.path(), "env SIM_CRC32_PORT='" + dir.file("no_board") + "' " SIM_CRC32_BINARY);
    EXPECT_EQ(run.output.substr(0, run.output.find("Finish C++")),
              "Finish Verilated VerilogHDL CRC calcrate\n"
              "Finish Verilated VerilogHDL CRC calcrate\n"
              "VerilogHDL - CRC32 calcrate\n"
              "CRC32 = 0376E6E7\n"
              "CRC16 = 29B1\n");
}

}  // namespace

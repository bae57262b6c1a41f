// +junit as CI reads it: the real program's report parsed by an XML parser, one case per pair that must agree.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "program/junit_cases.h"
#include "support/board_process.h"
#include "support/board_scratch.h"
#include "support/expected_output.h"
#include "support/named_case.h"
#include "support/scratch.h"
#include "support/test_data.h"

namespace {

// What the run told on standard error, from the last place of the words given up to and without the end given: a
// line's end, or for a verdict's words (which the verdict, the last line, holds) the "; " or line's end after them;
// "" where it told nothing so.
std::string told(const std::string& errors, const std::string& from, const std::string& until) {
    const size_t at = errors.rfind(from);
    if (at == std::string::npos) return "";
    if (until == "\n") return errors.substr(at, errors.find('\n', at) - at);
    size_t end = errors.find(until, at);
    end = errors.find_first_of(";\n", end);
    return errors.substr(at, end - at);
}


struct JunitCase : NamedCase {
    std::vector<uint8_t> data;
    const char* board;     // the virtual board's fault mode; nullptr: nothing at the port
    const char* fpga_failure;
    uint32_t flipped;
    int status;
    // The cases, one a line as junit_shape.py prints them; {dir}, {crc32}, {crc16}, {fpga32}, {fpga16} filled in.
    const char* cases;
    const char* arguments = "";
    // The program run: the model build with a fault planted gives pairs that differ and are located at once. Its
    // standard output is held against the plain run's alone.
    const char* binary = SIM_CRC32_BINARY;
};

const char* const all_pass =
    "sim_crc32.CRC32 | CRC32: model and reference | passed\n"
    "sim_crc32.CRC32 | CRC32: FPGA and reference | passed\n"
    "sim_crc32.CRC16 | CRC16: model and reference | passed\n"
    "sim_crc32.CRC16 | CRC16: FPGA and reference | passed\n";

std::vector<JunitCase> junit_cases() {
    return {
        {{"agreeing_run"}, random_bytes(51200, 41), "none", "", 0, 0, all_pass},
        {{"faulty_board_fails_its_pairs"}, random_bytes(51200, 42), "flip", "", 1u << 16, 2,
         "sim_crc32.CRC32 | CRC32: model and reference | passed\n"
         "sim_crc32.CRC32 | CRC32: FPGA and reference | failure | the FPGA stage's CRC32 {fpga32} differs from the "
         "reference's {crc32} | the FPGA stage's CRC32 {fpga32} differs from the reference's {crc32}\n"
         "sim_crc32.CRC16 | CRC16: model and reference | passed\n"
         "sim_crc32.CRC16 | CRC16: FPGA and reference | failure | the FPGA stage's CRC16 {fpga16} differs from the "
         "reference's {crc16} | the FPGA stage's CRC16 {fpga16} differs from the reference's {crc16}\n"},
        {{"missing_port_is_an_error_with_its_cause"}, random_bytes(51200, 43), nullptr, "Can't open COM port\n", 0, 1,
         "sim_crc32.CRC32 | CRC32: model and reference | passed\n"
         "sim_crc32.CRC32 | CRC32: FPGA and reference | error | Can't open COM port | {dir}/board: cannot open: No such "
         "file or directory\n"
         "sim_crc32.CRC16 | CRC16: model and reference | passed\n"
         "sim_crc32.CRC16 | CRC16: FPGA and reference | error | Can't open COM port | {dir}/board: cannot open: No such "
         "file or directory\n"},
        {{"silent_board_is_an_error_with_its_cause"}, random_bytes(51200, 44), "mute", "Can't read FPGA result\n", 0,
         1,
         "sim_crc32.CRC32 | CRC32: model and reference | passed\n"
         "sim_crc32.CRC32 | CRC32: FPGA and reference | error | Can't read FPGA result | {dir}/board: received 0 of 4 "
         "bytes in {ms} ms\n"
         "sim_crc32.CRC16 | CRC16: model and reference | passed\n"
         "sim_crc32.CRC16 | CRC16: FPGA and reference | error | Can't read FPGA result | {dir}/board: received 0 of 4 "
         "bytes in {ms} ms\n"},
        // The model covers only the bytes present: its pairs are not compared, so no cases (the report's standard
        // output says why).
        {{"short_file_leaves_out_the_model_pairs"}, check_bytes, "none", "", 0, 0,
         "sim_crc32.CRC32 | CRC32: FPGA and reference | passed\n"
         "sim_crc32.CRC16 | CRC16: FPGA and reference | passed\n"},
        // +locate's finding is in the failure's text.
        {{"mismatch_with_locate_carries_the_finding"}, random_bytes(51200, 49), "none", "", 0, 2,
         "sim_crc32.CRC32 | CRC32: model and reference | failure | {verdict32} | {verdict32}\n"
         "+locate: {located32}\n"
         "sim_crc32.CRC32 | CRC32: FPGA and reference | passed\n"
         "sim_crc32.CRC16 | CRC16: model and reference | failure | {verdict16} | {verdict16}\n"
         "+locate: {located16}\n"
         "sim_crc32.CRC16 | CRC16: FPGA and reference | passed\n",
         " +locate", SIM_CRC32_PLANTED_FAULT_BINARY},
    };
}

class JunitReportRun : public ::testing::TestWithParam<JunitCase> {};

TEST_P(JunitReportRun, WritesOneCasePerPairWithItsOutcomeAndLeavesTheRunAsItWas) {
    const JunitCase& c = GetParam();
    ScratchDir dir;
    dir.write("rand10mb.bin", c.data);
    std::optional<BoardProcess> board;
    if (c.board != nullptr) {
        board.emplace(dir.file("board"), std::vector<std::string>{std::string("--fault=") + c.board});
    }
    const std::string program = "env SIM_CRC32_PORT='" + dir.file("board") + "' " + c.binary + c.arguments;
    const RunResult plain = run_in(dir.path(), program);
    const RunResult run = run_in(dir.path(), program + " +junit");

    // Standard output, standard error and the status are those of the run without the report.
    if (std::string(c.binary) == SIM_CRC32_BINARY) {
        EXPECT_EQ(run.output, expected_run(c.data, c.fpga_failure, c.fpga_failure, c.flipped));
    }
    EXPECT_EQ(run.output, plain.output);
    EXPECT_EQ(with_times_hidden(run.errors), with_times_hidden(plain.errors));
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(plain.status, c.status);

    const RunResult read = cases_of(dir.file("logs/results.xml"));
    ASSERT_EQ(read.status, 0) << read.errors << text_of_file(dir.file("logs/results.xml"));
    const Pair reference = oracle_pair(as_sent(c.data));
    EXPECT_EQ(with_times_hidden(read.output),
              filled(c.cases, {{"{dir}", dir.path()},
                               {"{crc32}", hex("%08X", reference.crc32)},
                               {"{crc16}", hex("%04X", reference.crc16 >> 16)},
                               {"{fpga32}", hex("%08X", reference.crc32 ^ c.flipped)},
                               {"{fpga16}", hex("%04X", (reference.crc16 ^ c.flipped) >> 16)},
                               {"{verdict32}", told(run.errors, "the model stage's CRC32 ", " differs")},
                               {"{verdict16}", told(run.errors, "the model stage's CRC16 ", " differs")},
                               {"{located32}", told(run.errors, "the model stage's CRC32 first", "\n")},
                               {"{located16}", told(run.errors, "the model stage's CRC16 first", "\n")}}));
    // Against both published schemas of the format.
    for (const char* schema : {JUNIT_10_XSD, ANT_JUNIT_XSD}) {
        const RunResult valid = run_in(".", std::string("xmllint --noout --schema '") + schema + "' '" +
                                                dir.file("logs/results.xml") + "'");
        EXPECT_EQ(valid.status, 0) << schema << ": " << valid.errors << text_of_file(dir.file("logs/results.xml"));
    }
    EXPECT_EQ(names_in(dir.file("logs")), std::vector<std::string>{"results.xml"}) << "something left beside it";
}

INSTANTIATE_TEST_SUITE_P(Cases, JunitReportRun, ::testing::ValuesIn(junit_cases()), case_name<JunitCase>);

TEST(JunitReportFile, PlusFileWritesThereAndNowhereElse) {
    auto&& [dir, board] = BoardScratch(random_bytes(51200, 45));
    const RunResult run = run_on_the_board(dir, SIM_CRC32_BINARY " +junit+file=ci/bench.xml");
    EXPECT_EQ(run.status, 0) << run.errors;
    const RunResult read = cases_of(dir.file("ci/bench.xml"));
    EXPECT_EQ(read.status, 0) << read.errors;
    EXPECT_EQ(read.output, all_pass);
    EXPECT_FALSE(std::filesystem::exists(dir.file("logs")));
}

// A link at the report's name could point anywhere the user may write: the run refuses it before any stage and
// leaves both the link and its target alone; so it does with a directory there.
TEST(JunitReportFile, LinkOrDirectoryAtTheNameIsRefusedBeforeAnyStage) {
    for (const bool link : {true, false}) {
        ScratchDir dir;
        dir.write("rand10mb.bin", random_bytes(51200, 46));
        dir.write("target", bytes_of("kept\n"));
        ASSERT_EQ(mkdir(dir.file("logs").c_str(), 0755), 0);
        if (link) {
            ASSERT_EQ(symlink(dir.file("target").c_str(), dir.file("logs/results.xml").c_str()), 0);
        } else {
            ASSERT_EQ(mkdir(dir.file("logs/results.xml").c_str(), 0755), 0);
        }
        const RunResult run = run_on_the_board(dir, SIM_CRC32_BINARY " +junit");
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, "sim_crc32: cannot write the JUnit report: logs/results.xml: " +
                                  output_name_refused(link ? "a symbolic link" : "a directory") + "\n");
        EXPECT_EQ(run.status, 4);
        EXPECT_EQ(text_of_file(dir.file("target")), "kept\n");
        EXPECT_EQ(std::filesystem::is_symlink(dir.file("logs/results.xml")), link);
        EXPECT_EQ(names_in(dir.file("logs")), std::vector<std::string>{"results.xml"});
    }
}

// A link planted at the name while the run goes is neither written through nor replaced: the report is not put
// in place, and that is said.
TEST(JunitReportFile, LinkPlantedDuringTheRunIsReplacedNotFollowed) {
    auto&& [dir, board] = BoardScratch(random_bytes(51200, 47));
    dir.write("target", bytes_of("kept\n"));
    // The link goes in while the program is at least in its first break, which lasts 300 ms by the clock.
    RunningProgram running(dir.path(), on_the_board(dir, SIM_CRC32_BINARY " +junit"));
    // The private directory beside the name shows that the run has taken it; then a link goes there.
    for (int i = 0; i < 500 && private_directory_in(dir.file("logs")).empty(); ++i) usleep(10000);
    ASSERT_FALSE(private_directory_in(dir.file("logs")).empty());
    const std::string planted = dir.file("logs/planted");
    ASSERT_EQ(symlink(dir.file("target").c_str(), planted.c_str()), 0);
    ASSERT_EQ(rename(planted.c_str(), dir.file("logs/results.xml").c_str()), 0);
    const RunResult run = running.wait();

    EXPECT_EQ(text_of_file(dir.file("target")), "kept\n");
    EXPECT_NE(run.errors.find("sim_crc32: cannot write the JUnit report: logs/results.xml: " +
                              output_name_refused("a symbolic link") + "\n"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("logs/results.xml")));
    EXPECT_EQ(names_in(dir.file("logs")), std::vector<std::string>{"results.xml"}) << "something left beside it";
}

}  // namespace

namespace {

// Each further set has its two cases, named apart from the run's own and from a set named twice; the report stays
// valid against both schemas.
TEST(JunitReportFile, ACaseForEachPairOfEveryFurtherSet) {
    auto&& [dir, board] = BoardScratch(random_bytes(51200, 50));
    const RunResult run =
        run_on_the_board(dir, SIM_CRC32_BINARY " +junit +crc+sets=CRC-8/SMBUS,CRC-8/SMBUS +crc+random=1 +crc+seed=7");
    EXPECT_EQ(run.status, 0) << run.errors;
    const RunResult read = cases_of(dir.file("logs/results.xml"));
    ASSERT_EQ(read.status, 0) << read.errors;
    EXPECT_EQ(read.output,
              std::string(all_pass) +
                  "sim_crc32.CRC-8/SMBUS | set 3, CRC-8/SMBUS: model and reference | passed\n"
                  "sim_crc32.CRC-8/SMBUS | set 3, CRC-8/SMBUS: FPGA and reference | passed\n"
                  "sim_crc32.CRC-8/SMBUS | set 4, CRC-8/SMBUS: model and reference | passed\n"
                  "sim_crc32.CRC-8/SMBUS | set 4, CRC-8/SMBUS: FPGA and reference | passed\n"
                  "sim_crc32.random 1 | set 5, random 1 (poly 63CBE1E4, init 044C3CD7): model and reference | passed\n"
                  "sim_crc32.random 1 | set 5, random 1 (poly 63CBE1E4, init 044C3CD7): FPGA and reference | passed\n");
    for (const char* schema : {JUNIT_10_XSD, ANT_JUNIT_XSD}) {
        const RunResult valid = run_in(".", std::string("xmllint --noout --schema '") + schema + "' '" +
                                                dir.file("logs/results.xml") + "'");
        EXPECT_EQ(valid.status, 0) << schema << ": " << valid.errors;
    }
}

}  // namespace

// The bench as a step of a labgrid job: pytest under labgrid's own plugin, its target's NetworkSerialPort served by
// a ser2net in the exporter's form, runs the program with +junit; the outer test reads pytest's JUnit report.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/board_behind_ser2net.h"
#include "support/crc_oracle.h"
#include "support/expected_output.h"
#include "support/named_case.h"
#include "support/program_run.h"
#include "support/test_data.h"

namespace {

// An XML document's text with the entities an attribute's value uses replaced by their characters.
std::string unescaped(std::string text) {
    const std::pair<const char*, const char*> entities[] = {
        {"&apos;", "'"}, {"&#39;", "'"}, {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities) {
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
            text.replace(at, strlen(entity), character);
        }
    }
    return text;
}

struct JobCase : NamedCase {
    const char* fault;  // of the board behind the exporter's ser2net
    int pytest_status;  // 0: every test passed; 1: a test failed
};

class LabgridJob : public ::testing::TestWithParam<JobCase> {};

TEST_P(LabgridJob, ReportsTheVerdictInPytestsReport) {
    const JobCase& c = GetParam();
    BoardBehindSer2net remote({std::string("--fault=") + c.fault}, labgrid_exporter());
    const std::vector<uint8_t> data = random_bytes(51200, 2041);
    remote.dir.write("rand10mb.bin", data);
    // The place's target as the environment file of a job gives it: the exporter's host and port.
    const std::string environment = "targets:\n  main:\n    resources:\n      NetworkSerialPort:\n"
                                    "        host: 127.0.0.1\n        port: " +
                                    std::to_string(remote.server.port()) + "\n        speed: 115200\n";
    remote.dir.write("environment.yaml", std::vector<uint8_t>(environment.begin(), environment.end()));
    // No cache and no compiled module is left beside the job's file: all that is written is in the scratch.
    const std::string command = "env -u SIM_CRC32_PORT PYTHONDONTWRITEBYTECODE=1 SIM_CRC32='" SIM_CRC32_BINARY
                                "' '" PYTEST_EXECUTABLE "' -p no:cacheprovider --rootdir=. --lg-env environment.yaml "
                                "--junitxml=pytest.xml '" LABGRID_JOB "'";
    const RunResult run = run_in(remote.dir.path(), command);
    EXPECT_EQ(run.status, c.pytest_status) << run.output << run.errors << remote.server.log();

    const std::string pytest_report = unescaped(text_of_file(remote.dir.file("pytest.xml")));
    EXPECT_NE(pytest_report.find("<testcase "), std::string::npos) << pytest_report;
    EXPECT_NE(pytest_report.find("name=\"test_the_three_stages_agree\""), std::string::npos) << pytest_report;
    const uint32_t crc32 = oracle_crc32(data);
    if (c.pytest_status == 0) {
        EXPECT_EQ(pytest_report.find("<failure"), std::string::npos) << pytest_report;
        EXPECT_EQ(pytest_report.find("<error"), std::string::npos) << pytest_report;
    } else {
        // The verdict's own words, with the board's value and the reference's, in the failure's message.
        const std::string verdict = "sim_crc32: the FPGA stage's CRC32 " + hex("%08X", crc32 ^ (1u << 16)) +
                                    " differs from the reference's " + hex("%08X", crc32);
        const size_t failure = pytest_report.find("<failure message=\"");
        ASSERT_NE(failure, std::string::npos) << pytest_report;
        EXPECT_EQ(pytest_report.find(verdict), pytest_report.find("AssertionError: ", failure) +
                                                   strlen("AssertionError: "))
            << pytest_report;
    }
    // The program's own report, written where the job ran.
    const std::string bench_report = text_of_file(remote.dir.file("logs/results.xml"));
    EXPECT_NE(bench_report.find("<testsuite"), std::string::npos) << bench_report;
    EXPECT_EQ(bench_report.find("<failure") != std::string::npos, c.pytest_status != 0) << bench_report;
}

INSTANTIATE_TEST_SUITE_P(Cases, LabgridJob,
                         ::testing::Values(JobCase{{"board_agrees"}, "none", 0},
                                           JobCase{{"board_flips_a_bit"}, "flip", 1}),
                         case_name<JobCase>);

}  // namespace

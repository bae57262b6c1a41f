// The bench against a board in a labgrid farm: ser2net started exactly as labgrid's exporter starts it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/board_behind_ser2net.h"
#include "support/expected_output.h"
#include "support/named_case.h"
#include "support/scratch.h"
#include "support/test_data.h"

namespace {

// A process's arguments after its name, from /proc.
std::vector<std::string> arguments_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> words;
    std::string word;
    while (std::getline(in, word, '\0')) words.push_back(word);
    if (!words.empty()) words.erase(words.begin());
    return words;
}

struct LabgridCase : NamedCase {
    const char* fault;  // of the board behind the exporter's ser2net
    const char* fpga_failure;
    uint32_t flipped;
    int status;
};

class ThroughLabgridExporter : public ::testing::TestWithParam<LabgridCase> {};

// The exporter's connector sets no handshake and the board's line runs at the speed it names; the program sets
// its line through RFC 2217 all the same, so its reports are those of a board on a local line.
TEST_P(ThroughLabgridExporter, GivesTheReportsOfABoardOnALocalLine) {
    const LabgridCase& c = GetParam();
    BoardBehindSer2net remote({std::string("--fault=") + c.fault}, labgrid_exporter());
    ASSERT_EQ(remote.board.line_path().rfind("/dev/", 0), 0u) << "labgrid exports only paths under /dev/";
    // Word for word what the exporter runs, and what docs/labgrid.md quotes.
    const std::string port = std::to_string(remote.server.port());
    EXPECT_EQ(arguments_of(remote.server.pid()),
              (std::vector<std::string>{"-d", "-n", "-Y",
                                        "connection: &con01#  accepter: telnet(rfc2217,mode=server),tcp," + port, "-Y",
                                        "  connector: serialdev(nouucplock=true)," + remote.board.line_path() +
                                            ",115200n81,local",
                                        "-Y", "  options:", "-Y", "    max-connections: 10"}));
    const std::vector<uint8_t> data = random_bytes(51200, 2040);
    remote.dir.write("rand10mb.bin", data);

    const RunResult run =
        run_in(remote.dir.path(), "env SIM_CRC32_PORT='" + remote.server.address() + "' " SIM_CRC32_BINARY);
    EXPECT_EQ(run.output, expected_run(data, c.fpga_failure, c.fpga_failure, c.flipped)) << remote.server.log();
    EXPECT_EQ(run.status, c.status) << run.errors;
    const std::string log = remote.board.wait_for_log(2);
    EXPECT_NE(log.find("header 04 C1 1D B7 FF FF FF FF, 51200 data bytes"), std::string::npos) << log;
    EXPECT_NE(log.find("header 10 21 00 00 FF FF 00 00, 51200 data bytes"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Cases, ThroughLabgridExporter,
                         ::testing::Values(LabgridCase{{"board_agrees"}, "none", "", 0, 0},
                                           LabgridCase{{"board_flips_a_bit"}, "flip", "", 1u << 16, 2},
                                           LabgridCase{{"board_never_answers"}, "mute", "Can't read FPGA result\n", 0,
                                                       1}),
                         case_name<LabgridCase>);

}  // namespace

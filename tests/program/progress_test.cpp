// The progress line of the FPGA stage: shown on a terminal that a person watches, cleared before the next line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "program/terminal_run.h"
#include "support/board_process.h"
#include "support/board_scratch.h"
#include "support/expected_output.h"
#include "support/pty.h"
#include "support/scratch.h"
#include "support/test_data.h"

namespace {

// The search of +locate shows its exchanges on the same line; an unsteady board takes one of them.
TEST(Progress, ShowsTheExchangesOfTheSearch) {
    auto&& [dir, board] = BoardScratch(random_bytes(51200, 6), {"--fault=unsteady"});
    const TerminalRun run = run_with_stderr_on_a_terminal(dir.path(), dir.file("board"), "+locate");
    EXPECT_EQ(run.status, 2);
    const std::string shown = "\rlocating FPGA CRC16: exchange 1 of about 20";
    const size_t at = run.screen.find(shown);
    ASSERT_NE(at, std::string::npos) << run.screen;
    EXPECT_EQ(run.screen.find("\r", at + 1), run.screen.find_first_not_of(' ', at + shown.size())) << run.screen;
    EXPECT_NE(run.screen.find("cannot be located", at), std::string::npos) << "the line is cleared before it";
}

// The search's line is cut to a narrow terminal, never wrapped.
TEST(Progress, TheSearchsLineIsCutToANarrowTerminal) {
    auto&& [dir, board] = BoardScratch(random_bytes(51200, 6), {"--fault=unsteady"});
    TerminalSetting setting;
    setting.argument = "+locate";
    setting.columns = 40;
    const TerminalRun run = run_with_stderr_on_a_terminal(dir.path(), dir.file("board"), setting);
    EXPECT_EQ(run.status, 2);
    const std::vector<std::string> pieces = drawings(run.screen);
    for (size_t i = 0; i + 1 < pieces.size(); ++i) EXPECT_LE(pieces[i].size(), 39u) << pieces[i];
    const std::string whole = "locating FPGA CRC16: exchange 1 of about 20";
    EXPECT_NE(std::find(pieces.begin(), pieces.end(), whole.substr(0, 39)), pieces.end()) << run.screen;
}

// Where no thread can be started, the progress line is drawn at each step without one: the run goes on to its
// verdict with all of its output, and the line is left as it was found, free for the next run.
TEST(Progress, WithoutAThreadToRedrawItTheRunGoesOnAndFreesTheLine) {
    const std::vector<uint8_t> bytes = random_bytes(51200, 8);
    auto&& [dir, board] = BoardScratch(bytes);
    const int watcher = open(board.line_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(watcher, 0);
    const LineState before = line_state(watcher);
    TerminalSetting setting;
    setting.without_threads = true;
    const TerminalRun run = run_with_stderr_on_a_terminal(dir.path(), dir.file("board"), setting);

    const Pair expected = oracle_pair(bytes);
    EXPECT_EQ(run.status, 0) << run.screen;
    EXPECT_EQ(run.output, complete_run(expected, expected, expected));
    const std::vector<std::string> pieces = drawings(run.screen);
    EXPECT_EQ(pieces.back().rfind("sim_crc32: all three stages agree: ", 0), 0u) << run.screen;
    for (const char* step : {"FPGA CRC32: sending the opening break", "FPGA CRC32: 51,200 of 51,200 bytes sent",
                             "FPGA CRC16: sending the closing break", "FPGA CRC16: result after the closing break"}) {
        EXPECT_NE(run.screen.find(std::string("\r") + step), std::string::npos) << step << "\n" << run.screen;
    }
    EXPECT_TRUE(line_state(watcher) == before) << "settings or exclusive flag left changed";
    close(watcher);
}

}  // namespace

namespace {

// With further sets the line says which set of how many, the run's own two among them; the set's own line follows
// each further set's exchange once its progress line is cleared.
TEST(Progress, SaysWhichSetOfHowMany) {
    auto&& [dir, board] = BoardScratch(random_bytes(51200, 8));
    const TerminalRun run = run_with_stderr_on_a_terminal(dir.path(), dir.file("board"), "+crc+sets=CRC-16/XMODEM");
    EXPECT_EQ(run.status, 0);
    for (const char* shown : {"\rFPGA CRC32, set 1 of 3: ", "\rFPGA CRC16, set 2 of 3: ",
                              "\rFPGA CRC-16/XMODEM, set 3 of 3: "}) {
        EXPECT_NE(run.screen.find(shown), std::string::npos) << shown << "\n" << run.screen;
    }
    const size_t last = run.screen.rfind("\rFPGA CRC-16/XMODEM, set 3 of 3: ");
    EXPECT_NE(run.screen.find("sim_crc32: set 3 of 3, CRC-16/XMODEM (", last), std::string::npos) << run.screen;
}

}  // namespace

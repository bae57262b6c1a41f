// The hints after the first real board's failures, each cause made to happen for real, and the remedies they name
// carried out where a test can: fuser lists the holders, the exclusive flag's recipe frees the line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/board_process.h"
#include "support/board_scratch.h"
#include "support/expected_output.h"
#include "support/named_case.h"
#include "support/pty.h"
#include "support/scratch.h"
#include "support/test_data.h"

namespace {

RunResult run_program(const ScratchDir& dir, const std::string& port) {
    return run_in(dir.path(), "env SIM_CRC32_PORT='" + port + "' " SIM_CRC32_BINARY);
}

// The hint that follows cause on standard error, "" when there is none.
std::string hint_after(const std::string& errors, const std::string& cause) {
    const std::string told = "sim_crc32: " + cause + "\nsim_crc32: hint: ";
    const size_t at = errors.find(told);
    if (at == std::string::npos) return "";
    const size_t from = at + told.size();
    return errors.substr(from, errors.find('\n', from) - from);
}

TEST(Hint, BoardThatSendsNothingBackPointsAtTheBitstreamTheBaudRateAndTheSecondChannel) {
    auto&& [dir, board] = BoardScratch(random_bytes(51200, 51), {"--fault=mute"});
    const RunResult run = run_program(dir, dir.file("board"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(hint_after(with_times_hidden(run.errors), dir.file("board") + ": received 0 of 4 bytes in {ms} ms"),
              "the board sent nothing back: check that its bitstream is loaded (iceprog build/gateware/icestick.bin), "
              "that nothing but 115200 baud is set between the two, and that SIM_CRC32_PORT names the FTDI chip's "
              "second channel (usually /dev/ttyUSB1: the first one programs the FPGA); with a virtual board, read its "
              "log")
        << run.errors;
}

// A line whose output is stopped takes no byte, not even the header's 8, as an adapter does whose CTS the board
// never asserts.
TEST(Hint, LineThatTakesNoBytePointsAtTheCtsWiring) {
    ScratchDir dir;
    dir.write("rand10mb.bin", random_bytes(51200, 52));
    PtyPair line;
    const int held = open(line.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(tcflow(held, TCOOFF), 0);
    const RunResult run = run_program(dir, line.slave_path());
    close(held);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(hint_after(with_times_hidden(run.errors), line.slave_path() + ": the line took 0 of 8 bytes in {ms} ms"),
              "the line never let a byte go: with the RTS/CTS handshake bytes leave only while the board holds CTS "
              "asserted, which a loaded board does from configuration on; check that the bitstream is loaded and that "
              "the board's CTS reaches the adapter's CTS# (docs/gateware.md names the pins)")
        << run.errors;
}

// Another program's lock: the hint's fuser lists it, and the virtual board, which always holds its own line.
TEST(Hint, LineLockedByAnotherProgramNamesFuserWhichListsTheBoardToo) {
    auto&& [dir, board] = BoardScratch(random_bytes(51200, 53));
    const int other = open(board.line_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    const RunResult run = run_program(dir, board.line_path());
    const std::string device = board.line_path();
    const std::string hint = hint_after(run.errors, device + ": held by another program");
    EXPECT_EQ(hint, "another program has locked the line: 'fuser -v " + device +
                        "' names the programs that have it open (a virtual board always holds its own line, so it is "
                        "listed too: end the other one, such as another sim_crc32, minicom or screen)")
        << run.errors;
    EXPECT_EQ(run.status, 1);

    const RunResult listed = run_in(dir.path(), "fuser " + device + " 2>/dev/null");
    EXPECT_NE((" " + listed.output + " ").find(" " + std::to_string(getpid()) + " "), std::string::npos)
        << listed.output;
    EXPECT_NE((" " + listed.output + " ").find(" " + std::to_string(board.pid()) + " "), std::string::npos)
        << listed.output;
    close(other);
}

// A run killed with SIGKILL leaves the exclusive flag on a line that the board keeps open: the hint's recipe,
// run as it is written, clears it, and the next run agrees.
TEST(Hint, ExclusiveFlagLeftBehindIsClearedByTheHintsRecipe) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can open a line in exclusive use to clear its flag";
    auto&& [dir, board] = BoardScratch(random_bytes(51200, 54));
    const int killed_run = open(board.line_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(killed_run, 0);
    ASSERT_EQ(ioctl(killed_run, TIOCEXCL), 0);
    close(killed_run);

    const RunResult refused = run_program(dir, board.line_path());
    EXPECT_EQ(refused.status, 1);
    const std::string hint =
        hint_after(refused.errors, board.line_path() + ": held by another program (in exclusive use)");
    const std::string recipe_starts = "clear the flag as root: ";
    ASSERT_NE(hint.find(recipe_starts), std::string::npos) << refused.errors;
    EXPECT_NE(hint.find("'fuser -v " + board.line_path() + "'"), std::string::npos) << hint;
    const std::string recipe = hint.substr(hint.find(recipe_starts) + recipe_starts.size());
    const RunResult cleared = run_in(dir.path(), recipe);
    EXPECT_EQ(cleared.status, 0) << cleared.errors;

    const RunResult again = run_program(dir, board.line_path());
    EXPECT_EQ(again.status, 0) << again.errors;
}

// A board that did answer, as what came on the line shows, is never sent to its bitstream.
struct AnsweredCase : NamedCase {
    const char* fault;        // the virtual board's fault mode
    bool another_holds_line;  // another program has the line open through the run
    const char* told;         // words of the first computation's cause
    const char* hint;         // the hint after it; "" for none
};

class BoardThatAnswered : public ::testing::TestWithParam<AnsweredCase> {};

TEST_P(BoardThatAnswered, IsToldWhatTheLineShowedAndNotSentToTheBitstream) {
    const AnsweredCase& c = GetParam();
    auto&& [dir, board] = BoardScratch(random_bytes(51200, 54), {std::string("--fault=") + c.fault});
    // The test holds no end of the line: another program is the test itself.
    const int other = c.another_holds_line ? open(board.line_path().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK) : -1;
    const RunResult run = run_program(dir, dir.file("board"));
    if (other >= 0) close(other);
    EXPECT_EQ(run.status, 1) << run.errors;
    const std::string errors = with_times_hidden(run.errors);
    const std::string cause = "sim_crc32: " + dir.file("board") + ": " + c.told;
    EXPECT_EQ(errors.rfind(cause, 0), 0u) << errors;
    const std::string first = errors.substr(0, errors.find('\n'));
    EXPECT_EQ(hint_after(errors, first.substr(std::string("sim_crc32: ").size())).rfind(c.hint, 0), 0u) << errors;
    if (*c.hint == '\0') {
        EXPECT_EQ(errors.find("sim_crc32: hint: "), std::string::npos) << errors;
    }
    EXPECT_EQ(errors.find("bitstream"), std::string::npos) << errors;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoardThatAnswered,
    ::testing::Values(
        AnsweredCase{{"late"}, "late", false,
                     "received 0 of 4 bytes in {ms} ms; 4 more came within the next 2000 ms: the board answered, late",
                     ""},
        AnsweredCase{{"twice"}, "twice", false,
                     "received the 4 bytes of the answer and 4 more with them: the board answered twice, or a second "
                     "board or another program writes on the line",
                     "more came than one answer: 'fuser -v "},
        AnsweredCase{{"silent_with_another_program_on_the_line"}, "mute", true,
                     "received 0 of 4 bytes in {ms} ms; other programs have the line open: ",
                     "another program has the line open and can read or flush the board's answer"}),
    case_name<AnsweredCase>);

// With standard output and standard error merged into one pipe (`sim_crc32 2>&1 | less`), a failure's line comes
// before its cause and the hint, as a terminal shows them: standard output is written out before each hint.
TEST(Hint, FollowsTheFailureItExplainsInMergedOutput) {
    ScratchDir dir;
    const RunResult run = run_on_the_board(dir, SIM_CRC32_BINARY " 2>&1");
    const std::string cause = "rand10mb.bin: No such file or directory";
    ASSERT_EQ(run.output.rfind("Can't open in file\nsim_crc32: hint: the data file is ", 0), 0u) << run.output;
    EXPECT_NE(run.output.find("\nsim_crc32: no data file to compute with: " + cause + "\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, 255);
}

}  // namespace

// The virtual board as a program: its link, its framing by silences, its options and a real device.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "crc/crc_parameters.h"
#include "report/failure_report.h"
#include "serial/com_port.h"
#include "stages/fpga_crc32.h"
#include "support/board_process.h"
#include "support/crc_oracle.h"
#include "support/expected_output.h"
#include "support/named_case.h"
#include "support/program_run.h"
#include "support/pty.h"
#include "support/scratch.h"
#include "support/signal_to.h"
#include "support/test_data.h"

namespace {

using std::chrono::milliseconds;

const std::vector<uint8_t> crc32_header(crc32_set.header.begin(), crc32_set.header.end());

// The program's side of one exchange, with a pause between two parts of the data; the opening break purges the
// input where opening_purge says so.
uint32_t exchange_in_parts(const std::vector<std::vector<uint8_t>>& parts, milliseconds pause, int* answered,
                           bool opening_purge = false) {
    Cause open_cause;
    const com_handle port = com_open("COM1", 115200, &open_cause);
    if (port == nullptr) return 0;
    int discarded = 0;
    if (opening_purge) {
        com_send_break_discarding_input(port, &discarded);
    } else {
        com_send_break(port);
    }
    com_write(port, crc32_header.data(), 8);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) std::this_thread::sleep_for(pause);
        for (const uint8_t byte : parts[i]) com_write(port, &byte, 1);
    }
    com_send_break_discarding_input(port, &discarded);
    unsigned char answer[4] = {};
    *answered = com_read(port, answer, 4);
    com_close(port);
    return static_cast<uint32_t>(answer[0]) << 24 | static_cast<uint32_t>(answer[1]) << 16 |
           static_cast<uint32_t>(answer[2]) << 8 | answer[3];
}

int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

std::vector<uint8_t> joined(const std::vector<std::vector<uint8_t>>& parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(VirtualBoard, LinkLeadsToTheLineItPrintedAndGoesWithTheBoard) {
    ScratchDir dir;
    const std::string link = dir.file("board");
    BoardProcess board(link);
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), board.line_path());
    EXPECT_EQ(board.line_path().rfind("/dev/pts/", 0), 0u) << board.line_path();
    EXPECT_EQ(board.stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

TEST(VirtualBoard, NeverReplacesAFileWithItsLink) {
    ScratchDir dir;
    dir.write("board", {'k', 'e', 'e', 'p'});
    EXPECT_THROW(BoardProcess board(dir.file("board")), std::runtime_error);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("board")));
}

TEST(VirtualBoard, GapsShorterThanTheSilenceStayInsideOneExchange) {
    ScratchDir dir;
    BoardProcess board(dir.file("board"));
    ScopedEnv port("SIM_CRC32_PORT", dir.file("board"));
    const std::vector<std::vector<uint8_t>> parts{random_bytes(400, 1), random_bytes(400, 2), random_bytes(400, 3)};
    int answered = 0;
    const uint32_t result = exchange_in_parts(parts, milliseconds(120), &answered);
    EXPECT_EQ(answered, 4);
    EXPECT_EQ(result, oracle_crc32(joined(parts)));
    EXPECT_NE(board.wait_for_log(1).find(", 1200 data bytes,"), std::string::npos) << board.log();
}

struct QuietSpanCase : NamedCase {
    bool purged_exchange_before;  // a whole exchange, ended by the host's purge, came first on this board
    bool opening_purge;           // the exchange with the quiet span purges in its opening break, as sim_crc32 does
    size_t exchanges_logged;      // for the exchange with the quiet span
};

class QuietSpanInTheData : public ::testing::TestWithParam<QuietSpanCase> {};

// A host quiet for 1000 ms (over twice the silence) in the middle of its data. Until a purge has shown on the line
// the board cannot tell a host that hides its purges, so the quiet span ends the exchange and the log says so;
// once one has (in a closing break before, or in this exchange's opening break, even on a fresh board), its hosts
// purge in every break, and the quiet span is a host held up (by load, say), which a real board, seeing no
// break, takes as one exchange too.
TEST_P(QuietSpanInTheData, EndsTheExchangeOnlyWhereNoPurgeHasShown) {
    const QuietSpanCase& c = GetParam();
    ScratchDir dir;
    BoardProcess board(dir.file("board"));
    ScopedEnv port("SIM_CRC32_PORT", dir.file("board"));
    int answered = 0;
    size_t before = 0;
    if (c.purged_exchange_before) {
        const std::vector<uint8_t> first = random_bytes(300, 11);
        EXPECT_EQ(exchange_in_parts({first}, milliseconds(0), &answered), oracle_crc32(first));
        before = 1;
    }
    const std::vector<std::vector<uint8_t>> parts{random_bytes(400, 12), random_bytes(400, 13)};
    const uint32_t result = exchange_in_parts(parts, milliseconds(1000), &answered, c.opening_purge);
    const std::string log = board.wait_for_log(before + c.exchanges_logged);
    EXPECT_EQ(static_cast<size_t>(occurrences(log, "\n")), before + c.exchanges_logged) << log;
    if (c.exchanges_logged == 1) {
        EXPECT_EQ(answered, 4);
        EXPECT_EQ(result, oracle_crc32(joined(parts))) << log;
        EXPECT_NE(log.find(", 800 data bytes,"), std::string::npos) << log;
        EXPECT_EQ(log.find("framed by silence"), std::string::npos) << log;
    } else {
        EXPECT_NE(log.find(", 400 data bytes, result"), std::string::npos) << log;
        EXPECT_NE(log.find("framed by silence alone (no purge and no close showed)"), std::string::npos) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, QuietSpanInTheData,
                         ::testing::Values(QuietSpanCase{{"before_any_purge"}, false, false, 2},
                                           QuietSpanCase{{"after_a_purged_exchange"}, true, false, 1},
                                           QuietSpanCase{{"after_a_purge_in_its_opening_break"}, false, true, 1}),
                         case_name<QuietSpanCase>);

// A break inside one open session is only what a real board takes for one: a host that sends a second header and
// its data without a break between gets the CRC of everything after the first header, the second as data.
TEST(VirtualBoard, TwoExchangesWithoutABreakOnOneOpenLineAreOne) {
    ScratchDir dir;
    BoardProcess board(dir.file("board"));
    ScopedEnv port("SIM_CRC32_PORT", dir.file("board"));
    std::vector<uint8_t> second = crc32_header;
    const std::vector<uint8_t> second_data = random_bytes(500, 9);
    second.insert(second.end(), second_data.begin(), second_data.end());
    const std::vector<std::vector<uint8_t>> parts{random_bytes(500, 8), second};
    int answered = 0;
    const uint32_t result = exchange_in_parts(parts, milliseconds(0), &answered);
    EXPECT_EQ(answered, 4);
    EXPECT_EQ(result, oracle_crc32(joined(parts)));
    EXPECT_NE(result, oracle_crc32(second_data));
    EXPECT_NE(board.wait_for_log(1).find(", 1008 data bytes,"), std::string::npos) << board.log();
}

// The host's purge inside its closing break shows on the pseudo-terminal, and the board answers as the break is
// lifted, as a real board does; a host that makes no purge is answered after the silence (here 2000 ms after the
// last byte, 1700 ms after the break's end).
struct LiftCase : NamedCase {
    bool purge;
    bool answered_soon;  // within 1000 ms of the break's end
};

class AnswerTime : public ::testing::TestWithParam<LiftCase> {};

TEST_P(AnswerTime, AtThePurgeInsideTheBreakElseAfterTheSilence) {
    ScratchDir dir;
    BoardProcess board(dir.file("board"), {"--silence=2000"});
    ScopedEnv port("SIM_CRC32_PORT", dir.file("board"));
    Cause open_cause;
    const com_handle line = com_open("COM1", 115200, &open_cause);
    ASSERT_NE(line, nullptr) << open_cause.text;
    ASSERT_TRUE(com_send_break(line));
    std::vector<uint8_t> sent = crc32_header;
    const std::vector<uint8_t> data = random_bytes(300, 10);
    sent.insert(sent.end(), data.begin(), data.end());
    ASSERT_EQ(com_write(line, sent.data(), static_cast<int>(sent.size())), static_cast<int>(sent.size()));
    int discarded = 0;
    ASSERT_TRUE(GetParam().purge ? com_send_break_discarding_input(line, &discarded) : com_send_break(line));
    const auto lifted = std::chrono::steady_clock::now();
    unsigned char answer[4] = {};
    EXPECT_EQ(com_read(line, answer, 4), 4) << com_failure(line).text;
    const auto took = std::chrono::steady_clock::now() - lifted;
    com_close(line);
    EXPECT_EQ(uint32_t(answer[0]) << 24 | uint32_t(answer[1]) << 16 | uint32_t(answer[2]) << 8 | answer[3],
              oracle_crc32(data));
    if (GetParam().answered_soon) {
        EXPECT_LT(took, milliseconds(1000));
    } else {
        EXPECT_GE(took, milliseconds(1000));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AnswerTime,
                         ::testing::Values(LiftCase{{"purged_inside_the_break"}, true, true},
                                           LiftCase{{"no_purge"}, false, false}),
                         case_name<LiftCase>);

TEST(VirtualBoard, SilenceOptionSetsHowLongAQuietLineStandsForABreak) {
    ScratchDir dir;
    BoardProcess board(dir.file("board"), {"--silence=700"});
    ScopedEnv port("SIM_CRC32_PORT", dir.file("board"));
    // A 550 ms pause would end the exchange under the default 400 ms.
    const std::vector<std::vector<uint8_t>> parts{random_bytes(300, 4), random_bytes(300, 5)};
    int answered = 0;
    const uint32_t result = exchange_in_parts(parts, milliseconds(550), &answered);
    EXPECT_EQ(answered, 4);
    EXPECT_EQ(result, oracle_crc32(joined(parts)));
}

// Either end of the range --silence takes frames a whole computation: the board's answer, the silence after the
// last data byte, comes after the program has thrown away what came before its closing break was lifted (200 ms
// after that byte) and before its read is over (2300 ms after it).
struct SilenceCase : NamedCase {
    const char* option;
};

class SilenceRange : public ::testing::TestWithParam<SilenceCase> {};

TEST_P(SilenceRange, EitherEndFramesTheComputation) {
    ScratchDir dir;
    const std::vector<uint8_t> bytes = random_bytes(crc_byte_limit, 44);
    dir.write("data.bin", bytes);
    BoardProcess board(dir.file("board"), {GetParam().option});
    ScopedEnv port("SIM_CRC32_PORT", dir.file("board"));
    uint32_t result = 0;
    testing::internal::CaptureStdout();
    const CrcOutcome outcome = fpga_crc_calc(dir.file("data.bin").c_str(), crc_byte_limit, crc32_init, crc32_poly, &result);
    EXPECT_TRUE(outcome.produced) << outcome.cause.text;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(result, oracle_crc32(bytes));
}

INSTANTIATE_TEST_SUITE_P(Cases, SilenceRange,
                         ::testing::Values(SilenceCase{{"shortest"}, "--silence=300"},
                                           SilenceCase{{"longest"}, "--silence=2000"}),
                         case_name<SilenceCase>);

// The gateware as it runs on a 12 MHz board, 104 clocks a bit: slower to simulate, the same answers.
TEST(VirtualBoard, GatewareAt104ClocksPerBitAnswersTheSame) {
    ScratchDir dir;
    BoardProcess board(dir.file("board"), {"--clocks-per-bit=104"});
    ScopedEnv port("SIM_CRC32_PORT", dir.file("board"));
    const std::vector<std::vector<uint8_t>> parts{random_bytes(3000, 21)};
    int answered = 0;
    EXPECT_EQ(exchange_in_parts(parts, milliseconds(0), &answered), oracle_crc32(joined(parts)));
    EXPECT_EQ(answered, 4);
}

// --trace writes the waveform of every clock as an FST file, which starts with its header block (type 0).
TEST(VirtualBoard, TraceOptionWritesAnFstWaveform) {
    ScratchDir dir;
    {
        BoardProcess board(dir.file("board"), {"--trace=" + dir.file("board.fst")});
        ScopedEnv port("SIM_CRC32_PORT", dir.file("board"));
        int answered = 0;
        EXPECT_EQ(exchange_in_parts({check_bytes}, milliseconds(0), &answered), crc32_set.check);
        EXPECT_EQ(answered, 4);
    }
    FILE* trace = fopen(dir.file("board.fst").c_str(), "rb");
    ASSERT_NE(trace, nullptr);
    const int block_type = fgetc(trace);
    fseek(trace, 0, SEEK_END);
    const long size = ftell(trace);
    fclose(trace);
    EXPECT_EQ(block_type, 0);
    EXPECT_GT(size, 1000);
}

// Beside its trace the board writes its save file, the trace's name with .gtkw, which names the trace by its absolute
// path (so it opens from any folder) and keeps the board's view whole: every line of views/board_trace.gtkw.
struct SaveFileCase : NamedCase {
    const char* trace;
    const char* view;
};
class TraceSaveFile : public ::testing::TestWithParam<SaveFileCase> {};

TEST_P(TraceSaveFile, IsWrittenBesideTheTraceAndOpensIt) {
    const SaveFileCase& c = GetParam();
    ScratchDir dir;
    {
        BoardProcess board(dir.file("board"), {std::string("--trace=") + dir.file(c.trace)});
        ScopedEnv port("SIM_CRC32_PORT", dir.file("board"));
        int answered = 0;
        EXPECT_EQ(exchange_in_parts({check_bytes}, milliseconds(0), &answered), crc32_set.check);
        EXPECT_EQ(board.stop(), 0) << board.log();
    }
    std::ifstream file(dir.file(c.view));
    ASSERT_TRUE(file.good()) << c.view << " not written";
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    std::ifstream checked_in(BOARD_SAVE_FILE);
    std::vector<std::string> view;
    for (std::string line; std::getline(checked_in, line);) view.push_back(line);
    ASSERT_FALSE(view.empty());
    // The first comment line names the trace; then the view's own lines, with the dump file's before its settings.
    ASSERT_EQ(lines.size(), view.size() + 1);
    EXPECT_EQ(lines[0], "[*] GTKWave save file written by virtual_board --trace for " + dir.file(c.trace) +
                            " (gtkwave " + dir.file(c.view) + ")");
    size_t settings = 1;
    while (settings < view.size() && view[settings].rfind("[*]", 0) == 0) ++settings;
    EXPECT_EQ(lines[settings], "[dumpfile] \"" + dir.file(c.trace) + "\"");
    for (size_t n = 1; n < view.size(); ++n) {
        EXPECT_EQ(lines[n < settings ? n : n + 1], view[n]) << "line " << n + 1 << " of the view";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TraceSaveFile,
                         ::testing::Values(SaveFileCase{{"fst"}, "board.fst", "board.gtkw"},
                                           SaveFileCase{{"no_extension"}, "wave", "wave.gtkw"},
                                           SaveFileCase{{"named_as_a_save_file"}, "board.gtkw", "board.gtkw.gtkw"}),
                         case_name<SaveFileCase>);

// Makes a symbolic link as another user (nobody), as someone who shares a world-writable directory with the board.
void plant_link_as_nobody(const std::string& target, const std::string& link) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool planted = setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0 &&
                             symlink(target.c_str(), link.c_str()) == 0;
        _exit(planted ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "cannot plant " << link;
    struct stat planted;
    ASSERT_EQ(lstat(link.c_str(), &planted), 0);
    ASSERT_EQ(planted.st_uid, 65534u);
}

// Run as root in a sticky world-writable directory where another user has planted links at the trace's name and
// at the name its writer uses beside it: a link at the trace's name is refused before the board is ready, as
// every output refuses one; with a link beside the name only, the trace takes its name and that link stays.
// Neither link's target is touched, and no name is made or removed but the trace's.
TEST(VirtualBoardTrace, FollowsNoLinkAndRemovesNoNameItWasNotGiven) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to plant links as another user";
    ScratchDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const std::string shared = dir.file("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    dir.write("victim", {'k', 'e', 'e', 'p'});
    dir.write("victim_hier", {'k', 'e', 'e', 'p'});
    const std::string trace = shared + "/board.fst";
    plant_link_as_nobody(dir.file("victim"), trace);
    plant_link_as_nobody(dir.file("victim_hier"), trace + ".hier");
    const RunResult refused =
        run_in(dir.path(), std::string("timeout 10 ") + VIRTUAL_BOARD_BINARY + " --trace=" + trace + " board");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.errors, "virtual_board: cannot write the trace " + trace + ": " + trace + ": " +
                                  output_name_refused("a symbolic link") + "\n");
    EXPECT_EQ(std::filesystem::read_symlink(trace).string(), dir.file("victim"));
    EXPECT_EQ(names_in(shared), (std::vector<std::string>{"board.fst", "board.fst.hier"}));

    ASSERT_EQ(unlink(trace.c_str()), 0);
    {
        BoardProcess board(dir.file("board"), {"--trace=" + trace});
        ScopedEnv port("SIM_CRC32_PORT", dir.file("board"));
        int answered = 0;
        EXPECT_EQ(exchange_in_parts({check_bytes}, milliseconds(0), &answered), crc32_set.check);
        EXPECT_EQ(board.stop(), 0);
    }
    EXPECT_EQ(text_of_file(dir.file("victim")), "keep");
    EXPECT_EQ(text_of_file(dir.file("victim_hier")), "keep");
    struct stat written;
    ASSERT_EQ(lstat(trace.c_str(), &written), 0);
    EXPECT_TRUE(S_ISREG(written.st_mode)) << "the trace is not a file of its own";
    EXPECT_EQ(written.st_uid, 0u);
    const std::string waveform = text_of_file(trace);
    ASSERT_GT(waveform.size(), 1000u);
    EXPECT_EQ(waveform[0], 0) << "no FST header block";
    EXPECT_EQ(std::filesystem::read_symlink(trace + ".hier").string(), dir.file("victim_hier"));
    // Beside them only the trace's save file, a file of its own.
    struct stat view;
    ASSERT_EQ(lstat((shared + "/board.gtkw").c_str(), &view), 0);
    EXPECT_TRUE(S_ISREG(view.st_mode) && view.st_uid == 0u) << "the save file is not a file of its own";
    EXPECT_EQ(names_in(shared), (std::vector<std::string>{"board.fst", "board.fst.hier", "board.gtkw"}))
        << "a name was left or removed";
}

struct UnwritableTrace : NamedCase {
    // In the scratch directory, which holds a directory "sub", a file "file", a FIFO "fifo" and a socket "sock".
    const char* path;
    const char* reason;  // after "cannot write the trace PATH: "; "{a FIFO": the output files' refusal of a FIFO
};

// The type of what stands at path, as lstat gives it; 0 when nothing does.
mode_t node_type(const std::string& path) {
    struct stat node;
    return lstat(path.c_str(), &node) == 0 ? node.st_mode & S_IFMT : 0;
}

// A socket bound at path, as a server leaves one.
void bind_socket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

class VirtualBoardTraceRefused : public ::testing::TestWithParam<UnwritableTrace> {};

// A trace that cannot be written ends the board before it says it is ready: nothing on standard output, no link.
TEST_P(VirtualBoardTraceRefused, EndsTheBoardBeforeItIsReady) {
    const UnwritableTrace& c = GetParam();
    ScratchDir dir;
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    dir.write("file", {'k', 'e', 'e', 'p'});
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
    bind_socket(dir.file("sock"));
    // A board that took the name would serve its line: the time limit ends it (status 124).
    const RunResult run =
        run_in(dir.path(), std::string("timeout 10 ") + VIRTUAL_BOARD_BINARY + " --trace=" + c.path + " board");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "");
    const std::string reason = c.reason[0] == '{' ? std::string(c.path) + ": " + output_name_refused(c.reason + 1)
                                                   : std::string(c.reason);
    EXPECT_EQ(run.errors, std::string("virtual_board: cannot write the trace ") + c.path + ": " + reason + "\n");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.file("board"))));
    EXPECT_EQ(text_of_file(dir.file("file")), "keep");
    EXPECT_EQ(node_type(dir.file("sub")), S_IFDIR);
    EXPECT_EQ(node_type(dir.file("fifo")), S_IFIFO);
    EXPECT_EQ(node_type(dir.file("sock")), S_IFSOCK);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VirtualBoardTraceRefused,
    ::testing::Values(UnwritableTrace{{"directory_missing"}, "missing/board.fst", "missing: No such file or directory"},
                      UnwritableTrace{{"a_directory"}, "sub", "{a directory"},
                      UnwritableTrace{{"under_a_file"}, "file/board.fst", "file: Not a directory"},
                      UnwritableTrace{{"a_fifo"}, "fifo", "{a FIFO"},
                      UnwritableTrace{{"a_socket"}, "sock", "{a socket"}),
    case_name<UnwritableTrace>);

// A board whose log goes to a pipe that nobody reads any more (its reader, a pager or `| head`, went away) loses
// its log, not its life: it goes on serving its line behind its link, and ends as usual.
TEST(VirtualBoard, OutlivesTheReaderOfItsLog) {
    ScratchDir dir;
    int ready[2], log[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(log, O_CLOEXEC), 0);
    const std::string link = dir.file("board");
    const pid_t board = fork();
    ASSERT_GE(board, 0);
    if (board == 0) {
        // As a shell starts it, whatever this process does with the signal.
        signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (dup2(ready[1], 1) < 0 || dup2(log[1], 2) < 0) _exit(127);
        execl(VIRTUAL_BOARD_BINARY, VIRTUAL_BOARD_BINARY, link.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    close(log[1]);
    close(log[0]);  // the log's reader is gone before the board writes a word
    char printed[256];
    ASSERT_GT(read(ready[0], printed, sizeof printed), 0);
    close(ready[0]);
    ScopedEnv port("SIM_CRC32_PORT", link);
    for (int exchange = 1; exchange <= 2; ++exchange) {
        int answered = 0;
        EXPECT_EQ(exchange_in_parts({check_bytes}, milliseconds(0), &answered), crc32_set.check) << exchange;
        EXPECT_EQ(answered, 4) << exchange;
    }
    EXPECT_EQ(std::filesystem::read_symlink(link).string().rfind("/dev/pts/", 0), 0u);
    signal_to(board, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(board, &status, 0), board);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "ended by signal " << WTERMSIG(status);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

// A trace that cannot be written whole (the disk fills; here the file size limit, which the writer meets as a
// write that fails with EFBIG) is reported with its reason, and the board ends with status 1; the cut trace never
// takes the name, where nothing stands, and nothing is left beside it.
TEST(VirtualBoardTrace, CutShortByAFullDiskIsReportedAndNotPutInPlace) {
    ScratchDir dir;
    const std::string trace = dir.file("board.fst");
    rlimit found{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &found), 0);
    rlimit small = found;
    small.rlim_cur = 64 * 1024;
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &before);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The board inherits the limit and the ignored signal; this process gets its own back at once.
    auto board = std::make_unique<BoardProcess>(dir.file("board"), std::vector<std::string>{"--trace=" + trace});
    setrlimit(RLIMIT_FSIZE, &found);
    sigaction(SIGXFSZ, &before, nullptr);
    {
        ScopedEnv port("SIM_CRC32_PORT", dir.file("board"));
        const std::vector<std::vector<uint8_t>> parts{random_bytes(4000, 11)};
        int answered = 0;
        EXPECT_EQ(exchange_in_parts(parts, milliseconds(0), &answered), oracle_crc32(joined(parts)));
    }
    EXPECT_EQ(board->stop(), 1);
    EXPECT_NE(board->log().find("virtual_board: the trace " + trace +
                                " was not written: cut short at 65536 bytes: File too large\n"),
              std::string::npos)
        << board->log();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(trace)));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"board.log"}) << "something left beside the trace";
}

TEST(VirtualBoard, ServesARealSerialDeviceWithDataBytesFfIntact) {
    PtyPair cable;  // the test holds the far end of the "cable", the board the device
    BoardProcess board("", {"--device=" + cable.slave_path()});
    EXPECT_EQ(board.line_path(), cable.slave_path());
    std::vector<uint8_t> data = random_bytes(2000, 6);
    for (size_t i = 0; i < data.size(); i += 7) data[i] = 0xFF;  // escaped on a line that marks breaks
    std::vector<uint8_t> sent = crc32_header;
    sent.insert(sent.end(), data.begin(), data.end());
    cable.write_master(sent);
    const std::vector<uint8_t> answer = cable.read_master(4, milliseconds(3000));
    ASSERT_EQ(answer.size(), 4u);
    const uint32_t crc = oracle_crc32(data);
    EXPECT_EQ(answer, (std::vector<uint8_t>{static_cast<uint8_t>(crc >> 24), static_cast<uint8_t>(crc >> 16),
                                            static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc)}));
}

TEST(VirtualBoard, ComesBackBehindTheSameLinkAfterHangingUp) {
    ScratchDir dir;
    dir.write("data.bin", random_bytes(1000, 7));
    BoardProcess board(dir.file("board"), {"--fault=hangup"});
    ScopedEnv port("SIM_CRC32_PORT", dir.file("board"));
    for (int round = 1; round <= 2; ++round) {
        uint32_t result = 0;
        testing::internal::CaptureStdout();
        FailureReport().report(
            fpga_crc_calc(dir.file("data.bin").c_str(), 4 * crc_byte_limit, crc32_init, crc32_poly, &result));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't write COM port\n") << "round " << round;
        const std::string log = board.wait_for_log(2 * round);
        EXPECT_EQ(occurrences(log, ", hung up\n"), round) << log;
        EXPECT_EQ(occurrences(log, "virtual_board: line open again at /dev/pts/"), round) << log;
    }
    EXPECT_EQ(std::filesystem::read_symlink(dir.file("board")).string().rfind("/dev/pts/", 0), 0u);
}

struct BadOptions : NamedCase {
    const char* arguments;  // after the link
    const char* named;      // the first line of standard error, naming what was wrong
};

class VirtualBoardOptions : public ::testing::TestWithParam<BadOptions> {};

TEST_P(VirtualBoardOptions, NameWhatIsWrongThenShowTheUsageAndFail) {
    const BadOptions& c = GetParam();
    ScratchDir dir;
    const RunResult run = run_in(dir.path(), std::string(VIRTUAL_BOARD_BINARY) + " board " + c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors.substr(0, run.errors.find('\n') + 1), std::string("virtual_board: ") + c.named + "\n");
    EXPECT_NE(run.errors.find("usage: virtual_board"), std::string::npos);
    EXPECT_EQ(run.output, "");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.file("board"))));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VirtualBoardOptions,
    ::testing::Values(
        BadOptions{{"unknown_fault"}, "--fault=bogus",
                   "unknown fault mode 'bogus' (none, mute, short, junk, flip, lowbit, hangup, early, late, twice, carry, drop=HEX, flip-at=N or unsteady)"},
        BadOptions{{"drop_of_more_than_a_byte"}, "--fault=drop=100",
                   "unknown fault mode 'drop=100' (none, mute, short, junk, flip, lowbit, hangup, early, late, twice, carry, drop=HEX, flip-at=N or unsteady)"},
        BadOptions{{"flip_at_not_a_count"}, "--fault=flip-at=-1",
                   "unknown fault mode 'flip-at=-1' (none, mute, short, junk, flip, lowbit, hangup, early, late, twice, carry, drop=HEX, flip-at=N or unsteady)"},
        BadOptions{{"silence_not_a_number"}, "--silence=fast", "--silence takes milliseconds from 300 to 2000, not 'fast'"},
        // An answer that comes 250 ms after the last data byte is thrown away with what came before the break's end.
        BadOptions{{"silence_too_short"}, "--silence=250", "--silence takes milliseconds from 300 to 2000, not '250'"},
        // One that comes 2500 ms after it finds the program's read over.
        BadOptions{{"silence_too_long"}, "--silence=2500", "--silence takes milliseconds from 300 to 2000, not '2500'"},
        BadOptions{{"unknown_option"}, "--bogus", "unknown option '--bogus'"},
        BadOptions{{"option_without_its_value"}, "--fault", "--fault needs a value"},
        BadOptions{{"link_and_device"}, "--device=/dev/null", "a LINK goes with no --device"},
        BadOptions{{"clocks_per_bit_not_verilated"}, "--clocks-per-bit=16", "--clocks-per-bit takes 3 or 104, not '16'"}),
    case_name<BadOptions>);

// Its own temporary names are made where nothing stands, and a file that happens to have one stays.
TEST(VirtualBoardLink, NeverDeletesAFileItDidNotMake) {
    ScratchDir dir;
    ASSERT_EQ(symlink("/nonexistent", dir.file("board").c_str()), 0);  // an older board's link, to be replaced
    dir.write("board.new", {'k', 'e', 'e', 'p'});
    dir.write("board.new." + std::to_string(getpid()) + ".0", {'m', 'i', 'n', 'e'});
    {
        BoardProcess board(dir.file("board"));
        EXPECT_EQ(std::filesystem::read_symlink(dir.file("board")).string(), board.line_path());
    }
    for (const char* name : {"board.new"}) EXPECT_TRUE(std::filesystem::is_regular_file(dir.file(name))) << name;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.file("board"))));
}

// A link that another board (or a user) put in place of the board's own stays when the board ends.
TEST(VirtualBoardLink, LeavesALinkThatLeadsElsewhereWhenItEnds) {
    ScratchDir dir;
    BoardProcess board(dir.file("board"));
    std::filesystem::remove(dir.file("board"));
    ASSERT_EQ(symlink("/dev/null", dir.file("board").c_str()), 0);
    EXPECT_EQ(board.stop(), 0);
    EXPECT_EQ(std::filesystem::read_symlink(dir.file("board")).string(), "/dev/null");
}

// Data with no quiet line between them are computed as they come: the board's memory stays put however
// long they run. (The peak resident size is read from /proc, before and after 8 MiB of data.)
TEST(VirtualBoardMemory, StaysConstantOnALongStreamWithoutABreak) {
    ScratchDir dir;
    BoardProcess board(dir.file("board"));
    TerminalLine line(dir.file("board"));
    line.write(std::vector<uint8_t>(crc32_header.begin(), crc32_header.end()));
    line.write(random_bytes(64 * 1024, 1));
    const long before = board.peak_resident_kib();
    const std::vector<uint8_t> block = random_bytes(64 * 1024, 2);
    for (int i = 0; i < 128; ++i) line.write(block);
    line.drain();
    const long after = board.peak_resident_kib();
    ASSERT_GT(before, 0);
    EXPECT_LT(after - before, 2048) << "KiB more at the end of 8 MiB of data";
}

}  // namespace

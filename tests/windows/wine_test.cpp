// The Windows build under Wine held line for line against the Linux build, each run on a line of the same kind.
#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/board_process.h"
#include "support/expected_output.h"
#include "support/named_case.h"
#include "support/pty.h"
#include "support/scratch.h"
#include "support/signal_to.h"
#include "support/test_data.h"
#include "support/wine.h"

namespace {

using std::chrono::milliseconds;

// What stands at COM1's link during a run: the virtual board, the board with the run's bytes held back on their way
// for over twice its silence in the first exchange's data, nothing at all, a line whose output is stopped (it takes
// no byte, as when CTS never rises), or a board switched off once the first header has come.
enum class Line { board, held, none, stopped, switched_off };

const char* const cant_write = "Can't write COM port\n";
const char* const cant_read = "Can't read FPGA result\n";
const char* const cant_open = "Can't open COM port\n";

struct Case : NamedCase {
    std::optional<std::vector<uint8_t>> data;  // no data file at all when empty
    const char* arguments;
    Line line;
    const char* fault;  // the board's fault mode
    const char* crc32_failure;  // failure line of each FPGA computation, "" when it succeeds
    const char* crc16_failure;
    uint32_t flipped;  // bits the board flips in its answer
    size_t exchanges;  // that the board logs in one run
    const char* line_saw;  // what reached a line of the test's own in one run
    const char* errors_say = "";  // words on both builds' standard error
};

// A run against a working board.
Case good_board(const char* name, std::optional<std::vector<uint8_t>> data, const char* arguments = "") {
    return {{name}, std::move(data), arguments, Line::board, "none", "", "", 0, 2, ""};
}

// A board with a fault, on a data file of the byte limit.
Case faulty_board(const char* name, const char* fault, const char* failure, uint32_t flipped = 0) {
    return {{name}, random_bytes(51200, 31), "", Line::board, fault, failure, failure, flipped, 2, ""};
}

// A line of the test's own, on a data file of the byte limit.
Case test_line(const char* name, Line line, const char* crc32_failure, const char* crc16_failure, const char* saw) {
    return {{name}, random_bytes(51200, 31), "", line, "", crc32_failure, crc16_failure, 0, 0, saw};
}

std::vector<Case> cases() {
    Case no_data_file = good_board("NoDataFile", std::nullopt);
    no_data_file.exchanges = 0;
    Case answers_early = faulty_board("BoardAnswersBeforeTheBreak", "early", cant_read);
    answers_early.errors_say = " before it was lifted: the board answered before the break";
    // The random sets of a seed are drawn alike by both builds: the board sees the same headers.
    Case further_sets =
        good_board("FurtherSets", random_bytes(51200, 9), " +crc+sets=CRC-16/XMODEM +crc+random=3 +crc+seed=7");
    further_sets.exchanges = 6;
    further_sets.errors_say = "sim_crc32: set 4 of 6, random 1 (width 32, poly 63CBE1E4, init 044C3CD7): ";
    return {
        good_board("LongRandomFile", random_bytes(51200 + 4096, 2026)),
        good_board("ExactlyTheByteLimit", random_bytes(51200, 11)),
        good_board("ShortFile", random_bytes(100, 7)),
        good_board("CheckString", check_bytes),
        good_board("EmptyFile", std::vector<uint8_t>{}),
        // Only --help and -h ask for the usage: other arguments, near ones among them, change nothing.
        good_board("WithArguments", random_bytes(51200, 9), " --helpful -hx other.bin"),
        further_sets,
        no_data_file,
        // The board's answer is what the report shows, and what it sends during the data is purged.
        faulty_board("BoardFlipsABit", "flip", "", 1u << 16),
        faulty_board("BoardSendsJunkDuringTheData", "junk", ""),
        // The read's time-out: nothing, or half an answer.
        faulty_board("BoardNeverAnswers", "mute", cant_read),
        faulty_board("BoardAnswersTwoBytes", "short", cant_read),
        // An answer before the break that asks for it is thrown away with whatever came before the break's end.
        answers_early,
        // PurgeComm in the opening break shows to the board as tcflush does: even the first exchange on a fresh
        // board is one exchange, whatever quiet comes in its data.
        Case{{"OutputHeldInTheFirstExchangesData"}, random_bytes(51200, 12), "", Line::held, "none", "", "", 0, 2, ""},
        // The write's time-out, and a write to a line that has gone.
        test_line("LineTakesNoByte", Line::stopped, cant_write, cant_write, "0 bytes:"),
        test_line("BoardSwitchedOffAfterTheHeader", Line::switched_off, cant_write, cant_open,
                  "8 bytes: 04 C1 1D B7 FF FF FF FF"),
        test_line("NoBoard", Line::none, cant_open, cant_open, "0 bytes:"),
    };
}

// The line at COM1's link for one run; what it saw tells the runs of the two builds apart.
class LineUnderTest {
  public:
    explicit LineUnderTest(const Case& c) : case_(c) {
        switch (c.line) {
            case Line::board:
                board_.emplace(com1_link(), std::vector<std::string>{std::string("--fault=") + c.fault});
                break;
            case Line::held:
                board_.emplace(com1_link(), std::vector<std::string>{"--silence=300"});
                hold_the_first_data();
                break;
            case Line::none: unlink_com1(); break;
            case Line::stopped: stop_a_line(); break;
            case Line::switched_off: switch_off_after_the_header(); break;
        }
    }
    ~LineUnderTest() {
        if (watcher_.joinable()) watcher_.join();
        if (held_slave_ >= 0) close(held_slave_);
        unlink_com1();
    }
    LineUnderTest(const LineUnderTest&) = delete;
    LineUnderTest& operator=(const LineUnderTest&) = delete;

    // The board's log, or what reached a line of the test's own: the same for both builds' runs.
    std::string seen() {
        if (board_) return board_->wait_for_log(case_.exchanges);
        if (watcher_.joinable()) watcher_.join();
        if (pty_) {
            const std::vector<uint8_t> late = pty_->read_master(1, milliseconds(0));
            received_.insert(received_.end(), late.begin(), late.end());
        }
        return std::to_string(received_.size()) + " bytes:" + hex_bytes(received_);
    }

  private:
    void stop_a_line() {
        pty_.emplace();
        hold_slave();
        if (tcflow(held_slave_, TCOOFF) != 0) throw std::runtime_error("cannot stop " + pty_->slave_path());
        link_com1_to(pty_->slave_path());
    }

    // Once the board has 1,000 bytes of the first exchange's data, the line's output is stopped for 700 ms (well
    // inside the 2 s a write may wait) from a descriptor of the test's own, so that nothing waits for the board.
    void hold_the_first_data() {
        held_slave_ = open(board_->line_path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (held_slave_ < 0) throw std::runtime_error("cannot open " + board_->line_path());
        const long before = board_->bytes_read();
        watcher_ = std::thread([this, before] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (board_->bytes_read() - before < 8 + 1000 && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(milliseconds(1));
            }
            tcflow(held_slave_, TCOOFF);
            std::this_thread::sleep_for(milliseconds(700));
            tcflow(held_slave_, TCOON);
        });
    }

    void switch_off_after_the_header() {
        pty_.emplace();
        link_com1_to(pty_->slave_path());
        // The program opens, breaks and writes its header within seconds of starting. Switched off, the board's
        // device goes, as an unplugged adapter's does: its name first, so that the program's next open finds none
        // whatever it does meanwhile (the hung-up pseudo-terminal's own node stays for as long as anything, Wine's
        // server among them, still holds it open).
        watcher_ = std::thread([this] {
            received_ = pty_->read_master(8, milliseconds(10000));
            unlink_com1();
            pty_->hang_up();
        });
    }

    // So that the line does not hang up, nor lose its state, when the program closes it.
    void hold_slave() {
        held_slave_ = open(pty_->slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (held_slave_ < 0) throw std::runtime_error("cannot open " + pty_->slave_path());
    }

    const Case& case_;
    std::optional<BoardProcess> board_;
    std::optional<PtyPair> pty_;
    int held_slave_ = -1;
    std::thread watcher_;
    std::vector<uint8_t> received_;
};

class WindowsBuild : public testing::TestWithParam<Case> {};

TEST_P(WindowsBuild, PrintsWhatTheLinuxBuildPrintsWithTheSameStatus) {
    const Case& c = GetParam();

    ScratchDir linux_dir;
    if (c.data) linux_dir.write("rand10mb.bin", *c.data);
    RunResult linux_run;
    std::string linux_seen;
    {
        LineUnderTest line(c);
        linux_run = run_in(linux_dir.path(), "env SIM_CRC32_PORT='" + com1_link() + "' " SIM_CRC32_BINARY +
                                                 std::string(c.arguments));
        linux_seen = line.seen();
    }
    ASSERT_EQ(linux_run.output, expected_run(c.data, c.crc32_failure, c.crc16_failure, c.flipped));
    // The status a script checks: no data file, a computation without a result, a result that differs.
    const int status = !c.data ? 255 : *c.crc32_failure || *c.crc16_failure ? 1 : c.flipped ? 2 : 0;
    ASSERT_EQ(linux_run.status, status);

    const WindowsDataFile data(c.data);
    RunResult windows_run;
    std::string windows_seen;
    {
        LineUnderTest line(c);
        windows_run = run_windows_build(c.arguments);
        windows_seen = line.seen();
    }
    EXPECT_EQ(windows_run.output, with_crlf(linux_run.output));
    EXPECT_EQ(windows_run.status, linux_run.status);
    EXPECT_NE(linux_run.errors.find(c.errors_say), std::string::npos) << linux_run.errors;
    EXPECT_NE(windows_run.errors.find(c.errors_say), std::string::npos) << windows_run.errors;
    // Header, byte count and result of every exchange as the board saw them, or the bytes a line got.
    EXPECT_EQ(windows_seen, linux_seen);
    if (c.line == Line::board || c.line == Line::held) {
        EXPECT_EQ(static_cast<size_t>(std::count(linux_seen.begin(), linux_seen.end(), '\n')), c.exchanges)
            << linux_seen;
    } else {
        EXPECT_EQ(linux_seen, c.line_saw);
    }
}

INSTANTIATE_TEST_SUITE_P(UnderWine, WindowsBuild, testing::ValuesIn(cases()), case_name<Case>);

// Stands in for a board that stops taking bytes in the middle of the data: the program waits on the line when
// it is interrupted there.
class StallingLine {
  public:
    StallingLine() {
        held_slave_ = open(pty_.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (held_slave_ < 0) throw std::runtime_error("cannot open " + pty_.slave_path());
    }
    ~StallingLine() { close(held_slave_); }
    StallingLine(const StallingLine&) = delete;
    StallingLine& operator=(const StallingLine&) = delete;

    const std::string& device() const { return pty_.slave_path(); }
    // Waits for the header and the first 1000 data bytes, then reads no more.
    bool stall_after_some_data() { return pty_.read_master(8 + 1000, milliseconds(20000)).size() == 8 + 1000; }

  private:
    PtyPair pty_;
    int held_slave_ = -1;
};

// Ctrl-C in the middle of the data, which Wine turns from SIGINT into the console's Ctrl-C event: both builds
// stop at once, print the same and end with the same status.
RunResult interrupted_run(const std::string& dir, const std::string& command, StallingLine& line) {
    RunningProgram run(dir, command);
    if (!line.stall_after_some_data()) return run.wait();
    std::this_thread::sleep_for(milliseconds(300));
    signal_to(run.pid(), SIGINT);
    return run.wait();
}

TEST(WindowsBuildInterrupted, StopsLikeTheLinuxBuildWithStatus130) {
    const std::vector<uint8_t> bytes = random_bytes(51200, 41);
    ScratchDir linux_dir;
    linux_dir.write("rand10mb.bin", bytes);
    StallingLine linux_line;
    const RunResult linux_run =
        interrupted_run(linux_dir.path(), "env SIM_CRC32_PORT='" + linux_line.device() + "' " SIM_CRC32_BINARY,
                        linux_line);
    EXPECT_EQ(linux_run.status, 130);
    EXPECT_EQ(linux_run.output, model_stage(oracle_pair(bytes)) + reference_stage(oracle_pair(bytes)));

    const WindowsDataFile data(bytes);
    StallingLine windows_line;
    link_com1_to(windows_line.device());
    const ScratchDir windows_dir;
    const RunResult windows_run = interrupted_run(windows_dir.path(), windows_build_command(), windows_line);
    unlink_com1();
    EXPECT_EQ(windows_run.status, linux_run.status);
    EXPECT_EQ(windows_run.output, with_crlf(linux_run.output));
    EXPECT_EQ(windows_run.errors, with_crlf(linux_run.errors));
}

// The settings of a line as a port's user can see them through the Windows interface: speed, hardware handshake,
// XON/XOFF.
struct SeenSettings {
    speed_t speed;
    tcflag_t handshake;
    tcflag_t xon_xoff;
    bool operator==(const SeenSettings& other) const {
        return speed == other.speed && handshake == other.handshake && xon_xoff == other.xon_xoff;
    }
};

SeenSettings seen_settings(int fd) {
    termios settings;
    if (tcgetattr(fd, &settings) != 0) throw std::runtime_error("cannot read the line's settings");
    return {cfgetospeed(&settings), settings.c_cflag & CRTSCTS, settings.c_iflag & (IXON | IXOFF)};
}

// Each build gives the port back as it found it: a line found at 9600 baud with XON/XOFF and no hardware
// handshake is left so, not at the exchange's 115,200 baud with RTS/CTS, for whoever uses it next.
TEST(WindowsBuildCloses, LeavesCom1WithTheSettingsItFound) {
    const std::vector<uint8_t> bytes = random_bytes(51200, 57);
    BoardProcess board(com1_link());
    const int line = open(board.line_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(line, 0);
    termios found;
    ASSERT_EQ(tcgetattr(line, &found), 0);
    cfsetispeed(&found, B9600);
    cfsetospeed(&found, B9600);
    found.c_cflag &= ~CRTSCTS;
    found.c_iflag |= IXON | IXOFF;
    ASSERT_EQ(tcsetattr(line, TCSANOW, &found), 0);
    const SeenSettings before = seen_settings(line);

    ScratchDir linux_dir;
    linux_dir.write("rand10mb.bin", bytes);
    const RunResult linux_run =
        run_in(linux_dir.path(), "env SIM_CRC32_PORT='" + com1_link() + "' " SIM_CRC32_BINARY);
    EXPECT_EQ(linux_run.status, 0) << linux_run.errors;
    EXPECT_TRUE(seen_settings(line) == before) << "the Linux build left its own settings";

    const WindowsDataFile data(bytes);
    const RunResult windows_run = run_windows_build();
    EXPECT_EQ(windows_run.status, 0) << windows_run.errors;
    EXPECT_TRUE(seen_settings(line) == before) << "the Windows build left its own settings";
    close(line);
}

// A Linux path as Wine's drive Z: names it.
std::string on_drive_z(const std::string& path) {
    std::string windows = "Z:" + path;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
}

// Without a data file the Windows build ends with -1, as the program has always ended then: cmd shows
// ERRORLEVEL -1 (a POSIX shell, Wine's own status included, sees 255). Its hint says what a Windows user does:
// where the file goes and a PowerShell line that makes one, no POSIX shell's command.
TEST(WindowsBuildWithoutADataFile, EndsWithErrorlevelMinusOneAndAHintForWindows) {
    const WindowsDataFile none(std::nullopt);
    ScratchDir dir;
    const std::string batch = "@echo off\r\n" + on_drive_z(windows_build_path()) +
                              "\r\necho errorlevel %ERRORLEVEL%\r\n";
    dir.write("run.bat", std::vector<uint8_t>(batch.begin(), batch.end()));
    const RunResult run = run_under_wine("cmd /c '" + on_drive_z(dir.file("run.bat")) + "'");
    EXPECT_EQ(run.output, "Can't open in file\r\nerrorlevel -1\r\n");
    // Wine may say first that it made the tests' prefix.
    const std::string told = run.errors.substr(run.errors.find("sim_crc32: "));
    EXPECT_EQ(told,
              with_crlf("sim_crc32: hint: the data file is c:\\rand10mb.bin, wherever sim_crc32 runs; put it there, or "
                        "make one of 10 MiB of random bytes: powershell -Command \"$b = New-Object byte[] 10485760; "
                        "(New-Object Random).NextBytes($b); [IO.File]::WriteAllBytes('c:\\rand10mb.bin', $b)\"\n"
                        "sim_crc32: no data file to compute with: c:\\rand10mb.bin: No such file or directory\n"));
    EXPECT_EQ(run_windows_build().status, 255) << "-1 as a POSIX shell sees it";
}

}  // namespace

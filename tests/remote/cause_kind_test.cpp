// Each kind of cause made to happen for real: the kind the failure carries, and the hint the report prints after it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "crc/crc_outcome.h"
#include "crc/crc_parameters.h"
#include "crc/wire_format.h"
#include "platform/data_file.h"
#include "platform/interruption.h"
#include "report/failure_report.h"
#include "stages/cpp_crc32.h"
#include "stages/fpga_crc32.h"
#include "support/board_process.h"
#include "support/named_case.h"
#include "support/pty.h"
#include "support/scratch.h"
#include "support/ser2net_process.h"
#include "support/signal_to.h"
#include "support/test_data.h"

namespace {

const std::vector<uint8_t> data_bytes = random_bytes(crc_byte_limit, 61);

// One exchange of the data with whatever SIM_CRC32_PORT names.
CrcOutcome exchange_with(const std::string& port, const std::vector<uint8_t>& bytes = data_bytes) {
    ScopedEnv chosen("SIM_CRC32_PORT", port);
    uint32_t result = 0;
    return fpga_crc_exchange(bytes, crc32_init, crc32_poly, &result);
}

// Runs make in a child process (for a working directory, a session or a user of its own) and gives back its
// outcome's failure line and cause.
CrcOutcome in_child(const std::function<CrcOutcome()>& make) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return CrcOutcome::result(0);
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        const CrcOutcome made = make();
        const std::string message = std::to_string(static_cast<int>(made.line)) + "\n" +
                                    std::to_string(static_cast<int>(made.cause.kind)) + "\n" + made.cause.place +
                                    "\n" + made.cause.text;
        const bool sent = write(pipe_ends[1], message.data(), message.size()) == static_cast<ssize_t>(message.size());
        _exit(sent ? 0 : 1);
    }
    close(pipe_ends[1]);
    std::string message;
    char chunk[512];
    for (ssize_t n; (n = read(pipe_ends[0], chunk, sizeof chunk)) > 0;) message.append(chunk, static_cast<size_t>(n));
    close(pipe_ends[0]);
    waitpid(child, nullptr, 0);
    const size_t first = message.find('\n');
    const size_t second = message.find('\n', first + 1);
    const size_t third = message.find('\n', second + 1);
    if (third == std::string::npos) return CrcOutcome::result(0);
    Cause cause(static_cast<CauseKind>(std::stoi(message.substr(first + 1, second - first - 1))),
                message.substr(third + 1), message.substr(second + 1, third - second - 1));
    return CrcOutcome::failure(static_cast<FailureLine>(std::stoi(message.substr(0, first))), cause);
}

// The reference over the data file in dir, as the run finds it: in the working directory.
CrcOutcome reference_in(const std::string& dir) {
    return in_child([&] {
        if (chdir(dir.c_str()) != 0) return CrcOutcome::result(0);
        uint32_t result = 0;
        return cpp_crc_calc(data_file_path(), crc_byte_limit, crc32_init, crc32_poly, &result);
    });
}

// The scene of one case: its scratch directory, and what it skips for.
struct Scene {
    ScratchDir dir;
    std::string skipped;  // why this case cannot be made here; empty when it was
};

CrcOutcome missing_device(Scene& scene) { return exchange_with(scene.dir.file("no_board")); }
CrcOutcome not_a_terminal(Scene&) { return exchange_with("/dev/null"); }
CrcOutcome system_console(Scene&) { return exchange_with("/dev/console"); }

CrcOutcome terminal_of_another_process(Scene&) {
    PtyPair pty;
    SessionOn shell(pty.slave_path());
    return exchange_with(pty.slave_path());
}

CrcOutcome own_terminal(Scene&) {
    PtyPair pty;
    return in_child([&] {
        setsid();
        const int terminal = open(pty.slave_path().c_str(), O_RDWR);
        if (terminal < 0 || ioctl(terminal, TIOCSCTTY, 0) != 0) return CrcOutcome::result(0);
        return exchange_with(pty.slave_path());
    });
}

// A line this user may not open: root's alone, opened by another user (as root), or mode 000 (otherwise).
CrcOutcome permission_denied(Scene&) {
    PtyPair pty;
    const bool root = geteuid() == 0;
    chmod(pty.slave_path().c_str(), root ? 0600 : 0);
    return in_child([&] {
        const gid_t nobody = 65534;
        if (root && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)) {
            return CrcOutcome::result(0);
        }
        return exchange_with(pty.slave_path());
    });
}

CrcOutcome locked_by_another_program(Scene&) {
    PtyPair pty;
    const int other = open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    flock(other, LOCK_EX | LOCK_NB);
    const CrcOutcome outcome = exchange_with(pty.slave_path());
    close(other);
    return outcome;
}

// ser2net's lock: a UUCP lock file of a live process (the test's parent) in the tests' own lock directory.
CrcOutcome uucp_lock_file(Scene& scene) {
    PtyPair pty;
    const std::string locks = scene.dir.file("locks");
    mkdir(locks.c_str(), 0755);
    ScopedEnv lock_dir("SIM_CRC32_LOCK_DIR", locks);
    std::string name = pty.slave_path().substr(5);
    for (char& c : name) c = c == '/' ? '_' : c;
    char owner[16];
    snprintf(owner, sizeof owner, "%10d\n", static_cast<int>(getppid()));
    if (FILE* lock = fopen((locks + "/LCK.." + name).c_str(), "w")) {
        fputs(owner, lock);
        fclose(lock);
    }
    return exchange_with(pty.slave_path());
}

// Root opens a line in exclusive use all the same, and the flag is seen; another user's open fails outright.
CrcOutcome exclusive_flag(Scene& scene) {
    if (geteuid() != 0) scene.skipped = "only root opens a line in exclusive use";
    PtyPair pty;
    const int other = open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ioctl(other, TIOCEXCL);
    const CrcOutcome outcome = exchange_with(pty.slave_path());
    ioctl(other, TIOCNXCL);
    close(other);
    return outcome;
}

// ser2net with a plain TCP accepter passes the Telnet negotiation on to the board, which never answers it.
CrcOutcome plain_tcp_server(Scene& scene) {
    BoardProcess board(scene.dir.file("board"));
    Ser2netProcess server(scene.dir.path(), scene.dir.file("board"), Ser2netProcess::Settings{"", "127.0.0.1"});
    return exchange_with(server.address());
}

// ser2net closes every connection to a device that is not there.
CrcOutcome server_without_its_device(Scene& scene) {
    Ser2netProcess server(scene.dir.path(), scene.dir.file("no_board"));
    return exchange_with(server.address());
}

// ser2net turns away a client while another is connected to the port ("Port already in use"): past the moment it
// is given, the run says another client holds the port, not that another user holds the board.
CrcOutcome server_port_held_by_another_client(Scene& scene) {
    BoardProcess board(scene.dir.file("board"));
    Ser2netProcess server(scene.dir.path(), scene.dir.file("board"));
    const int other = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(server.port()));
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    char first = 0;
    // Connected once ser2net has begun its Telnet negotiation with it.
    if (connect(other, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 || recv(other, &first, 1, 0) != 1) {
        scene.skipped = "the other client could not connect";
    }
    const CrcOutcome outcome = exchange_with(server.address());
    close(other);
    return outcome;
}

// A line whose output is stopped takes no byte, as an adapter does whose CTS the board never asserts.
CrcOutcome line_that_takes_nothing(Scene&) {
    PtyPair pty;
    const int held = open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    tcflow(held, TCOOFF);
    const CrcOutcome outcome = exchange_with(pty.slave_path());
    close(held);
    return outcome;
}

// A virtual board with one of its fault modes.
CrcOutcome board_with_fault(Scene& scene, const char* fault, const std::vector<uint8_t>& bytes = data_bytes) {
    BoardProcess board(scene.dir.file("board"), {std::string("--fault=") + fault});
    return exchange_with(board.line_path(), bytes);
}
CrcOutcome board_that_never_answers(Scene& scene) { return board_with_fault(scene, "mute"); }
CrcOutcome board_that_answers_two_bytes(Scene& scene) { return board_with_fault(scene, "short"); }
CrcOutcome board_that_answers_early(Scene& scene) { return board_with_fault(scene, "early"); }
// An answer past the wait for it (a board slowed by load) is told as late, with no word on the bitstream.
CrcOutcome board_that_answers_late(Scene& scene) { return board_with_fault(scene, "late"); }
// Two answers where one was asked for: a second board on the line, or one answering twice.
CrcOutcome board_that_answers_twice(Scene& scene) { return board_with_fault(scene, "twice"); }

// Bytes that stood on the line before the run (an earlier exchange's answer that came after its reader had gone),
// then a board that never answers: the opening break throws them away as not this exchange's, so they are not told
// as an answer before the closing break.
CrcOutcome bytes_on_the_line_before_the_exchange(Scene& scene) {
    PtyPair line;
    // Raw, so that the bytes wait as they are; held by this process, which holds the master too, so no other
    // program has the line open.
    const int held = open(line.slave_path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios settings{};
    if (held < 0 || tcgetattr(held, &settings) != 0) {
        scene.skipped = "the line could not be opened";
        return CrcOutcome::result(0);
    }
    cfmakeraw(&settings);
    tcsetattr(held, TCSANOW, &settings);
    line.write_master({0x5A, 0xA5, 0x5A, 0xA5});
    int waiting = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((ioctl(held, FIONREAD, &waiting) != 0 || waiting < 4) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (waiting < 4) scene.skipped = "the bytes never reached the line";
    // The board takes everything and answers nothing; it stops listening 3 s after the last byte, while the
    // program still waits for the answer.
    std::thread board([&] { line.read_master(static_cast<size_t>(-1), std::chrono::milliseconds(3000)); });
    const CrcOutcome outcome = exchange_with(line.slave_path());
    board.join();
    close(held);
    return outcome;
}

// Another program opens the line during the data and flushes its input, as pyserial's open does, and keeps it
// open: the virtual board takes the flush for the lift of a break and answers then, before the run's own break.
CrcOutcome input_flushed_by_another_program(Scene& scene) {
    BoardProcess board(scene.dir.file("board"));
    const long before = board.bytes_read();
    int holder = -1;
    long read_at_flush = 0;
    std::thread other([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (board.bytes_read() - before < 8 + 1000 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        holder = open(board.line_path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (holder >= 0) tcflush(holder, TCIFLUSH);
        read_at_flush = board.bytes_read() - before;
    });
    const CrcOutcome outcome = in_child([&] { return exchange_with(board.line_path()); });
    other.join();
    if (holder < 0) scene.skipped = "the other program could not open the line";
    // A thread held back by a loaded machine may flush only once the data are all in, where the flush can no
    // longer take the board's answer: the case was not made then, which says nothing of the cause.
    if (holder >= 0 && read_at_flush >= static_cast<long>(wire_header_size) + crc_byte_limit) {
        scene.skipped = "the other program flushed the line only after the board had read all the data";
    }
    if (holder >= 0) close(holder);
    return outcome;
}

// Another program (cat, pyserial) holds the line open, where it can read or flush the board's answer: with no
// answer, the cause names it rather than a board that sent nothing.
CrcOutcome line_held_open_by_another_program(Scene& scene) {
    BoardProcess board(scene.dir.file("board"), {"--fault=mute"});
    int ready[2];
    if (pipe(ready) != 0) return CrcOutcome::result(0);
    const pid_t other = fork();
    if (other == 0) {
        close(ready[0]);
        const int line = open(board.line_path().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        const char opened = line >= 0 ? 'y' : 'n';
        if (write(ready[1], &opened, 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char opened = 'n';
    if (read(ready[0], &opened, 1) != 1 || opened != 'y') scene.skipped = "the other program could not open the line";
    close(ready[0]);
    const CrcOutcome outcome = exchange_with(board.line_path());
    signal_to(other, SIGKILL);
    waitpid(other, nullptr, 0);
    return outcome;
}
// More data than the way to the board holds, so that the program still writes when the board hangs up.
CrcOutcome board_that_hangs_up(Scene& scene) {
    return board_with_fault(scene, "hangup", random_bytes(4 * crc_byte_limit, 62));
}

// Another program turns on CR/LF translation of the line's output while the data go out (stty -F PORT opost
// onlcr): the board receives a CR before each LF, so the exchange is void, with a cause of its own.
CrcOutcome settings_changed_during_the_exchange(Scene& scene) {
    BoardProcess board(scene.dir.file("board"));
    const long before = board.bytes_read();
    std::thread other([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (board.bytes_read() - before < 8 + 1000 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const int fd = open(board.line_path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios settings{};
        if (fd >= 0 && tcgetattr(fd, &settings) == 0) {
            settings.c_oflag |= OPOST | ONLCR;
            tcsetattr(fd, TCSANOW, &settings);
        }
        if (fd >= 0) close(fd);
    });
    const CrcOutcome outcome = exchange_with(board.line_path(), random_bytes(crc_byte_limit, 63));
    other.join();
    return outcome;
}

// An exchange with a board that never answers, so that it lasts its whole time-out, with signals sent to the
// program 200 ms apart from the start of the exchange on, well inside its breaks.
CrcOutcome exchange_signalled(Scene& scene, std::vector<int> signals, const char* fault = "mute") {
    BoardProcess board(scene.dir.file("board"), {std::string("--fault=") + fault});
    return in_child([&] {
        interruption_watch();
        const pid_t program = getpid();
        const pid_t sender = fork();
        if (sender == 0) {
            for (const int signal : signals) {
                usleep(200000);
                signal_to(program, signal);
            }
            _exit(0);
        }
        const CrcOutcome outcome = exchange_with(board.line_path());
        waitpid(sender, nullptr, 0);
        return outcome;
    });
}
CrcOutcome stopped_during_the_exchange(Scene& scene) { return exchange_signalled(scene, {SIGSTOP, SIGCONT}); }
// A board that answers before the break, with the program stopped meanwhile: the stop is the cause told.
CrcOutcome stopped_with_an_early_answer(Scene& scene) { return exchange_signalled(scene, {SIGSTOP, SIGCONT}, "early"); }
CrcOutcome interrupted_during_the_exchange(Scene& scene) { return exchange_signalled(scene, {SIGINT}); }

CrcOutcome data_file_missing(Scene& scene) { return reference_in(scene.dir.path()); }
CrcOutcome data_file_a_directory(Scene& scene) {
    mkdir(scene.dir.file(data_file_path()).c_str(), 0755);
    return reference_in(scene.dir.path());
}

// What a case makes in scene, the stage's own standard output kept out of the test's.
CrcOutcome made_quietly(CrcOutcome (*make)(Scene&), Scene& scene) {
    testing::internal::CaptureStdout();
    const CrcOutcome outcome = make(scene);
    testing::internal::GetCapturedStdout();
    return outcome;
}

struct KindCase : NamedCase {
    CrcOutcome (*make)(Scene&);
    FailureLine line;
    CauseKind kind;
    const char* hint_part;  // words of the hint printed after the cause; "" for none
};

class CauseKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(CauseKinds, CarryTheirKindAndAreToldWithTheirHint) {
    const KindCase& c = GetParam();
    Scene scene;
    const CrcOutcome outcome = made_quietly(c.make, scene);
    if (!scene.skipped.empty()) GTEST_SKIP() << scene.skipped;
    ASSERT_FALSE(outcome.produced) << "the case made no failure";
    EXPECT_EQ(outcome.line, c.line) << outcome.line_text();
    EXPECT_EQ(static_cast<int>(outcome.cause.kind), static_cast<int>(c.kind)) << outcome.cause.text;

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    FailureReport().report(outcome);
    fflush(stderr);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(failure_line_text(c.line)) + "\n");
    const std::string told = "sim_crc32: " + outcome.cause.text + "\n";
    ASSERT_EQ(errors.rfind(told, 0), 0u) << errors;
    const std::string after = errors.substr(told.size());
    if (*c.hint_part == '\0') {
        EXPECT_EQ(after, "");
    } else {
        EXPECT_EQ(after.rfind("sim_crc32: hint: ", 0), 0u) << after;
        EXPECT_NE(after.find(c.hint_part), std::string::npos) << after;
    }
}

// The device a hint tells to look at is the one the cause names.
TEST(CauseKinds, HeldLineIsNamedInTheHintsFuser) {
    Scene scene;
    PtyPair pty;
    const int other = open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    const CrcOutcome outcome = exchange_with(pty.slave_path());
    close(other);
    EXPECT_EQ(outcome.cause.place, pty.slave_path());
    testing::internal::CaptureStderr();
    FailureReport().report(outcome);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("'fuser -v " + pty.slave_path() + "'"), std::string::npos);
}

constexpr FailureLine no_open = FailureLine::com_open;
constexpr FailureLine no_result = FailureLine::fpga_result;
const char* const no_board_here = "set SIM_CRC32_PORT to the board's serial port";

INSTANTIATE_TEST_SUITE_P(
    Cases, CauseKinds,
    ::testing::Values(
        KindCase{{"missing_device"}, missing_device, no_open, CauseKind::no_device, no_board_here},
        KindCase{{"not_a_terminal"}, not_a_terminal, no_open, CauseKind::not_the_board, no_board_here},
        KindCase{{"system_console"}, system_console, no_open, CauseKind::not_the_board, no_board_here},
        KindCase{{"terminal_of_another_process"}, terminal_of_another_process, no_open, CauseKind::not_the_board,
                 no_board_here},
        KindCase{{"own_terminal"}, own_terminal, no_open, CauseKind::not_the_board, no_board_here},
        KindCase{{"permission_denied"}, permission_denied, no_open, CauseKind::permission, "usermod -aG dialout"},
        KindCase{{"locked_by_another_program"}, locked_by_another_program, no_open, CauseKind::held,
                 "another program has locked the line"},
        KindCase{{"uucp_lock_file"}, uucp_lock_file, no_open, CauseKind::held, "another program has locked the line"},
        KindCase{{"exclusive_flag"}, exclusive_flag, no_open, CauseKind::held_exclusive, "termios.TIOCNXCL"},
        KindCase{{"plain_tcp_server"}, plain_tcp_server, no_open, CauseKind::not_rfc2217,
                 "accepter: telnet(rfc2217),tcp,PORT"},
        KindCase{{"server_without_its_device"}, server_without_its_device, no_open, CauseKind::server_closed,
                 "labgrid-client acquire"},
        KindCase{{"server_port_held_by_another_client"}, server_port_held_by_another_client, no_open,
                 CauseKind::server_busy, "another client is connected to that port"},
        KindCase{{"settings_changed_during_the_exchange"}, settings_changed_during_the_exchange, no_result,
                 CauseKind::settings_changed, "names the programs that have it open; run again once none does"},
        KindCase{{"line_that_takes_nothing"}, line_that_takes_nothing, FailureLine::com_write,
                 CauseKind::line_stalled, "CTS#"},
        KindCase{{"board_that_never_answers"}, board_that_never_answers, no_result, CauseKind::no_answer,
                 "the board sent nothing back"},
        KindCase{{"board_that_answers_two_bytes"}, board_that_answers_two_bytes, no_result, CauseKind::timed_out, ""},
        KindCase{{"board_that_answers_early"}, board_that_answers_early, no_result, CauseKind::answered_early, ""},
        KindCase{{"board_that_answers_late"}, board_that_answers_late, no_result, CauseKind::answered_late, ""},
        KindCase{{"board_that_answers_twice"}, board_that_answers_twice, no_result, CauseKind::answered_twice,
                 "more came than one answer: 'fuser -v"},
        KindCase{{"bytes_on_the_line_before_the_exchange"}, bytes_on_the_line_before_the_exchange, no_result,
                 CauseKind::no_answer, "the board sent nothing back"},
        KindCase{{"input_flushed_by_another_program"}, input_flushed_by_another_program, no_result,
                 CauseKind::line_shared, "can read or flush the board's answer"},
        KindCase{{"line_held_open_by_another_program"}, line_held_open_by_another_program, no_result,
                 CauseKind::line_shared, "can read or flush the board's answer"},
        KindCase{{"board_that_hangs_up"}, board_that_hangs_up, FailureLine::com_write, CauseKind::hung_up, ""},
        KindCase{{"stopped_during_the_exchange"}, stopped_during_the_exchange, no_result, CauseKind::stopped, ""},
        KindCase{{"stopped_with_an_early_answer"}, stopped_with_an_early_answer, no_result, CauseKind::stopped, ""},
        KindCase{{"interrupted_during_the_exchange"}, interrupted_during_the_exchange, FailureLine::com_write,
                 CauseKind::interrupted, ""},
        KindCase{{"data_file_missing"}, data_file_missing, FailureLine::data_file, CauseKind::file_missing,
                 "head -c 10485760 /dev/urandom > rand10mb.bin"},
        KindCase{{"data_file_a_directory"}, data_file_a_directory, FailureLine::data_file, CauseKind::read_error,
                 ""}),
    case_name<KindCase>);

}  // namespace

namespace {

struct TextCase : NamedCase {
    CrcOutcome (*make)(Scene&);
    const char* shows;          // words the cause holds on what the line showed
    const char* blames = nullptr;  // words it must not hold: a blame that what the line showed takes back
};

class CauseTexts : public ::testing::TestWithParam<TextCase> {};

// Each cause of an exchange that fell short says what the line showed, not only what was missing.
TEST_P(CauseTexts, SayWhatTheLineShowed) {
    const TextCase& c = GetParam();
    Scene scene;
    const CrcOutcome outcome = made_quietly(c.make, scene);
    if (!scene.skipped.empty()) GTEST_SKIP() << scene.skipped;
    ASSERT_FALSE(outcome.produced);
    EXPECT_NE(outcome.cause.text.find(c.shows), std::string::npos) << outcome.cause.text;
    EXPECT_EQ(outcome.cause.text.rfind(outcome.cause.place + ": ", 0), 0u) << outcome.cause.text;
    if (c.blames != nullptr) {
        EXPECT_EQ(outcome.cause.text.find(c.blames), std::string::npos) << outcome.cause.text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CauseTexts,
    ::testing::Values(
        TextCase{{"late"}, board_that_answers_late,
                 " ms; 4 more came within the next 2000 ms: the board answered, late"},
        TextCase{{"twice"}, board_that_answers_twice, "received the 4 bytes of the answer and 4 more with them"},
        TextCase{{"flushed"}, input_flushed_by_another_program,
                 " after the break, and 4 before it was lifted: the board answered before the break; other programs "
                 "have the line open: "},
        TextCase{{"held_open"}, line_held_open_by_another_program, "; other programs have the line open: "},
        TextCase{{"before_the_exchange"}, bytes_on_the_line_before_the_exchange, ": received 0 of 4 bytes in ",
                 "before it was lifted"},
        TextCase{{"early"}, board_that_answers_early, " after the break, and 4 before it was lifted"},
        TextCase{{"stopped_early"}, stopped_with_an_early_answer,
                 " after the break, and 4 before it was lifted; the program was stopped during the exchange (SIGTSTP "
                 "or SIGSTOP, then SIGCONT), and a board can take the quiet line for a break, so its answer is not "
                 "taken",
                 "the board answered"}),
    case_name<TextCase>);

}  // namespace

// The sim_crc32 program as its user runs it against a board on another machine: a real ser2net, a virtual board.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "serial/com_port.h"
#include "stages/fpga_crc32.h"
#include "support/board_behind_ser2net.h"
#include "support/board_process.h"
#include "support/expected_output.h"
#include "support/named_case.h"
#include "support/pty.h"
#include "support/scratch.h"
#include "support/scripted_server.h"
#include "support/ser2net_process.h"
#include "support/signal_to.h"
#include "support/test_data.h"

namespace {

const char* const cant_open_port = "Can't open COM port\n";

RunResult run_program(const ScratchDir& dir, const std::string& port) {
    return run_in(dir.path(), "env SIM_CRC32_PORT='" + port + "' " SIM_CRC32_BINARY);
}

struct RemoteCase : NamedCase {
    std::vector<uint8_t> data;
    const char* host;   // where ser2net listens
    const char* fault;  // of the board behind it
    const char* fpga_failure;
    uint32_t flipped;
    int status;
    const char* cause;  // what standard error says after each failure line, after the server's address
};

class ProgramThroughSer2net : public ::testing::TestWithParam<RemoteCase> {};

TEST_P(ProgramThroughSer2net, GivesTheReportsOfABoardOnTheSerialLine) {
    const RemoteCase& c = GetParam();
    if (std::string(c.host) == "::1" && !has_ipv6_loopback()) GTEST_SKIP() << "no IPv6 loopback on this machine";
    BoardBehindSer2net remote({std::string("--fault=") + c.fault}, Ser2netProcess::Settings{"telnet(rfc2217)", c.host});
    ScratchDir& dir = remote.dir;
    const BoardProcess& board = remote.board;
    const Ser2netProcess& server = remote.server;
    dir.write("rand10mb.bin", c.data);

    const RunResult run = run_program(dir, server.address());
    EXPECT_EQ(run.output, expected_run(c.data, c.fpga_failure, c.fpga_failure, c.flipped)) << server.log();
    EXPECT_EQ(run.status, c.status) << run.errors;
    if (*c.cause != '\0') {
        EXPECT_NE(run.errors.find("sim_crc32: " + server.address() + ": " + c.cause), std::string::npos) << run.errors;
    }
    // Both computations reached the board, each over a connection of its own.
    const std::string log = board.wait_for_log(2);
    EXPECT_NE(log.find("header 04 C1 1D B7 FF FF FF FF, 51200 data bytes"), std::string::npos) << log;
    EXPECT_NE(log.find("header 10 21 00 00 FF FF 00 00, 51200 data bytes"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramThroughSer2net,
    ::testing::Values(RemoteCase{{"ipv4_three_equal_reports"}, random_bytes(51200 + 4096, 2027), "127.0.0.1", "none",
                                 "", 0, 0, ""},
                      RemoteCase{{"ipv4_check_string"}, check_bytes, "127.0.0.1", "none", "", 0, 0, ""},
                      RemoteCase{{"ipv6_three_equal_reports"}, random_bytes(51200, 2028), "::1", "none", "", 0, 0, ""},
                      // A result that differs from the reference's: status 2.
                      RemoteCase{{"board_flips_a_bit"}, random_bytes(51200, 2029), "127.0.0.1", "flip", "", 1u << 16,
                                 2, ""},
                      // No result: status 1, and what came in how long.
                      RemoteCase{{"board_never_answers"}, random_bytes(51200, 2030), "127.0.0.1", "mute",
                                 "Can't read FPGA result\n", 0, 1, "received 0 of 4 bytes in "}),
    case_name<RemoteCase>);

TEST(ProgramThroughTheNetwork, WrongPortGivesTheOpenFailureForBothComputations) {
    ScratchDir dir;
    const std::vector<uint8_t> data = random_bytes(51200, 2031);
    dir.write("rand10mb.bin", data);
    const std::string address = "rfc2217://127.0.0.1:" + std::to_string(free_tcp_port("127.0.0.1"));
    const RunResult run = run_program(dir, address);
    EXPECT_EQ(run.output, expected_run(data, cant_open_port, cant_open_port, 0));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors.substr(0, run.errors.find('\n') + 1),
              "sim_crc32: " + address + ": cannot connect: Connection refused\n");
}

// ser2net lets one user at a time have the board: a second program sees no line, and never the first one's
// answers.
TEST(ProgramThroughTheNetwork, SecondProgramWhileOneHoldsTheBoardCannotOpenIt) {
    BoardBehindSer2net remote;
    ScratchDir& dir = remote.dir;
    const Ser2netProcess& server = remote.server;
    const std::vector<uint8_t> data = random_bytes(51200, 2032);
    dir.write("rand10mb.bin", data);
    Cause open_cause;
    const com_handle holder = com_open("COM1", fpga_baud, &open_cause);
    ASSERT_NE(holder, nullptr) << open_cause.text;

    const RunResult second = run_program(dir, server.address());
    EXPECT_EQ(second.output, expected_run(data, cant_open_port, cant_open_port, 0));
    EXPECT_EQ(second.status, 1);
    // ser2net says "Port already in use" before it closes, but a reset can lose its words.
    EXPECT_NE(second.errors.find(server.address() + ": the server closed the connection"), std::string::npos)
        << second.errors;
    // Its words, when they come, tell another client's hold of the port, after a moment of trying again.
    if (second.errors.find("Port already in use") != std::string::npos) {
        EXPECT_NE(second.errors.find("\"Port already in use\", again and again for 1500 ms: another client holds that "
                                     "port\nsim_crc32: hint: another client is connected to that port of the server"),
                  std::string::npos)
            << second.errors;
    } else {
        EXPECT_NE(second.errors.find("sim_crc32: hint: ser2net closes at once when it cannot open its device"),
                  std::string::npos)
            << second.errors;
    }
    com_close(holder);

    const RunResult later = run_program(dir, server.address());
    EXPECT_EQ(later.output, expected_run(data, "", "", 0)) << "the board stayed taken";
    EXPECT_EQ(later.status, 0);
}

// The UUCP lock file that ser2net makes in the system's lock directory for the board's link in dir: LCK.. and
// the path, each / as _. Empty where the machine has no lock directory.
std::string ser2net_lock_file(const ScratchDir& dir) {
    std::string name = "LCK.." + dir.file("board");
    std::replace(name.begin() + 5, name.end(), '/', '_');
    for (const char* lock_dir : {"/run/lock", "/var/lock"}) {
        if (access(lock_dir, F_OK) == 0) return std::string(lock_dir) + "/" + name;
    }
    return "";
}

// The PID in lock_file, once ser2net has made it (it opens the device, and makes its lock, as a client comes);
// 0 when it never does.
long lock_owner(const std::string& lock_file) {
    long owner = 0;
    for (int tries = 0; tries < 500 && owner == 0; ++tries) {
        std::ifstream(lock_file) >> owner;
        if (owner == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return owner;
}

// ser2net keeps a device's UUCP lock file (LCK.. and the path it serves, each / as _) while a client has the board,
// and nothing else: a local run on the same device finds the lock and keeps off the line, naming ser2net's PID,
// instead of mixing its bytes into the remote run's.
TEST(ProgramBesideSer2net, LocalRunKeepsOffTheLineWhileSer2netHoldsIt) {
    BoardBehindSer2net remote;
    ScratchDir& dir = remote.dir;
    const std::vector<uint8_t> data = random_bytes(51200, 2033);
    dir.write("rand10mb.bin", data);
    const std::string lock_file = ser2net_lock_file(dir);
    ASSERT_FALSE(lock_file.empty()) << "no lock directory on this machine";
    Cause open_cause;
    const com_handle remote_run = com_open("COM1", fpga_baud, &open_cause);
    ASSERT_NE(remote_run, nullptr) << open_cause.text;
    const long owner = lock_owner(lock_file);
    ASSERT_GT(owner, 0) << "ser2net made no lock file " << lock_file;
    std::string owner_name;
    std::ifstream("/proc/" + std::to_string(owner) + "/comm") >> owner_name;
    ASSERT_EQ(owner_name, "ser2net");

    // ser2net's lock is in the system's lock directory, where these runs look (and make theirs) too.
    const std::string system_locks = "env -u SIM_CRC32_LOCK_DIR SIM_CRC32_PORT='" + dir.file("board") + "' ";
    const RunResult local = run_in(dir.path(), system_locks + SIM_CRC32_BINARY);
    EXPECT_EQ(local.output, expected_run(data, cant_open_port, cant_open_port, 0));
    EXPECT_EQ(local.status, 1);
    EXPECT_EQ(local.errors.substr(0, local.errors.find('\n') + 1),
              "sim_crc32: " + dir.file("board") + ": held by another program (lock file " + lock_file + ", PID " +
                  std::to_string(owner) + ")\n");
    EXPECT_EQ(remote.board.log().find("header"), std::string::npos) << "the local run reached the board";
    com_close(remote_run);

    // Once ser2net has let go, the local run has the line.
    for (int tries = 0; tries < 500 && access(lock_file.c_str(), F_OK) == 0; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const RunResult later = run_in(dir.path(), system_locks + SIM_CRC32_BINARY);
    EXPECT_EQ(later.output, expected_run(data, "", "", 0)) << later.errors;
    EXPECT_EQ(later.status, 0);
}

// A ser2net that does not end on SIGTERM is killed, and cannot remove its lock: the tests' support removes it, so
// that no run of the tests leaves a lock in the system's lock directory.
TEST(Ser2netKilled, LeavesNoLockFileInTheSystemsLockDirectory) {
    BoardBehindSer2net remote;
    const std::string lock_file = ser2net_lock_file(remote.dir);
    ASSERT_FALSE(lock_file.empty()) << "no lock directory on this machine";
    Cause open_cause;
    const com_handle client = com_open("COM1", fpga_baud, &open_cause);
    ASSERT_NE(client, nullptr) << open_cause.text;
    const long owner = lock_owner(lock_file);
    EXPECT_EQ(owner, static_cast<long>(remote.server.pid())) << lock_file;
    // Stopped, ser2net takes no SIGTERM: it is killed once its time to end is over.
    ASSERT_TRUE(signal_to(remote.server.pid(), SIGSTOP));
    remote.server.stop();
    com_close(client);
    EXPECT_NE(access(lock_file.c_str(), F_OK), 0) << lock_file << " left behind";
}

// A server that is not ser2net and does not offer RFC 2217: the hint names what it lacks, not ser2net's port.
TEST(ProgramThroughTheNetwork, ServerWithoutRfc2217IsToldWhatItLacks) {
    ScratchDir dir;
    const std::vector<uint8_t> data = random_bytes(51200, 2033);
    dir.write("rand10mb.bin", data);
    Script script;
    script.agree = false;
    ScriptedServer server(script);
    const RunResult run = run_program(dir, server.address());
    EXPECT_EQ(run.output, expected_run(data, cant_open_port, cant_open_port, 0));
    EXPECT_EQ(run.status, 1);
    const std::string cause = "sim_crc32: " + server.address() + ": no agreement on COM-PORT-OPTION within 3000 ms\n";
    EXPECT_EQ(run.errors.substr(0, cause.size()), cause) << run.errors;
    EXPECT_NE(run.errors.find("sim_crc32: hint: the server at that address does not speak RFC 2217 (COM-PORT-OPTION), "
                              "which carries the line settings and the breaks: for ser2net its connection needs "
                              "'accepter: telnet(rfc2217),tcp,PORT' (a plain 'tcp' accepter passes neither); another "
                              "server must offer RFC 2217 on that port\n"),
              std::string::npos)
        << run.errors;
}

}  // namespace

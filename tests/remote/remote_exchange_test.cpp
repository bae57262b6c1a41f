// The FPGA exchange through a real ser2net: a virtual board behind it, a line the test watches, and failures.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "crc/crc_parameters.h"
#include "serial/com_port.h"
#include "serial/com_timeout.h"
#include "stages/fpga_crc32.h"
#include "support/board_behind_ser2net.h"
#include "support/board_process.h"
#include "support/crc_oracle.h"
#include "support/exchange_run.h"
#include "support/loopback_listener.h"
#include "support/named_case.h"
#include "support/network_close.h"
#include "support/pty.h"
#include "support/scratch.h"
#include "support/ser2net_process.h"
#include "support/test_data.h"

namespace {

using steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

class BoardFaultsThroughSer2net : public ::testing::TestWithParam<FaultCase> {};

TEST_P(BoardFaultsThroughSer2net, EndInTheirFailureLineOrTheRightResultAndNeverHang) {
    const FaultCase& c = GetParam();
    BoardBehindSer2net remote({std::string("--fault=") + c.fault});
    const std::vector<uint8_t> bytes = random_bytes(crc_byte_limit, 5);
    remote.dir.write("data.bin", bytes);

    const Outcome outcome = run_exchange(remote.dir.file("data.bin"), c.count, crc32_init, crc32_poly);
    expect_fault_outcome(c, bytes, outcome, remote.board.wait_for_log(1));
    if (!c.answered) {
        EXPECT_TRUE(contains(outcome.cause, remote.server.address())) << outcome.cause;
    }
}

// More data than ser2net and the sockets can hold, so the program is still writing at the hang-up.
INSTANTIATE_TEST_SUITE_P(Cases, BoardFaultsThroughSer2net, ::testing::ValuesIn(fault_cases(100 * crc_byte_limit)),
                         case_name<FaultCase>);

// The test stands in for the board behind ser2net and sees every byte that reaches the line.
struct WireCase : NamedCase {
    std::vector<uint8_t> data;
    std::vector<uint8_t> answer;
};

std::vector<uint8_t> repeated(const std::vector<uint8_t>& unit, size_t count) {
    std::vector<uint8_t> bytes;
    while (bytes.size() < count) bytes.insert(bytes.end(), unit.begin(), unit.end());
    bytes.resize(count);
    return bytes;
}

class OnTheWireThroughSer2net : public ::testing::TestWithParam<WireCase> {};

TEST_P(OnTheWireThroughSer2net, BytesTelnetEscapesOrTranslatesArriveUnchangedBothWays) {
    const WireCase& c = GetParam();
    ScratchDir dir;
    dir.write("data.bin", c.data);
    PtyPair line;
    Ser2netProcess server(dir.path(), line.slave_path());
    ScopedEnv port("SIM_CRC32_PORT", server.address());

    const size_t expected_length = 8 + c.data.size();
    std::vector<uint8_t> received, after_answer;
    std::thread board([&] {
        received = line.read_master(expected_length, milliseconds(3000));
        // The answer comes after the closing break: the program throws away what it received 200 ms after the
        // last data byte, lifts the break and reads from 300 ms on for 2 s; 1 s is well clear of both ends.
        std::this_thread::sleep_for(milliseconds(1000));
        line.write_master(c.answer);
        after_answer = line.read_master(1, milliseconds(3000));  // ends when ser2net closes the line
    });
    const Outcome outcome = run_exchange(dir.file("data.bin"), static_cast<int>(c.data.size()), crc32_init, crc32_poly);
    board.join();

    ASSERT_EQ(received.size(), expected_length);
    EXPECT_EQ(std::vector<uint8_t>(received.begin(), received.begin() + 8),
              std::vector<uint8_t>(crc32_set.header.begin(), crc32_set.header.end()));
    EXPECT_TRUE(std::vector<uint8_t>(received.begin() + 8, received.end()) == c.data) << "the data changed on the way";
    EXPECT_TRUE(after_answer.empty()) << "more came after the data";
    EXPECT_EQ(outcome.output, "") << outcome.cause;
    EXPECT_EQ(outcome.result, static_cast<uint32_t>(c.answer[0]) << 24 | static_cast<uint32_t>(c.answer[1]) << 16 |
                                  static_cast<uint32_t>(c.answer[2]) << 8 | c.answer[3]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OnTheWireThroughSer2net,
    ::testing::Values(WireCase{{"all_ff"}, std::vector<uint8_t>(crc_byte_limit, 0xFF), {0xFF, 0xFF, 0xFF, 0xFF}},
                      WireCase{{"cr_nul_and_cr_lf"}, repeated({0x0D, 0x00, 0x0D, 0x0A}, crc_byte_limit),
                               {0x0D, 0x00, 0x0D, 0x0A}},
                      WireCase{{"iac_next_to_cr_and_nul"}, repeated({0xFF, 0x0D, 0xFF, 0x00, 0x0D, 0xFF, 0xFF, 0x0A, 0x11},
                                                                    crc_byte_limit),
                               {0xFF, 0x0D, 0x0A, 0x00}}),
    case_name<WireCase>);

// Servers that cannot give a line, each seen as a failed open naming its address.
enum class Server { nothing_listening, plain_tcp, telnet_without_rfc2217, missing_device, unknown_host, full_backlog };

struct OpenFailureCase : NamedCase {
    Server server;
    const char* cause;  // words of the recorded cause after the address
    long at_least_ms;   // how long the failure takes to show, at the least
};

// A listener whose queue of connections is full: the kernel drops further connection requests, so a client
// hears nothing at all.
class FullListener {
  public:
    FullListener() { listener_.fill(); }
    int port() const { return listener_.port(); }

  private:
    LoopbackListener listener_{AF_INET, 0};
};

class OpenFailuresThroughTheNetwork : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(OpenFailuresThroughTheNetwork, GiveTheOpenFailureWithItsCauseWithinTheTimeouts) {
    const OpenFailureCase& c = GetParam();
    ScratchDir dir;
    dir.write("data.bin", random_bytes(1000, 3));
    BoardProcess board(dir.file("board"));
    std::optional<Ser2netProcess> server;
    std::optional<FullListener> full;
    std::string address;
    switch (c.server) {
        case Server::nothing_listening:
            address = "rfc2217://127.0.0.1:" + std::to_string(free_tcp_port("127.0.0.1"));
            break;
        case Server::plain_tcp:
            server.emplace(dir.path(), dir.file("board"), Ser2netProcess::Settings{"", "127.0.0.1"});
            break;
        case Server::telnet_without_rfc2217:
            server.emplace(dir.path(), dir.file("board"), Ser2netProcess::Settings{"telnet", "127.0.0.1"});
            break;
        case Server::missing_device:
            server.emplace(dir.path(), dir.file("no_board"));
            break;
        case Server::unknown_host:
            address = "rfc2217://no-such-board.invalid:7000";
            break;
        case Server::full_backlog:
            full.emplace();
            address = "rfc2217://127.0.0.1:" + std::to_string(full->port());
            break;
    }
    if (server) address = server->address();
    ScopedEnv port("SIM_CRC32_PORT", address);
    const int descriptors = open_descriptor_count();

    const Outcome outcome = run_exchange(dir.file("data.bin"), crc_byte_limit, crc16_init, crc16_poly);
    EXPECT_EQ(outcome.output, "Can't open COM port\n");
    EXPECT_EQ(outcome.result, untouched);
    EXPECT_EQ(outcome.cause.rfind(address + ": ", 0), 0u) << outcome.cause;
    EXPECT_TRUE(contains(outcome.cause, c.cause)) << outcome.cause;
    EXPECT_GE(outcome.ms, c.at_least_ms);
    EXPECT_LT(outcome.ms, no_hang_ms);
    EXPECT_EQ(open_descriptor_count(), descriptors) << "a socket or the file was left open";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenFailuresThroughTheNetwork,
    ::testing::Values(
        OpenFailureCase{{"wrong_port"}, Server::nothing_listening, "cannot connect: Connection refused", 0},
        // ser2net with a plain TCP accepter passes the client's Telnet to the board and says nothing back.
        OpenFailureCase{{"plain_tcp_server_speaking_no_telnet"}, Server::plain_tcp,
                        "no agreement on COM-PORT-OPTION within 3000 ms", 2990},
        OpenFailureCase{{"telnet_server_without_rfc2217"}, Server::telnet_without_rfc2217,
                        "the server refuses COM-PORT-OPTION", 0},
        // ser2net says why before it closes, but sometimes resets the connection, and its words are lost with it.
        OpenFailureCase{{"server_whose_device_is_missing"}, Server::missing_device, "the server closed the connection", 0},
        OpenFailureCase{{"unknown_host"}, Server::unknown_host, "no-such-board.invalid", 0},
        OpenFailureCase{{"nothing_answering"}, Server::full_backlog, "no answer within 2000 ms", 1990}),
    case_name<OpenFailureCase>);

TEST(Ser2netOneUserAtATime, SecondClientIsRefusedAndTheFirstKeepsTheBoard) {
    BoardBehindSer2net remote;
    ScratchDir& dir = remote.dir;
    const std::vector<uint8_t> bytes = random_bytes(crc_byte_limit, 21);
    dir.write("data.bin", bytes);

    Cause open_cause;
    const com_handle first = com_open("COM1", fpga_baud, &open_cause);
    ASSERT_NE(first, nullptr) << open_cause.text;
    const Outcome second = run_exchange(dir.file("data.bin"), crc_byte_limit, crc32_init, crc32_poly);
    EXPECT_EQ(second.output, "Can't open COM port\n");
    EXPECT_EQ(second.result, untouched) << "another user's answer";
    // ser2net says "Port already in use" before it closes, but a reset can lose its words.
    EXPECT_TRUE(contains(second.cause, "the server closed the connection")) << second.cause;

    // The first user still holds a working line.
    ASSERT_TRUE(com_send_break(first));
    const WireHeader header = wire_header(crc32_poly, crc32_init);
    ASSERT_EQ(com_write(first, header.data(), static_cast<int>(header.size())), 8);
    for (const uint8_t b : bytes) ASSERT_EQ(com_write(first, &b, 1), 1);
    ASSERT_TRUE(com_send_break(first));
    uint8_t answer[4] = {};
    ASSERT_EQ(com_read(first, answer, 4), 4) << com_failure(first).text;
    EXPECT_EQ(get_big_endian(answer), oracle_crc32(bytes));
    EXPECT_TRUE(com_close(first));

    // Once it is gone, the board is free again.
    const Outcome third = run_exchange(dir.file("data.bin"), crc_byte_limit, crc32_init, crc32_poly);
    EXPECT_EQ(third.output, "") << third.cause;
    EXPECT_EQ(third.result, oracle_crc32(bytes));
}

// ser2net turns a client away while it still tears down the one before; the close waits for that.
TEST(Ser2netOneUserAtATime, BoardOpensAgainRightAfterItWasClosed) {
    const BoardBehindSer2net remote;
    for (int i = 0; i < 50; ++i) {
        Cause open_cause;
        const com_handle line = com_open("COM1", fpga_baud, &open_cause);
        ASSERT_NE(line, nullptr) << "open " << i << ": " << open_cause.text;
        EXPECT_TRUE(com_close(line));
    }
}

// ser2net closes its side as soon as the client has closed its own: the close's wait ends then, never running on
// to its deadline. The close has ten minutes for it and the test waits one, so a close that went on waiting is caught
// by its end, whatever the machine's speed.
TEST(Ser2netOneUserAtATime, CloseEndsOnceSer2netHasClosed) {
    const BoardBehindSer2net remote;
    const NetworkClose end = close_in_a_child(remote.server.address());
    EXPECT_EQ(end, NetworkClose::by_server);
}

TEST(Ser2netGoesAway, StoppedInTheMiddleOfTheDataGivesTheWriteFailure) {
    ScratchDir dir;
    dir.write("data.bin", random_bytes(crc_byte_limit, 8));
    PtyPair line;
    Ser2netProcess server(dir.path(), line.slave_path());
    ScopedEnv port("SIM_CRC32_PORT", server.address());

    std::vector<uint8_t> received;
    std::thread board([&] {
        received = line.read_master(8 + 1000, milliseconds(3000));
        server.stop();
    });
    // More data than ser2net and the sockets can hold, so that the program is still writing when it goes.
    const Outcome outcome = run_exchange(dir.file("data.bin"), 100 * crc_byte_limit, crc32_init, crc32_poly);
    board.join();
    ASSERT_EQ(received.size(), 8u + 1000u) << "the data never reached the line";
    EXPECT_EQ(outcome.output, "Can't write COM port\n");
    EXPECT_EQ(outcome.result, untouched);
    EXPECT_LT(outcome.ms, no_hang_ms);
    EXPECT_EQ(outcome.cause.rfind(server.address() + ": ", 0), 0u) << outcome.cause;
}

}  // namespace

// COM ports of the Wine prefix: COM1 alone, it reaches the device its link names and carries the FPGA exchange byte
// for byte; no other port reaches a device of the machine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/expected_output.h"
#include "support/pty.h"
#include "support/scratch.h"
#include "support/test_data.h"
#include "support/wine.h"

namespace {

using std::chrono::milliseconds;

// A pseudo-terminal in raw mode: what a Windows program writes to its device arrives unchanged at the master.
class RawLine {
  public:
    RawLine() {
        held_slave_ = open(line_.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios settings{};
        if (held_slave_ < 0 || tcgetattr(held_slave_, &settings) != 0)
            throw std::runtime_error("cannot open " + line_.slave_path());
        cfmakeraw(&settings);
        tcsetattr(held_slave_, TCSANOW, &settings);
    }
    ~RawLine() { close(held_slave_); }
    RawLine(const RawLine&) = delete;
    RawLine& operator=(const RawLine&) = delete;

    const std::string& device() const { return line_.slave_path(); }
    std::string receive(size_t count) const {
        const std::vector<uint8_t> bytes = line_.read_master(count, milliseconds(5000));
        return std::string(bytes.begin(), bytes.end());
    }

  private:
    PtyPair line_;
    int held_slave_ = -1;  // so that the device stays as set up here between the runs that open it
};

// The test's own prefix, copied from the one the tests share (wine_prefix_test.cpp makes that), as its programs
// leave it.
TEST(WinePrefix, TheTestPrefixHasNoPortAtADeviceOfTheMachine) {
    EXPECT_EQ(run_under_wine("cmd /c exit 0").status, 0);
    EXPECT_TRUE(com1_follows_its_link(own_wine_prefix()));
    EXPECT_EQ(com_ports_astray(own_wine_prefix()), std::vector<std::string>{});
}

// Has cmd.exe write a word and a line break to COM1.
RunResult echo_to_com1(const std::string& word) { return run_under_wine("cmd /c 'echo " + word + "> COM1'"); }

// COM1 of the prefix reaches whichever pseudo-terminal its link names at the time, with no restart of Wine between.
TEST(WinePrefix, Com1ReachesTheDeviceItIsLinkedTo) {
    const RawLine first_board;
    const RawLine second_board;
    ASSERT_NE(first_board.device(), second_board.device());

    link_com1_to(first_board.device());
    EXPECT_EQ(echo_to_com1("first").status, 0);
    link_com1_to(second_board.device());
    EXPECT_EQ(echo_to_com1("second").status, 0);
    unlink_com1();

    EXPECT_EQ(first_board.receive(7), "first\r\n");
    EXPECT_EQ(second_board.receive(8), "second\r\n");
}

constexpr size_t exchange_length = 8 + 51200;

// Stands in for the board on a new pseudo-terminal that keeps a new terminal's settings (XON/XOFF, CR/LF
// translation, echo), as a serial device has them before anyone sets it: records what each of the run's two
// exchanges brings and gives it its answer after the closing break, once the program has thrown away what came
// before it.
class WireBoard {
  public:
    explicit WireBoard(std::vector<std::vector<uint8_t>> answers) : answers_(std::move(answers)) {
        held_slave_ = open(line_.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (held_slave_ < 0) throw std::runtime_error("cannot open " + line_.slave_path());
        server_ = std::thread([this] { serve(); });
    }
    ~WireBoard() {
        if (server_.joinable()) server_.join();
        close(held_slave_);
    }
    WireBoard(const WireBoard&) = delete;
    WireBoard& operator=(const WireBoard&) = delete;

    const std::string& device() const { return line_.slave_path(); }
    // Once the run is over: what each exchange brought, and whatever came after the last answer.
    const std::vector<std::vector<uint8_t>>& received() {
        if (server_.joinable()) server_.join();
        return received_;
    }
    const std::vector<uint8_t>& afterwards() {
        if (server_.joinable()) server_.join();
        return afterwards_;
    }

  private:
    void serve() {
        for (const auto& answer : answers_) {
            // The first exchange begins once the program has started and done its other stages.
            received_.push_back(line_.read_master(exchange_length, milliseconds(10000)));
            if (received_.back().size() != exchange_length) return;
            // The program throws away what it received 200 ms after the last data byte, lifts the break and reads
            // from 300 ms on for 2 s; 1 s is well clear of both ends.
            std::this_thread::sleep_for(milliseconds(1000));
            line_.write_master(answer);
        }
        afterwards_ = line_.read_master(1, milliseconds(500));
    }

    PtyPair line_;
    int held_slave_ = -1;  // so that the line keeps its state between the program's two exchanges
    const std::vector<std::vector<uint8_t>> answers_;
    std::vector<std::vector<uint8_t>> received_;
    std::vector<uint8_t> afterwards_;
    std::thread server_;
};

std::vector<uint8_t> header_and_data(std::vector<uint8_t> header, const std::vector<uint8_t>& data) {
    header.insert(header.end(), data.begin(), data.end());
    return header;
}

// Every byte goes out as the file has it and every byte of the answer comes back, XON (11) and XOFF (13), CR and
// LF among them: the program turns the line's own flow control and translations off, under Wine as on Linux.
TEST(WindowsBuildOnTheWire, SendsHeaderAndDataAsTheyAreAndReadsTheAnswerAsItIs) {
    const std::vector<uint8_t> bytes = random_bytes(51200 + 100, 4242);
    const std::vector<uint8_t> sent = as_sent(bytes);
    const std::vector<std::vector<uint8_t>> answers{{0x11, 0x13, 0x0D, 0x0A}, {0x13, 0x11, 0x0A, 0x0D}};
    const std::string expected = complete_run(oracle_pair(as_modelled(bytes)), oracle_pair(sent),
                                              Pair{0x11130D0Au, 0x13110A0Du});
    const std::vector<std::vector<uint8_t>> on_the_wire{
        header_and_data({0x04, 0xC1, 0x1D, 0xB7, 0xFF, 0xFF, 0xFF, 0xFF}, sent),
        header_and_data({0x10, 0x21, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}, sent)};

    ScratchDir linux_dir;
    linux_dir.write("rand10mb.bin", bytes);
    WireBoard linux_line(answers);
    const RunResult linux_run =
        run_in(linux_dir.path(), "env SIM_CRC32_PORT='" + linux_line.device() + "' " SIM_CRC32_BINARY);
    EXPECT_EQ(linux_run.output, expected);
    EXPECT_EQ(linux_run.status, 2) << "made-up answers differ from the reference";
    EXPECT_TRUE(linux_line.received() == on_the_wire) << "the Linux build's bytes differ";
    EXPECT_TRUE(linux_line.afterwards().empty());

    const WindowsDataFile data(bytes);
    WireBoard windows_line(answers);
    link_com1_to(windows_line.device());
    const RunResult windows_run = run_windows_build();
    unlink_com1();
    EXPECT_EQ(windows_run.output, with_crlf(expected));
    EXPECT_EQ(windows_run.status, 2) << "made-up answers differ from the reference";
    const auto& received = windows_line.received();
    ASSERT_EQ(received.size(), on_the_wire.size());
    for (size_t i = 0; i < received.size(); ++i) {
        ASSERT_EQ(received[i].size(), exchange_length) << "exchange " << i;
        EXPECT_TRUE(received[i] == on_the_wire[i]) << "exchange " << i << " brought other bytes";
    }
    EXPECT_TRUE(windows_line.afterwards().empty());
}

}  // namespace

// The Windows build of sim_crc32 under Wine, held line for line against this build; and COM1 of the Wine prefix.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/scratch.h"

namespace {

// The Windows program looks for its data file at c:\rand10mb.bin, which is here in the Wine prefix.
std::string windows_data_file() { return std::string(SIM_CRC32_WINE_PREFIX) + "/drive_c/rand10mb.bin"; }

// A shell command that runs a Windows program (and its arguments, quoted for the shell) in the prefix.
std::string under_wine(const std::string& program_and_arguments) {
    return "'" WINE_RUN "' '" SIM_CRC32_WINE_PREFIX "' " + program_and_arguments;
}

// Puts bytes at c:\rand10mb.bin, or makes sure there is nothing there, until the object goes.
class WindowsDataFile {
  public:
    explicit WindowsDataFile(const std::optional<std::vector<uint8_t>>& bytes) {
        std::filesystem::remove(windows_data_file());
        if (!bytes) return;
        FILE* f = fopen(windows_data_file().c_str(), "wb");
        if (f == nullptr) throw std::runtime_error("cannot create " + windows_data_file());
        const size_t written = bytes->empty() ? 0 : fwrite(bytes->data(), 1, bytes->size(), f);
        fclose(f);
        if (written != bytes->size()) throw std::runtime_error("cannot write " + windows_data_file());
    }
    ~WindowsDataFile() {
        std::error_code ignored;
        std::filesystem::remove(windows_data_file(), ignored);
    }
    WindowsDataFile(const WindowsDataFile&) = delete;
    WindowsDataFile& operator=(const WindowsDataFile&) = delete;
};

// A Windows console program's standard output is in text mode: every line ends in CR LF there.
std::string with_crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

size_t line_count(const std::string& text) {
    size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

struct Case {
    const char* name;
    std::optional<std::vector<uint8_t>> data;  // no data file at all when empty
    const char* arguments;
    size_t lines;  // of the Linux build's output, so that two empty outputs cannot pass as equal
    int status;
};

std::vector<Case> cases() {
    return {
        {"LongRandomFile", random_bytes(51200 + 4096, 2026), "", 9, 0},
        {"ExactlyTheByteLimit", random_bytes(51200, 11), "", 9, 0},
        {"ShortFile", random_bytes(100, 7), "", 9, 0},
        {"CheckString", std::vector<uint8_t>{'1', '2', '3', '4', '5', '6', '7', '8', '9'}, "", 9, 0},
        {"EmptyFile", std::vector<uint8_t>{}, "", 9, 0},
        {"WithArguments", random_bytes(51200, 9), " --help other.bin", 9, 0},
        {"NoDataFile", std::nullopt, "", 1, 255},
    };
}

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class WindowsBuild : public testing::TestWithParam<Case> {};

TEST_P(WindowsBuild, PrintsWhatTheLinuxBuildPrintsWithTheSameStatus) {
    const Case& c = GetParam();

    ScratchDir linux_dir;
    if (c.data) linux_dir.write("rand10mb.bin", *c.data);
    const RunResult linux_run = run_in(linux_dir.path(), std::string(SIM_CRC32_BINARY) + c.arguments);
    ASSERT_EQ(line_count(linux_run.output), c.lines) << linux_run.output;
    ASSERT_EQ(linux_run.status, c.status);

    const WindowsDataFile data(c.data);
    ScratchDir windows_dir;  // its working directory holds no data file, so only c:\ can serve it
    const RunResult windows_run =
        run_in(windows_dir.path(), under_wine(std::string("'" SIM_CRC32_WINDOWS_BINARY "'") + c.arguments));
    EXPECT_EQ(windows_run.output, with_crlf(linux_run.output));
    EXPECT_EQ(windows_run.status, linux_run.status);
}

INSTANTIATE_TEST_SUITE_P(UnderWine, WindowsBuild, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A pseudo-terminal in raw mode: what a Windows program writes to its device arrives unchanged at the master.
class PseudoTerminal {
  public:
    PseudoTerminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            throw std::runtime_error("no pseudo-terminal");
        device_ = ptsname(master_);
        // Held open so that the device stays as set up here between the runs that open it.
        slave_ = open(device_.c_str(), O_RDWR | O_NOCTTY);
        termios settings{};
        if (slave_ < 0 || tcgetattr(slave_, &settings) != 0) throw std::runtime_error("cannot open " + device_);
        cfmakeraw(&settings);
        tcsetattr(slave_, TCSANOW, &settings);
    }
    ~PseudoTerminal() {
        if (slave_ >= 0) close(slave_);
        close(master_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& device() const { return device_; }

    // What arrives within the time given, up to count bytes.
    std::string receive(size_t count, std::chrono::milliseconds patience) const {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (got.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready{master_, POLLIN, 0};
            if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
            char buffer[256];
            const ssize_t n = read(master_, buffer, std::min(sizeof buffer, count - got.size()));
            if (n <= 0) break;
            got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string device_;
};

// Points the prefix's COM1 at a device, in one step, as the test harness of a board would.
void link_com1_to(const std::string& device) {
    const std::string link = std::string(SIM_CRC32_WINE_PREFIX) + "/com1_device";
    const std::string fresh = link + ".new";
    std::filesystem::remove(fresh);
    std::filesystem::create_symlink(device, fresh);
    std::filesystem::rename(fresh, link);
}

// Has cmd.exe write a word and a line break to COM1.
RunResult echo_to_com1(const std::string& word) {
    ScratchDir dir;
    return run_in(dir.path(), under_wine("cmd /c 'echo " + word + "> COM1'"));
}

// COM1 of the prefix reaches whichever pseudo-terminal its link names at the time, with no restart of Wine between.
TEST(WinePrefix, Com1ReachesTheDeviceItIsLinkedTo) {
    const PseudoTerminal first_board;
    const PseudoTerminal second_board;
    ASSERT_NE(first_board.device(), second_board.device());

    link_com1_to(first_board.device());
    EXPECT_EQ(echo_to_com1("first").status, 0);
    link_com1_to(second_board.device());
    EXPECT_EQ(echo_to_com1("second").status, 0);

    EXPECT_EQ(first_board.receive(7, std::chrono::seconds(5)), "first\r\n");
    EXPECT_EQ(second_board.receive(8, std::chrono::seconds(5)), "second\r\n");
}

}  // namespace

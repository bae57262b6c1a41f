// The Windows build of sim_crc32 under Wine, held line for line against this build run on the same data file.
#include <gtest/gtest.h>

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
        run_in(windows_dir.path(), std::string("'" WINE_RUN "' '" SIM_CRC32_WINE_PREFIX "' '" SIM_CRC32_WINDOWS_BINARY "'") +
                                       c.arguments);
    EXPECT_EQ(windows_run.output, with_crlf(linux_run.output));
    EXPECT_EQ(windows_run.status, linux_run.status);
}

INSTANTIATE_TEST_SUITE_P(UnderWine, WindowsBuild, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

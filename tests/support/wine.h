// The Windows build under Wine for the tests: each test's own prefix, its data file at c:\, its COM1, its runs.
#ifndef TESTS_SUPPORT_WINE_H_
#define TESTS_SUPPORT_WINE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/scratch.h"

// Each test process runs its Windows programs in a prefix of its own, a copy of the tests' shared prefix made on
// first use and removed, its session of Wine ended, when the process ends: its c:\ and its COM1 are its own, so
// the tests run at once.
std::string own_wine_prefix();

// What COM1 of the test's prefix stands for: the device this link points at. A test's line goes here,
// and the Linux build is pointed at the same path through SIM_CRC32_PORT.
std::string com1_link();
// Points the link at device in one step, as a board does; or leaves nothing there, so that COM1 fails.
void link_com1_to(const std::string& device);
void unlink_com1();

// Puts bytes at the test's c:\rand10mb.bin, or makes sure there is nothing there, until the object goes.
class WindowsDataFile {
  public:
    explicit WindowsDataFile(const std::optional<std::vector<uint8_t>>& bytes);
    ~WindowsDataFile();
    WindowsDataFile(const WindowsDataFile&) = delete;
    WindowsDataFile& operator=(const WindowsDataFile&) = delete;
};

// Runs sim_crc32.exe with arguments (as the shell takes them) under Wine in a scratch directory, which
// holds no data file, so that only c:\ can serve it.
RunResult run_windows_build(const std::string& arguments = "");
// Where sim_crc32.exe is, as a Linux path.
std::string windows_build_path();
// The command line that runs sim_crc32.exe under Wine, for a test that must act while it runs.
std::string windows_build_command();
// Runs a command line of Windows programs ("cmd /c ...") under Wine, in the test's prefix or in another.
RunResult run_under_wine(const std::string& command);
RunResult run_under_wine_in(const std::string& prefix, const std::string& command);

// The prefix that the tests' own prefixes are copied from, made once; making a prefix as a user does
// (scripts/wine_prefix.sh), and ending its session of Wine before it goes.
std::string shared_wine_prefix();
RunResult make_wine_prefix(const std::string& prefix);
void end_wine_session(const std::string& prefix);

// The entries dosdevices/com* of a prefix that lead where they must not: COM1 anywhere but the prefix's link
// com1_device, any other port to anything outside the prefix or to a device. Wine would put the machine's serial
// devices there (/dev/ttyS0 is often the system console), and a Windows program could open them.
std::vector<std::string> com_ports_astray(const std::string& prefix);
bool com1_follows_its_link(const std::string& prefix);

// A Windows console program's standard output is in text mode: every line ends in CR LF there.
std::string with_crlf(const std::string& text);

#endif  // TESTS_SUPPORT_WINE_H_

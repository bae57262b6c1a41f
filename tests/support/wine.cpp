// The Windows build under Wine for the tests.
#include "wine.h"

#include <cstdio>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// The Windows program looks for its data file at c:\rand10mb.bin, which is here in the Wine prefix.
std::string windows_data_file() { return std::string(SIM_CRC32_WINE_PREFIX) + "/drive_c/rand10mb.bin"; }

// The scripts that run Wine lie side by side.
std::string wine_script(const std::string& name) {
    return (std::filesystem::path(WINE_RUN).parent_path() / name).string();
}

}  // namespace

std::string com1_link() { return std::string(SIM_CRC32_WINE_PREFIX) + "/com1_device"; }

void link_com1_to(const std::string& device) {
    const std::string fresh = com1_link() + ".new";
    std::filesystem::remove(fresh);
    std::filesystem::create_symlink(device, fresh);
    std::filesystem::rename(fresh, com1_link());
}

void unlink_com1() { std::filesystem::remove(com1_link()); }

WindowsDataFile::WindowsDataFile(const std::optional<std::vector<uint8_t>>& bytes) {
    std::filesystem::remove(windows_data_file());
    if (!bytes) return;
    FILE* f = fopen(windows_data_file().c_str(), "wb");
    if (f == nullptr) throw std::runtime_error("cannot create " + windows_data_file());
    const size_t written = bytes->empty() ? 0 : fwrite(bytes->data(), 1, bytes->size(), f);
    fclose(f);
    if (written != bytes->size()) throw std::runtime_error("cannot write " + windows_data_file());
}

WindowsDataFile::~WindowsDataFile() {
    std::error_code ignored;
    std::filesystem::remove(windows_data_file(), ignored);
}

RunResult run_under_wine(const std::string& command) { return run_under_wine_in(SIM_CRC32_WINE_PREFIX, command); }

RunResult run_under_wine_in(const std::string& prefix, const std::string& command) {
    const ScratchDir dir;
    return run_in(dir.path(), "'" WINE_RUN "' '" + prefix + "' " + command);
}

std::string test_wine_prefix() { return SIM_CRC32_WINE_PREFIX; }

RunResult make_wine_prefix(const std::string& prefix) {
    return run_in(".", "'" + wine_script("wine_prefix.sh") + "' '" + prefix + "' 2>&1");
}

void end_wine_session(const std::string& prefix) {
    run_in(".", "env WINEPREFIX='" + prefix + "' wineserver -k 2>/dev/null; env WINEPREFIX='" + prefix + "' wineserver -w");
}

std::vector<std::string> com_ports_astray(const std::string& prefix) {
    const fs::path root = fs::path(prefix).lexically_normal();
    const fs::path dosdevices = root / "dosdevices";
    std::vector<std::string> astray;
    for (const auto& entry : fs::directory_iterator(dosdevices)) {
        const std::string name = entry.path().filename().string();
        if (!std::regex_match(name, std::regex("com[0-9]+", std::regex::icase))) continue;
        if (entry.is_symlink()) {
            const fs::path target = (dosdevices / fs::read_symlink(entry.path())).lexically_normal();
            const bool right = name == "com1" ? target == root / "com1_device"
                                              : fs::weakly_canonical(target).string().rfind(root.string() + "/", 0) == 0;
            if (!right) astray.push_back(name + " -> " + target.string());
        } else if (entry.is_character_file() || entry.is_block_file()) {
            astray.push_back(name + " is a device");
        }
    }
    return astray;
}

bool com1_follows_its_link(const std::string& prefix) {
    std::error_code missing;
    return fs::read_symlink(fs::path(prefix) / "dosdevices/com1", missing) == fs::path(prefix) / "com1_device";
}

RunResult run_windows_build(const std::string& arguments) {
    return run_under_wine("'" SIM_CRC32_WINDOWS_BINARY "'" + arguments);
}

std::string windows_build_path() { return SIM_CRC32_WINDOWS_BINARY; }

std::string windows_build_command() {
    return "'" WINE_RUN "' '" SIM_CRC32_WINE_PREFIX "' '" SIM_CRC32_WINDOWS_BINARY "'";
}

std::string with_crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The Windows build under Wine for the tests.
#include "support/wine.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// The scripts that run Wine lie side by side.
std::string wine_script(const std::string& name) {
    return (std::filesystem::path(WINE_RUN).parent_path() / name).string();
}

// Copies the prefix from to the new path to. Wine's own files under c:\windows, most of a prefix (some 580 MB),
// which it only reads, become hard links where the file system allows them; the registry, which Wine's server
// rewrites in place when its session ends, and everything else are copies of their own.
void copy_prefix(const fs::path& from, const fs::path& to) {
    const auto as_they_are = fs::copy_options::recursive | fs::copy_options::copy_symlinks;
    fs::create_directory(to);
    for (const auto& entry : fs::directory_iterator(from)) {
        const fs::path name = entry.path().filename();
        if (name == "wineserver") continue;  // the shared prefix's server directory (wine_environment_for below)
        if (name != "drive_c") {
            fs::copy(entry.path(), to / name, as_they_are);
            continue;
        }
        fs::create_directory(to / name);
        for (const auto& part : fs::directory_iterator(entry.path())) {
            const fs::path target = to / name / part.path().filename();
            if (part.path().filename() != "windows") {
                fs::copy(part.path(), target, as_they_are);
                continue;
            }
            std::error_code cannot_link;  // across file systems, say
            fs::copy(part.path(), target, as_they_are | fs::copy_options::create_hard_links, cannot_link);
            if (cannot_link) {
                fs::remove_all(target);
                fs::copy(part.path(), target, as_they_are);
            }
        }
    }
}

// The test's own prefix, once it is made.
std::string made_own_prefix;
std::string own_server_directory;

// The test's own prefix in a scratch directory, copied from the shared one (made first if need be: in a ctest run
// its fixture has made it already), with a directory beside it for Wine's server. Its session of Wine ends before
// the copy goes.
class OwnPrefix {
  public:
    OwnPrefix() : path_(scratch_.file("wine")), server_directory_(scratch_.file("server")) {
        fs::create_directory(server_directory_);
        const std::string shared = shared_wine_prefix();
        const RunResult made = make_wine_prefix(shared);
        if (made.status != 0) throw std::runtime_error("cannot make " + shared + ": " + made.output);
        // Shared, the lock that scripts/wine_prefix.sh holds while it makes the prefix: copies go at once, and
        // none reads a prefix half made.
        const int lock = open((shared + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (lock < 0 || flock(lock, LOCK_SH) != 0) {
            if (lock >= 0) close(lock);
            throw std::runtime_error("cannot lock " + shared + ".lock");
        }
        try {
            copy_prefix(shared, path_);
        } catch (...) {
            close(lock);
            throw;
        }
        close(lock);
        made_own_prefix = path_;
        own_server_directory = server_directory_;
    }
    ~OwnPrefix() { end_wine_session(path_); }
    OwnPrefix(const OwnPrefix&) = delete;
    OwnPrefix& operator=(const OwnPrefix&) = delete;

    const std::string& path() const { return path_; }

  private:
    const ScratchDir scratch_;
    const std::string path_;
    const std::string server_directory_;
};

// Debian's Wine keeps its server's socket in a directory that it makes in TMPDIR (/tmp by default) and names in the
// prefix's file "wineserver", and leaves it there; the test's own prefix keeps it in the test's scratch directory.
// The start of a command that runs Wine's commands in prefix.
std::string wine_environment_for(const std::string& prefix) {
    if (prefix != made_own_prefix) return "env WINEPREFIX='" + prefix + "' ";
    return "env WINEPREFIX='" + prefix + "' TMPDIR='" + own_server_directory + "' ";
}

// The Windows program looks for its data file at c:\rand10mb.bin, which is here in the test's prefix.
std::string windows_data_file() { return own_wine_prefix() + "/drive_c/rand10mb.bin"; }

}  // namespace

std::string own_wine_prefix() {
    static const OwnPrefix prefix;
    return prefix.path();
}

std::string com1_link() { return own_wine_prefix() + "/com1_device"; }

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

RunResult run_under_wine(const std::string& command) { return run_under_wine_in(own_wine_prefix(), command); }

RunResult run_under_wine_in(const std::string& prefix, const std::string& command) {
    const ScratchDir dir;
    return run_in(dir.path(), wine_environment_for(prefix) + "'" WINE_RUN "' '" + prefix + "' " + command);
}

std::string shared_wine_prefix() { return SIM_CRC32_WINE_PREFIX; }

RunResult make_wine_prefix(const std::string& prefix) {
    return run_in(".", "'" + wine_script("wine_prefix.sh") + "' '" + prefix + "' 2>&1");
}

void end_wine_session(const std::string& prefix) {
    const std::string wine = wine_environment_for(prefix);
    run_in(".", wine + "wineserver -k 2>/dev/null; " + wine + "wineserver -w");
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

// COM1's link names com1_device from dosdevices/, so that it leads to the link of the prefix it is in.
bool com1_follows_its_link(const std::string& prefix) {
    std::error_code missing;
    return fs::read_symlink(fs::path(prefix) / "dosdevices/com1", missing) == "../com1_device";
}

RunResult run_windows_build(const std::string& arguments) {
    return run_under_wine("'" SIM_CRC32_WINDOWS_BINARY "'" + arguments);
}

std::string windows_build_path() { return SIM_CRC32_WINDOWS_BINARY; }

std::string windows_build_command() {
    const std::string prefix = own_wine_prefix();
    return wine_environment_for(prefix) + "'" WINE_RUN "' '" + prefix + "' '" SIM_CRC32_WINDOWS_BINARY "'";
}

std::string with_crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The private directory on Windows: a free random name, held by a handle that shares no deletion while it lives.
#include <windows.h>

#include <filesystem>
#include <random>
#include <vector>
#include <system_error>

#include "platform/private_directory.h"

namespace fs = std::filesystem;

namespace {

// The directory opened so that nobody can delete it while the handle is open; with share_nothing, so that the
// open fails while another process holds it.
HANDLE hold_directory(const fs::path& path, bool share_nothing) {
    const DWORD sharing = share_nothing ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
    return CreateFileW(path.wstring().c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool made_of(const std::string& name, const std::string& prefix) {
    return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0;
}

// Removes the directories of the prefix in folder that no process holds: their makers have gone.
void clear_abandoned(const std::string& folder, const std::string& prefix) {
    std::error_code error;
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (made_of(entry.path().filename().string(), prefix) && entry.is_directory(error) &&
            !entry.is_symlink(error)) {
            found.push_back(entry.path());
        }
    }
    for (const fs::path& path : found) {
        const HANDLE probe = hold_directory(path, true);
        if (probe == INVALID_HANDLE_VALUE) continue;  // held: its maker runs
        CloseHandle(probe);
        fs::remove_all(path, error);
    }
}

}  // namespace

bool PrivateDirectory::make(const std::string& folder, const std::string& prefix, std::string* reason) {
    remove();
    clear_abandoned(folder, prefix);
    std::random_device seed;
    std::mt19937_64 names(seed());
    std::error_code error;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = fs::path(folder) / (prefix + std::to_string(names() % 1000000000u));
        if (fs::create_directory(candidate, error)) {
            fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, error);
            const HANDLE held = hold_directory(candidate, false);
            if (held == INVALID_HANDLE_VALUE) continue;  // cleared already as abandoned
            path_ = candidate.string();
            hold_ = reinterpret_cast<long long>(held);
            if (!error) return true;
            *reason = error.message();
            remove();
            return false;
        }
        if (error) {
            *reason = error.message();
            return false;
        }
    }
    *reason = std::make_error_code(std::errc::file_exists).message();
    return false;
}

void PrivateDirectory::remove() {
    // The handle goes first: a directory held open cannot be removed.
    if (hold_ != -1) CloseHandle(reinterpret_cast<HANDLE>(hold_));
    hold_ = -1;
    if (path_.empty()) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    path_.clear();
}

// The private directory on POSIX systems: mkdtemp makes it new, mode 0700, and an flock on it says it is in use.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/private_directory.h"

namespace {

// A name that mkdtemp makes of the prefix: the prefix and six characters.
bool made_of(const std::string& name, const std::string& prefix) {
    return name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0;
}

// Removes folder/name when it is a directory of this user's that no process holds: the flock that its maker
// held went with that process. One that a process has just made and not yet locked may go too: its maker
// sees that and makes another.
void clear_if_abandoned(const std::string& folder, const std::string& name) {
    const std::string path = folder + "/" + name;
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat status {};
    if (fstat(fd, &status) == 0 && status.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    close(fd);
}

void clear_abandoned(const std::string& folder, const std::string& prefix) {
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) return;
    std::vector<std::string> found;
    while (const dirent* entry = readdir(listing)) {
        if (made_of(entry->d_name, prefix)) found.emplace_back(entry->d_name);
    }
    closedir(listing);
    for (const std::string& name : found) clear_if_abandoned(folder, name);
}

// Whether the directory open at fd is still the one at path: another process's clearing may have removed it
// between its making and its lock.
bool still_at(int fd, const std::string& path) {
    struct stat held {}, named {};
    return fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

}  // namespace

bool PrivateDirectory::make(const std::string& folder, const std::string& prefix, std::string* reason) {
    remove();
    clear_abandoned(folder, prefix);
    const std::string pattern = folder + "/" + prefix + "XXXXXX";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) == nullptr) {
            *reason = strerror(errno);
            return false;
        }
        const int fd = open(name.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;  // cleared already as abandoned
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && still_at(fd, name.data())) {
            path_ = name.data();
            hold_ = fd;
            return true;
        }
        close(fd);
    }
    *reason = "every private directory made was taken for an abandoned one";
    return false;
}

void PrivateDirectory::remove() {
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
        path_.clear();
    }
    if (hold_ >= 0) close(static_cast<int>(hold_));
    hold_ = -1;
}

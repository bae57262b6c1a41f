// UUCP lock files: a live owner's file refuses the line, a stale one is removed, ours is made with O_EXCL.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "uucp_lock.h"

namespace {

// The lock directories, each once (/var/lock is often a link to /run/lock).
std::vector<std::string> lock_directories() {
    const char* chosen = getenv("SIM_CRC32_LOCK_DIR");
    if (chosen != nullptr && *chosen != '\0') return {chosen};
    std::vector<std::string> found;
    struct stat first {};
    for (const char* dir : {"/run/lock", "/var/lock"}) {
        struct stat seen {};
        if (stat(dir, &seen) != 0 || !S_ISDIR(seen.st_mode)) continue;
        if (!found.empty() && seen.st_dev == first.st_dev && seen.st_ino == first.st_ino) continue;
        if (found.empty()) first = seen;
        found.emplace_back(dir);
    }
    return found;
}

// "LCK..pts_3" for /dev/pts/3, "LCK.._home_me_board" for /home/me/board.
std::string name_of_path(std::string path) {
    if (path.rfind("/dev/", 0) == 0) path.erase(0, 5);
    for (char& c : path) {
        if (c == '/') c = '_';
    }
    return "LCK.." + path;
}

// The names this process writes: for the path as given and for the device it leads to.
std::vector<std::string> names_to_make(const std::string& path) {
    std::vector<std::string> names{name_of_path(path)};
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) != nullptr && name_of_path(resolved) != names[0]) {
        names.push_back(name_of_path(resolved));
    }
    return names;
}

// The PID a lock file names: ten characters of ASCII, or the four bytes of an int of older programs; 0 when it
// names none or cannot be read (a file of another user's, a link); -1 when there is no such file (also for a name
// too long to be one).
long owner_of(const std::string& file) {
    const int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == EACCES || errno == EPERM || errno == ELOOP ? 0 : -1;
    char text[64];
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n == 4) {
        int32_t binary = 0;
        memcpy(&binary, text, sizeof binary);
        return binary;
    }
    if (n <= 0) return 0;
    text[n] = '\0';
    char* end = nullptr;
    const long pid = strtol(text, &end, 10);
    return end != text && pid > 0 ? pid : 0;
}

bool is_running(long pid) { return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

std::string held(const std::string& file, long pid) {
    const std::string owner = pid > 0 ? "PID " + std::to_string(pid) : "no PID in it";
    return "held by another program (lock file " + file + ", " + owner + ")";
}

// Makes file with this process's PID; false when it could not (the directory is not ours to write, or another
// program made the file first).
bool make_lock_file(const std::string& file) {
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    fchmod(fd, 0644);  // readable by every program that looks, whatever the umask
    char text[16];
    const int length = snprintf(text, sizeof text, "%10ld\n", static_cast<long>(getpid()));
    const bool written = write(fd, text, static_cast<size_t>(length)) == length;
    close(fd);
    if (!written) unlink(file.c_str());
    return written;
}

}  // namespace

std::string UucpLock::take(const std::string& path, int fd) {
    const std::vector<std::string> dirs = lock_directories();
    std::vector<std::string> names = names_to_make(path);
    const size_t made_names = names.size();
    struct stat device {};
    if (fstat(fd, &device) == 0 && S_ISCHR(device.st_mode)) {
        char by_number[32];
        snprintf(by_number, sizeof by_number, "LCK.%03u.%03u", major(device.st_rdev), minor(device.st_rdev));
        names.emplace_back(by_number);
    }
    for (const std::string& dir : dirs) {
        for (const std::string& name : names) {
            const std::string file = dir + "/" + name;
            const long pid = owner_of(file);
            if (pid < 0) continue;
            if (pid > 0 && !is_running(pid)) {
                unlink(file.c_str());  // stale: its owner ended without removing it
                continue;
            }
            return held(file, pid);
        }
    }
    if (dirs.empty()) return "";
    for (size_t i = 0; i < made_names; ++i) {
        const std::string file = dirs[0] + "/" + names[i];
        if (make_lock_file(file)) {
            made_.push_back(file);
        } else if (errno == EEXIST) {
            // Another program made it since we looked.
            const long pid = owner_of(file);
            if (pid != 0 && (pid < 0 || !is_running(pid))) continue;
            release();
            return held(file, pid);
        }
    }
    return "";
}

void UucpLock::release() {
    for (const std::string& file : made_) {
        if (owner_of(file) == static_cast<long>(getpid())) unlink(file.c_str());
    }
    made_.clear();
}

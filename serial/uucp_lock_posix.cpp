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
#include <ctime>
#include <string>
#include <vector>

#include "serial/uucp_lock.h"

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

// The name this process writes: for the device the path leads to (a relative or linked name would let two
// names of one device, or one name of two devices, meet), or for the path as given where it leads nowhere.
std::string name_to_make(const std::string& path) {
    char resolved[PATH_MAX];
    return name_of_path(realpath(path.c_str(), resolved) != nullptr ? resolved : path);
}

// What stands at a lock file's name.
struct LockFile {
    enum class State { absent, owner, unreadable, not_a_file, being_made, no_owner } state;
    long pid = 0;  // for owner: the PID it names, which may have ended
    std::string what;  // for not_a_file and no_owner: what is there instead
};

// ASCII digits with spaces around them and a newline at the end (HDB's "%10d\n"; "101\n" is one of them).
bool is_ascii_pid(const char* text, ssize_t n, long* pid) {
    ssize_t at = 0;
    while (at < n && text[at] == ' ') ++at;
    const ssize_t digits = at;
    while (at < n && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == digits) return false;
    const ssize_t end = at;
    while (at < n && (text[at] == ' ' || text[at] == '\n')) ++at;
    if (at != n) return false;
    *pid = strtol(std::string(text + digits, text + end).c_str(), nullptr, 10);
    return true;
}

// A lock file's state: the PID it names, in ten characters of ASCII or the four bytes of an int of older
// programs. One that cannot be read (a file of another user's, a link) is never touched; an empty file made in the
// last second may be one whose maker has yet to write its PID.
LockFile read_lock_file(const std::string& file) {
    const int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENAMETOOLONG) return {LockFile::State::absent, 0, ""};
        if (errno == EISDIR) return {LockFile::State::not_a_file, 0, "a directory"};
        if (errno == ELOOP) return {LockFile::State::not_a_file, 0, "a symbolic link"};
        return {LockFile::State::unreadable, 0, ""};
    }
    struct stat seen {};
    if (fstat(fd, &seen) != 0 || !S_ISREG(seen.st_mode)) {
        close(fd);
        return {LockFile::State::not_a_file, 0, S_ISFIFO(seen.st_mode)  ? "a FIFO"
                                                     : S_ISDIR(seen.st_mode) ? "a directory"
                                                                             : "not a regular file"};
    }
    char text[64];
    const ssize_t n = read(fd, text, sizeof text);
    close(fd);
    long pid = 0;
    if (n == 0) {
        if (time(nullptr) - seen.st_mtime < 1) return {LockFile::State::being_made, 0, ""};
        return {LockFile::State::no_owner, 0, "it is empty"};
    }
    if (n > 0 && is_ascii_pid(text, n, &pid)) {
        if (pid > 0) return {LockFile::State::owner, pid, ""};
        return {LockFile::State::no_owner, 0, "it names PID 0"};
    }
    if (n == 4) {
        int32_t binary = 0;
        memcpy(&binary, text, sizeof binary);
        if (binary > 0) return {LockFile::State::owner, binary, ""};
    }
    return {LockFile::State::no_owner, 0, "it names no PID"};
}

// kill() fails with EPERM for a live process of another user's (ser2net running as root): it is running.
bool is_running(long pid) { return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

std::string held(const std::string& file, const std::string& owner) {
    return "held by another program (lock file " + file + ", " + owner + ")";
}

// Makes file with this process's PID; false when it could not (the directory is not ours to write, or another
// program made the file first: errno is EEXIST then).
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

std::string UucpLock::clear_or_refuse(const std::string& file) {
    const LockFile lock = read_lock_file(file);
    switch (lock.state) {
        case LockFile::State::absent: return "";
        case LockFile::State::unreadable: return held(file, "not readable");
        case LockFile::State::being_made: return held(file, "being made");
        case LockFile::State::not_a_file:
            notes_.push_back("the lock file " + file + " is " + lock.what + ", not a lock: it is left as it is");
            return "";
        case LockFile::State::no_owner:
            if (unlink(file.c_str()) == 0) notes_.push_back("removed the stale lock file " + file + " (" + lock.what + ")");
            return "";
        case LockFile::State::owner:
            if (is_running(lock.pid)) return held(file, "PID " + std::to_string(lock.pid));
            if (unlink(file.c_str()) == 0) {
                notes_.push_back("removed the stale lock file " + file + " (PID " + std::to_string(lock.pid) +
                                 " is not running)");
            }
            return "";
    }
    return "";
}

std::string UucpLock::take(const std::string& path, int fd) {
    notes_.clear();
    const std::vector<std::string> dirs = lock_directories();
    const std::string own_name = name_to_make(path);
    // Looked for: the device's name, the name as given where it is a whole path (a ser2net given a link locks
    // that), and the device's number.
    std::vector<std::string> names{own_name};
    if (!path.empty() && path[0] == '/' && name_of_path(path) != own_name) names.push_back(name_of_path(path));
    struct stat device {};
    if (fstat(fd, &device) == 0 && S_ISCHR(device.st_mode)) {
        char by_number[32];
        snprintf(by_number, sizeof by_number, "LCK.%03u.%03u", major(device.st_rdev), minor(device.st_rdev));
        names.emplace_back(by_number);
    }
    for (const std::string& dir : dirs) {
        for (const std::string& name : names) {
            const std::string refused = clear_or_refuse(dir + "/" + name);
            if (!refused.empty()) return refused;
        }
    }
    if (dirs.empty()) return "";
    const std::string file = dirs[0] + "/" + own_name;
    // Another program may make the file between the look and ours, or remove a stale one: look again, a few times.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (make_lock_file(file)) {
            made_.push_back(file);
            return "";
        }
        if (errno != EEXIST) return "";  // not ours to write: the line is used without a lock
        if (read_lock_file(file).state == LockFile::State::not_a_file) return "";  // said so above; no lock there
        const std::string refused = clear_or_refuse(file);
        if (!refused.empty()) return refused;
    }
    return held(file, "made again and again by another program");
}

void UucpLock::release() {
    for (const std::string& file : made_) {
        const LockFile lock = read_lock_file(file);
        if (lock.state == LockFile::State::owner && lock.pid == static_cast<long>(getpid())) unlink(file.c_str());
    }
    made_.clear();
}

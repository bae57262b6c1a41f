// The trace file on POSIX systems: made in a private directory beside its name, renamed into place, written blocking.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "interruption.h"
#include "private_directory.h"
#include "trace_output.h"

namespace {

// Why the name cannot take the trace, or "" when it is free or holds a regular file that may be replaced.
std::string refusal(const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) return errno == ENOENT ? "" : strerror(errno);
    if (S_ISREG(status.st_mode)) return "";
    if (S_ISLNK(status.st_mode)) return "a symbolic link, not a file";
    if (S_ISDIR(status.st_mode)) return strerror(EISDIR);
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return "a FIFO or socket, not a file";
    return "a device, not a file";
}

}  // namespace

TraceOutput::~TraceOutput() { close(); }

bool TraceOutput::create(const std::string& path, std::string* error) {
    const std::filesystem::path asked(path);
    const std::string refused = asked.has_filename() ? refusal(path) : strerror(EISDIR);
    if (!refused.empty()) {
        *error = path + ": " + refused;
        return false;
    }
    const std::string parent = asked.has_parent_path() ? asked.parent_path().string() : ".";
    PrivateDirectory directory;  // removed on the way out, with the file when it was not renamed
    std::string reason;
    if (!directory.make(parent, ".sim_crc32-", &reason)) {
        *error = path + ": " + reason;  // a folder that cannot be written
        return false;
    }
    // Nobody else can make a name in the private directory, so the file made there is new and ours; renamed,
    // it stays open for the writer, and whatever took its name since the check above is replaced, not followed.
    const std::string made = directory.path() + "/trace.vcd";
    fd_ = open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 || rename(made.c_str(), path.c_str()) != 0) {
        *error = path + ": " + strerror(errno);
        close();
        return false;
    }
    path_ = path;
    failure_.clear();
    return true;
}

bool TraceOutput::is_open() const { return fd_ >= 0; }

bool TraceOutput::write(const char* bytes, size_t count) {
    if (fd_ < 0 || !failure_.empty()) return false;
    while (count > 0) {
        // A regular file's writes end, but a slow disk can take long: a signal is heeded between them.
        if (interruption_requested()) return false;
        const ssize_t written = ::write(fd_, bytes, count);
        if (written > 0) {
            bytes += written;
            count -= static_cast<size_t>(written);
        } else if (written < 0 && errno != EINTR) {
            failure_ = path_ + ": " + strerror(errno);
            return false;
        } else if (written == 0) {
            failure_ = path_ + ": " + strerror(EIO);
            return false;
        }
    }
    return true;
}

void TraceOutput::close() {
    if (fd_ < 0) return;
    // Some file systems report a failed write only here.
    if (::close(fd_) != 0 && failure_.empty()) failure_ = path_ + ": " + strerror(errno);
    fd_ = -1;
}

// The data file on systems without drive letters: in the working directory, opened only if it reads as a file.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/data_file.h"

namespace {

FILE* refuse(const char* path, const std::string& reason, Cause* cause, CauseKind kind = CauseKind::read_error) {
    *cause = Cause::at(kind, path, reason);
    return nullptr;
}

// Whether a read on fd would return at once rather than wait for someone to write.
bool readable_now(int fd) {
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, 0) == 1 && (entry.revents & (POLLIN | POLLHUP)) != 0;
}

}  // namespace

const char* data_file_path() { return "rand10mb.bin"; }

FILE* data_file_open(const char* path, Cause* cause) {
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one, and a device that gives some
    // bytes and then nothing (a terminal, /dev/kmsg) would hold a read for ever; it stays set, so that such a
    // read fails with EAGAIN. A regular file reads as it always does.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        return refuse(path, strerror(error), cause, error == ENOENT ? CauseKind::file_missing : CauseKind::read_error);
    }
    struct stat file;
    std::string reason;
    if (fstat(fd, &file) != 0) {
        reason = strerror(errno);
    } else if (S_ISDIR(file.st_mode)) {
        reason = strerror(EISDIR);
    } else if (S_ISFIFO(file.st_mode) || S_ISSOCK(file.st_mode)) {
        reason = "a FIFO or socket, not a file";
    } else if (S_ISCHR(file.st_mode) && !readable_now(fd)) {
        reason = "a device that has nothing to read";
    }
    if (!reason.empty()) {
        close(fd);
        return refuse(path, reason, cause);
    }
    FILE* stream = fdopen(fd, "rb");
    if (stream == nullptr) {
        close(fd);
        return refuse(path, strerror(errno), cause);
    }
    if (!data_file_unchanged(stream, path, cause)) {
        fclose(stream);
        return nullptr;
    }
    return stream;
}

bool data_file_identity(FILE* stream, DataFileIdentity* identity, std::string* reason) {
    struct stat file;
    if (fstat(fileno(stream), &file) != 0) {
        *reason = strerror(errno);
        return false;
    }
    identity->device = static_cast<uint64_t>(file.st_dev);
    identity->file = static_cast<uint64_t>(file.st_ino);
    identity->regular = S_ISREG(file.st_mode);
    identity->size = static_cast<int64_t>(file.st_size);
    identity->written = static_cast<int64_t>(file.st_mtim.tv_sec) * 1000000000 + file.st_mtim.tv_nsec;
    return true;
}

bool data_file_read_failed(FILE* stream, const char* path, Cause* cause) {
    if (!ferror(stream)) return false;
    const int error = errno;
    const bool drained = error == EAGAIN || error == EWOULDBLOCK;
    *cause =
        Cause::at(CauseKind::read_error, path, drained ? "a device that has nothing more to read" : strerror(error));
    return true;
}

// The trace file's rule on every system: made under the output file's working name, written whole or failed.
#include <cerrno>
#include <cstring>

#include "platform/interruption.h"
#include "platform/trace_output.h"

TraceOutput::~TraceOutput() { close(); }

bool TraceOutput::create(const std::string& path, std::string* error) {
    if (!file_.prepare(path, ".sim_crc32-", true, error)) return false;
    fd_ = open_new(file_.working_path());
    if (fd_ < 0) {
        *error = path + ": " + strerror(errno);
        file_.abandon();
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
        const long written = write_part(fd_, bytes, count);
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
    if (close_descriptor(fd_) != 0 && failure_.empty()) failure_ = path_ + ": " + strerror(errno);
    fd_ = -1;
}

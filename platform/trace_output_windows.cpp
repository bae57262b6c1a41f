// The trace file on Windows: the output file's working name opened new by the C runtime, written in chunks.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/interruption.h"
#include "platform/trace_output.h"

TraceOutput::~TraceOutput() { close(); }

bool TraceOutput::create(const std::string& path, std::string* error) {
    if (!file_.prepare(path, ".sim_crc32-", true, error)) return false;
    fd_ = _open(file_.working_path().c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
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
        if (interruption_requested()) return false;
        const unsigned chunk = count > (1u << 20) ? (1u << 20) : static_cast<unsigned>(count);
        const int written = _write(fd_, bytes, chunk);
        if (written <= 0) {
            failure_ = path_ + ": " + strerror(written < 0 ? errno : EIO);
            return false;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

void TraceOutput::close() {
    if (fd_ < 0) return;
    if (_close(fd_) != 0 && failure_.empty()) failure_ = path_ + ": " + strerror(errno);
    fd_ = -1;
}

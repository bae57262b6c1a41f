// The trace file's descriptor on Windows: opened new by the C runtime, written in chunks it can count.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "platform/trace_output.h"

int TraceOutput::open_new(const std::string& path) {
    return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}

long TraceOutput::write_part(int fd, const char* bytes, size_t count) {
    // _write takes an unsigned count and returns an int.
    const unsigned chunk = count > (1u << 20) ? (1u << 20) : static_cast<unsigned>(count);
    return _write(fd, bytes, chunk);
}

int TraceOutput::close_descriptor(int fd) { return _close(fd); }

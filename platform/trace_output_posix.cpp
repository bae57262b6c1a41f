// The trace file's descriptor on POSIX systems: opened new, written blocking.
#include <fcntl.h>
#include <unistd.h>

#include "platform/trace_output.h"

int TraceOutput::open_new(const std::string& path) {
    // Nobody else can make a name in the private directory, so the file made there is new and ours.
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

long TraceOutput::write_part(int fd, const char* bytes, size_t count) { return ::write(fd, bytes, count); }

int TraceOutput::close_descriptor(int fd) { return ::close(fd); }

// The data file on Windows: at the root of drive C, opened by the C runtime, which refuses a directory.
#include <cerrno>
#include <cstring>
#include <string>

#include "data_file.h"

const char* data_file_path() { return "c:\\rand10mb.bin"; }

FILE* data_file_open(const char* path, Cause* cause) {
    FILE* stream = fopen(path, "rb");
    if (stream == nullptr) {
        const int error = errno;
        *cause = Cause::at(error == ENOENT ? CauseKind::file_missing : CauseKind::read_error, path, strerror(error));
    }
    return stream;
}

bool data_file_read_failed(FILE* stream, const char* path, Cause* cause) {
    if (!ferror(stream)) return false;
    *cause = Cause::at(CauseKind::read_error, path, strerror(errno));
    return true;
}

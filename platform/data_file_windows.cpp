// The data file on Windows: at the root of drive C, opened by the C runtime, which refuses a directory.
#include <cerrno>
#include <cstring>
#include <string>

#include "data_file.h"

namespace {

std::string last_error;

}  // namespace

const char* data_file_path() { return "c:\\rand10mb.bin"; }

const char* data_file_error() { return last_error.c_str(); }

FILE* data_file_open(const char* path) {
    FILE* stream = fopen(path, "rb");
    if (stream == nullptr) last_error = std::string(path) + ": " + strerror(errno);
    return stream;
}

bool data_file_read_failed(FILE* stream, const char* path) {
    if (!ferror(stream)) return false;
    last_error = std::string(path) + ": " + strerror(errno);
    return true;
}

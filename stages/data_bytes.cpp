// The data file's first bytes, read whole before any computation, padded with FF past the file's end.
#include "stages/data_bytes.h"

#include <cstdio>

#include "platform/data_file.h"

bool read_padded_data(const char* path, int count, std::vector<uint8_t>* data, Cause* cause, size_t* file_bytes) {
    FILE* in = data_file_open(path, cause);
    if (in == nullptr) return false;
    data->assign(count > 0 ? static_cast<size_t>(count) : 0, 0xFF);
    bool read = true;
    size_t held = 0;
    for (uint8_t& byte : *data) {
        const int c = fgetc(in);
        if (c < 0) {
            read = !data_file_read_failed(in, path, cause);
            break;
        }
        byte = static_cast<uint8_t>(c);
        ++held;
    }
    if (!read) {
        fclose(in);
    } else if (!data_file_close(in, path, cause)) {
        read = false;  // the file changed while it was read
    }
    if (file_bytes != nullptr) *file_bytes = held;
    return read;
}

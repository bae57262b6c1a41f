// Walking an FST file's blocks from its start to its end, and asking the file system why a cut file ends short.
#include "virtual_board/trace_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// The block types of the FST format that matter here.
constexpr uint8_t header_block = 0;
constexpr uint8_t geometry_block = 3;
constexpr bool is_hierarchy(uint8_t type) { return type == 4 || type == 6 || type == 7; }

// Why a write at the end of a cut file fails (the disk full, the size limit), or that it would not.
std::string why_cut(int fd, off_t size) {
    const char byte = 0;
    const ssize_t written = pwrite(fd, &byte, 1, size);
    const int error = errno;
    if (written == 1) {
        if (ftruncate(fd, size) != 0) return strerror(errno);
        return "a write was lost";
    }
    return strerror(written < 0 ? error : EIO);
}

}  // namespace

bool trace_is_whole(const std::string& path, std::string* error) {
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    struct stat file;
    if (fd < 0 || fstat(fd, &file) != 0) {
        *error = strerror(errno);
        if (fd >= 0) close(fd);
        return false;
    }
    const off_t size = file.st_size;
    off_t at = 0;
    bool header = false, geometry = false, hierarchy = false;
    while (at < size) {
        uint8_t block[9];
        if (pread(fd, block, sizeof block, at) != static_cast<ssize_t>(sizeof block)) break;
        uint64_t length = 0;
        for (int i = 1; i < 9; ++i) length = length << 8 | block[i];
        if (length < 8 || length > static_cast<uint64_t>(size - at - 1)) break;
        if (at == 0) header = block[0] == header_block;
        geometry = geometry || block[0] == geometry_block;
        hierarchy = hierarchy || is_hierarchy(block[0]);
        at += 1 + static_cast<off_t>(length);
    }
    const bool whole = at == size && header && geometry && hierarchy;
    if (!whole) *error = "cut short at " + std::to_string(size) + " bytes: " + why_cut(fd, size);
    close(fd);
    return whole;
}

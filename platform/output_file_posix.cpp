// Putting an output in place on Linux: a swap with what stands at the name, undone when that may not be replaced.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/output_file.h"

bool output_file_place(const std::string& from, const std::string& to, std::string* reason) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST && renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
        // What stood at the name is at from now: looked at there, and swapped back when it must stay.
        const std::string refused = output_name_refusal(from);
        if (refused.empty()) {
            unlink(from.c_str());
            return true;
        }
        renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE);
        *reason = refused;
        return false;
    }
    if (errno != EINVAL) {
        *reason = strerror(errno);
        return false;
    }
    // A file system without the swap: looked at first, then renamed.
    *reason = output_name_refusal(to);
    if (!reason->empty()) return false;
    if (rename(from.c_str(), to.c_str()) != 0) {
        *reason = strerror(errno);
        return false;
    }
    return true;
}

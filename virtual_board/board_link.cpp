// The link to the board's line: exclusive creation of every name it makes, removal only of its own.
#include "virtual_board/board_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string system_error(const std::string& what) { return what + ": " + strerror(errno); }

}  // namespace

bool point_link(const std::string& link, const std::string& target, std::string* error) {
    struct stat existing;
    if (lstat(link.c_str(), &existing) != 0) {
        // Nothing there: symlink creates the name only if it is still free.
        if (symlink(target.c_str(), link.c_str()) == 0) return true;
        *error = system_error("cannot create " + link);
        return false;
    }
    if (!S_ISLNK(existing.st_mode)) {
        *error = link + " exists and is not a symbolic link";
        return false;
    }
    // An older link is replaced by renaming a fresh one over it, made under a name that no one else holds.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string fresh = link + ".new." + std::to_string(getpid()) + "." + std::to_string(attempt);
        if (symlink(target.c_str(), fresh.c_str()) != 0) {
            if (errno == EEXIST) continue;
            *error = system_error("cannot create " + fresh);
            return false;
        }
        if (rename(fresh.c_str(), link.c_str()) == 0) return true;
        *error = system_error("cannot replace " + link);
        unlink(fresh.c_str());
        return false;
    }
    *error = "no free temporary name beside " + link;
    return false;
}

void remove_link_if_ours(const char* link, const char* target) {
    char points_at[4096];
    const ssize_t length = readlink(link, points_at, sizeof points_at - 1);
    if (length < 0) return;
    points_at[length] = '\0';
    if (strcmp(points_at, target) == 0) unlink(link);
}

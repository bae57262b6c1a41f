// The trace's private directory beside the name asked for, and the finished trace put in place, replacing no device.
#include "trace_file.h"
#include "trace_check.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

std::string reason() { return strerror(errno); }

// What a node that the trace must not replace is, in words; empty for a regular file or a link, which a rename
// replaces without harm to anything else.
std::string not_replaceable(const struct stat& node) {
    if (S_ISREG(node.st_mode) || S_ISLNK(node.st_mode)) return "";
    if (S_ISDIR(node.st_mode)) return strerror(EISDIR);
    if (S_ISFIFO(node.st_mode)) return "not a regular file (a FIFO)";
    if (S_ISSOCK(node.st_mode)) return "not a regular file (a socket)";
    if (S_ISCHR(node.st_mode)) return "not a regular file (a character device)";
    if (S_ISBLK(node.st_mode)) return "not a regular file (a block device)";
    return "not a regular file";
}

// Moves from to the name to, where nothing stands or a regular file or a link stands, which goes. Anything else
// (a device, a FIFO, a socket, a directory) stays as it was: the two are swapped in one step, what came back is
// looked at, and swapped back when it must stay, so that nothing but a file or a link is ever replaced.
bool place(const std::string& from, const std::string& to, std::string* error) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST && renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
        struct stat displaced;
        const std::string refused = lstat(from.c_str(), &displaced) == 0 ? not_replaceable(displaced) : reason();
        if (refused.empty()) {
            unlink(from.c_str());
            return true;
        }
        renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE);
        *error = refused;
        return false;
    }
    if (errno != EINVAL) {
        *error = reason();
        return false;
    }
    // A file system without the swap: looked at first, then renamed.
    struct stat existing;
    if (lstat(to.c_str(), &existing) == 0 && !not_replaceable(existing).empty()) {
        *error = not_replaceable(existing);
        return false;
    }
    if (rename(from.c_str(), to.c_str()) != 0) {
        *error = reason();
        return false;
    }
    return true;
}

}  // namespace

bool TraceFile::prepare(const std::string& path, std::string* error) {
    const std::filesystem::path asked(path);
    if (!asked.has_filename()) {
        *error = strerror(EISDIR);
        return false;
    }
    const std::string parent = asked.has_parent_path() ? asked.parent_path().string() : ".";
    std::string why;
    if (!directory_.make(parent, ".virtual_board-", &why)) {
        *error = parent + ": " + why;
        return false;
    }
    path_ = path;
    working_path_ = directory_.path() + "/trace.fst";
    // The empty file takes the name at once: whatever keeps a rename to it from working shows now.
    const int placeholder = open(working_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (placeholder < 0) {
        *error = reason();
        return false;
    }
    close(placeholder);
    return place(working_path_, path_, error);
}

bool TraceFile::finish(std::string* error) {
    if (!trace_is_whole(working_path_, error) || !place(working_path_, path_, error)) return false;
    directory_.remove();
    return true;
}

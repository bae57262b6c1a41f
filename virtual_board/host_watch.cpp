// The hosts' opens and closes of the board's pseudo-terminal, counted from inotify's events and checked in /proc.
#include "virtual_board/host_watch.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// How many descriptors of other processes lead to the node at path, from /proc; -1 when some process's descriptors
// cannot be read (another user's, where the board runs unprivileged), so the count is not known. Nodes are told
// apart by device and inode, as a name such as /dev/pts/5 may name another node in another mount namespace.
int held_elsewhere(const std::string& path) {
    struct stat node {};
    if (stat(path.c_str(), &node) != 0) return -1;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return -1;
    const std::string own = std::to_string(getpid());
    int count = 0;
    bool complete = true;
    while (const dirent* process = readdir(proc)) {
        const char* pid = process->d_name;
        if (pid[0] < '0' || pid[0] > '9' || own == pid) continue;
        const std::string fd_dir = std::string("/proc/") + pid + "/fd";
        DIR* fds = opendir(fd_dir.c_str());
        if (fds == nullptr) {
            if (errno != ENOENT) complete = false;  // a process that ended meanwhile holds nothing
            continue;
        }
        while (const dirent* fd = readdir(fds)) {
            if (fd->d_name[0] == '.') continue;
            struct stat held {};
            if (stat((fd_dir + "/" + fd->d_name).c_str(), &held) != 0) continue;
            if (held.st_dev == node.st_dev && held.st_ino == node.st_ino) ++count;
        }
        closedir(fds);
    }
    closedir(proc);
    return complete ? count : -1;
}

}  // namespace

int watch_opens_and_closes(const std::string& path, std::string* error) {
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0 || inotify_add_watch(fd, path.c_str(), IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
        *error = "cannot watch " + path + ": " + strerror(errno);
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

bool HostCount::all_closed(int watch_fd, const std::string& path) {
    bool closed = false;
    bool any_close = false;
    alignas(inotify_event) char events[4096];
    for (;;) {
        const ssize_t n = read(watch_fd, events, sizeof events);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_OPEN) ++holders_;
            if (event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) {
                any_close = true;
                // A close whose open was lost to an overflow of the queue still ends what is open.
                if (holders_ > 0) --holders_;
                if (holders_ == 0) closed = true;
            }
        }
    }
    if (!any_close || closed) return closed;
    // inotify merges an event with an identical one still unread before it, so two closes in a row count once:
    // where /proc shows that no other process holds the line now, every host has gone. (It cannot tell the
    // other way: a host seen there may have opened after the events read.)
    if (held_elsewhere(path) == 0) {
        holders_ = 0;
        closed = true;
    }
    return closed;
}

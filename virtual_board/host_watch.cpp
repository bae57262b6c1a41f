// The hosts' opens and closes of the board's pseudo-terminal, counted from inotify's events.
#include "host_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

int watch_opens_and_closes(const std::string& path, std::string* error) {
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0 || inotify_add_watch(fd, path.c_str(), IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
        *error = "cannot watch " + path + ": " + strerror(errno);
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

bool HostCount::all_closed(int watch_fd) {
    bool closed = false;
    alignas(inotify_event) char events[4096];
    for (;;) {
        const ssize_t n = read(watch_fd, events, sizeof events);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return closed;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_OPEN) ++holders_;
            if (event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) {
                // A close whose open was lost to an overflow of the queue still ends what is open.
                if (holders_ > 0) --holders_;
                if (holders_ == 0) closed = true;
            }
        }
    }
}

// Counting the opens of a node from inotify's events.
#include "support/open_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <stdexcept>

OpenWatch::OpenWatch(const std::string& path) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0 || inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
        if (fd_ >= 0) close(fd_);
        throw std::runtime_error("cannot watch " + path);
    }
}

OpenWatch::~OpenWatch() { close(fd_); }

bool OpenWatch::wait_for_opens(int count, std::chrono::milliseconds limit) {
    return wait([&] { return opens_ >= count; }, limit);
}

bool OpenWatch::wait_until_closed(std::chrono::milliseconds limit) {
    return wait([&] { return closes_ >= opens_; }, limit);
}

template <class Condition>
bool OpenWatch::wait(Condition done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        pollfd entry{fd_, POLLIN, 0};
        if (poll(&entry, 1, static_cast<int>(left)) <= 0) continue;
        alignas(inotify_event) char events[4096];
        const ssize_t n = read(fd_, events, sizeof events);
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_OPEN) ++opens_;
            if (event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) ++closes_;
        }
    }
    return true;
}

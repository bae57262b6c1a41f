// The gate's fanotify group: each permission event read, held, and answered when the test says.
#include "support/open_gate.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <stdexcept>

namespace {

uint64_t mask_of(OpenGate::Held held) {
    return held == OpenGate::opens ? FAN_OPEN_PERM : FAN_OPEN_PERM | FAN_ACCESS_PERM;
}

}  // namespace

OpenGate::OpenGate(const std::string& path, Held held) : path_(path) {
    fd_ = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_CLOEXEC);
    if (fd_ < 0 || fanotify_mark(fd_, FAN_MARK_ADD, mask_of(held), AT_FDCWD, path.c_str()) != 0) {
        if (fd_ >= 0) close(fd_);
        throw std::runtime_error("cannot hold the opens of " + path + " (fanotify needs root)");
    }
}

OpenGate::~OpenGate() {
    open_wide();
    close(fd_);
}

bool OpenGate::wait(std::chrono::milliseconds limit, bool* was_open) {
    if (held_ >= 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        fanotify_event_metadata event{};
        const ssize_t got = read(fd_, &event, sizeof event);
        if (got >= static_cast<ssize_t>(sizeof event) && event.fd >= 0) {
            held_ = event.fd;
            if (was_open != nullptr) *was_open = (event.mask & FAN_OPEN_PERM) != 0;
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd entry{fd_, POLLIN, 0};
        poll(&entry, 1, static_cast<int>(left.count()));
    }
}

void OpenGate::let_go() {
    if (held_ < 0) return;
    const fanotify_response response{held_, FAN_ALLOW};
    const ssize_t ignored = write(fd_, &response, sizeof response);
    (void)ignored;
    close(held_);
    held_ = -1;
}

void OpenGate::open_wide() {
    fanotify_mark(fd_, FAN_MARK_FLUSH, 0, AT_FDCWD, nullptr);
    let_go();
    // Events read already are answered; any that came before the flush are let go too.
    for (;;) {
        fanotify_event_metadata event{};
        if (read(fd_, &event, sizeof event) < static_cast<ssize_t>(sizeof event) || event.fd < 0) break;
        held_ = event.fd;
        let_go();
    }
}

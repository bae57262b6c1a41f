// Interruptions on POSIX systems: the signal handler notes the signal and wakes every wait through a pipe.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

#include "interruption.h"
#include "posix_wait.h"

namespace {

volatile sig_atomic_t requested_signal = 0;
// Written once by the handler and never read, so that a poll on its other end wakes for good.
int wake_pipe[2] = {-1, -1};

void note_signal(int number) {
    const int saved = errno;
    if (requested_signal == 0) requested_signal = number;
    if (wake_pipe[1] >= 0) {
        const char byte = 1;
        const ssize_t ignored = write(wake_pipe[1], &byte, 1);
        (void)ignored;
    }
    errno = saved;
}

}  // namespace

void interruption_watch() {
    if (wake_pipe[0] < 0 && pipe(wake_pipe) == 0) {
        for (const int fd : wake_pipe) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        for (const int fd : wake_pipe) fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
}

bool interruption_requested() { return requested_signal != 0; }

int interruption_signal() { return requested_signal; }

int interruption_descriptor() { return wake_pipe[0]; }

bool interruptible_pause(std::chrono::milliseconds duration) {
    const auto deadline = std::chrono::steady_clock::now() + duration;
    for (;;) {
        if (interruption_requested()) return false;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return true;
        pollfd entry{interruption_descriptor(), POLLIN, 0};
        poll(&entry, 1, static_cast<int>(left.count()));  // a negative descriptor is skipped: a plain sleep
    }
}

WaitEnd wait_for_descriptor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        if (interruption_requested()) return WaitEnd::interrupted;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return WaitEnd::timed_out;
        pollfd entries[2] = {{fd, events, 0}, {interruption_descriptor(), POLLIN, 0}};
        const int ready = poll(entries, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) return WaitEnd::failed;
        if (ready > 0 && entries[0].revents != 0) return WaitEnd::ready;
    }
}

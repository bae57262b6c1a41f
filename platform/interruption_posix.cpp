// Interruptions on POSIX systems: the signal handler notes the signal and wakes every wait through a pipe.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "platform/interruption.h"
#include "platform/posix_wait.h"

namespace {

volatile sig_atomic_t requested_signal = 0;
volatile sig_atomic_t stops = 0;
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

void note_continue(int) { stops = stops + 1; }

// Signals that would end the process and that a handler can take, leaving the program able to go on. The
// faults of the program itself are not among them: after returning from one, the faulting instruction
// would run again for ever.
bool ends_the_process(int number) {
    switch (number) {
        case SIGHUP: case SIGINT: case SIGQUIT: case SIGTRAP: case SIGABRT: case SIGUSR1: case SIGUSR2:
        case SIGALRM: case SIGTERM: case SIGVTALRM: case SIGPROF: case SIGXCPU: case SIGSYS:
        case SIGIO:
#ifdef SIGSTKFLT
        case SIGSTKFLT:
#endif
#ifdef SIGPWR
        case SIGPWR:
#endif
            return true;
        default: return number >= SIGRTMIN && number <= SIGRTMAX;
    }
}

// Those whose default also dumps core.
bool dumps_core(int number) {
    switch (number) {
        case SIGQUIT: case SIGTRAP: case SIGABRT: case SIGXCPU: case SIGSYS: return true;
        default: return false;
    }
}

// A signal that the program was started with ignored (nohup's SIGHUP, SIGINT and SIGQUIT for a shell's `cmd &`)
// was meant not to reach it, and stays ignored.
bool ignored_at_start(int number) {
    struct sigaction current {};
    return sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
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
    for (int number = 1; number < NSIG; ++number) {
        if (ends_the_process(number) && !ignored_at_start(number)) sigaction(number, &action, nullptr);
    }
    // A closed standard output (`sim_crc32 | head -1`) then fails its writes with EPIPE, and the run ends
    // with its verdict on standard error instead of vanishing in the middle of an exchange.
    signal(SIGPIPE, SIG_IGN);
    // A file size limit (`ulimit -f`) is a write failure like a full disk: ignored, the write past it fails with
    // EFBIG ("File too large") and the file's own failure is told, instead of a signal ending the run.
    signal(SIGXFSZ, SIG_IGN);
    struct sigaction on_continue {};
    on_continue.sa_handler = note_continue;
    on_continue.sa_flags = SA_RESTART;
    sigemptyset(&on_continue.sa_mask);
    sigaction(SIGCONT, &on_continue, nullptr);
}

bool interruption_requested() { return requested_signal != 0; }

int interruption_signal() { return requested_signal; }

std::string interruption_signal_name() {
    const int number = requested_signal;
    if (number == SIGRTMIN) return "SIGRTMIN";
    if (number > SIGRTMIN && number <= SIGRTMAX) return "SIGRTMIN+" + std::to_string(number - SIGRTMIN);
    const char* name = sigabbrev_np(number);
    if (name == nullptr) return "signal " + std::to_string(number);
    return std::string("SIG") + name;
}

void interruption_end_as_signal() {
    const int number = requested_signal;
    if (!dumps_core(number)) return;
    signal(number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(number);
}

unsigned interruption_stops() { return static_cast<unsigned>(stops); }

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

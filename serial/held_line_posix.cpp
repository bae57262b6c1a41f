// Lines given back on an abnormal end: a fixed table that a signal handler may read, filled before it is in use.
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "serial/held_line.h"

namespace {

struct Slot {
    volatile sig_atomic_t used;
    int fd;
    termios original;
    bool have_original;
    bool exclusive;
    char lock_files[2][512];
    int lock_count;
};

Slot slots[8];
std::terminate_handler previous_terminate = nullptr;

// Only calls that a signal handler may make.
void give_back_all() {
    for (Slot& slot : slots) {
        if (!slot.used) continue;
        tcflush(slot.fd, TCOFLUSH);  // else the kernel's close at exit would wait for them
        ioctl(slot.fd, TIOCCBRK);
        if (slot.have_original) tcsetattr(slot.fd, TCSANOW, &slot.original);
        if (slot.exclusive) ioctl(slot.fd, TIOCNXCL);
        for (int i = 0; i < slot.lock_count; ++i) unlink(slot.lock_files[i]);
        slot.used = 0;
    }
}

void on_terminate() {
    give_back_all();
    if (previous_terminate != nullptr) previous_terminate();
    abort();
}

// The handler is reset as it runs (SA_RESETHAND), so the signal, raised again, ends the process as it would have.
void on_fault(int number) {
    const int saved = errno;
    give_back_all();
    raise(number);
    errno = saved;
}

struct sigaction before_abort;

// abort() (a failed check of the library, a heap found broken) raises SIGABRT in the process itself, where the
// run's interruption takes it for a request and returns, and abort then ends the process all the same; a SIGABRT
// from outside is a request, which closes the line normally where the run's interruption watches for it.
void on_abort(int number, siginfo_t* info, void* context) {
    const int saved = errno;
    const bool handled = (before_abort.sa_flags & SA_SIGINFO) != 0 ||
                         (before_abort.sa_handler != SIG_DFL && before_abort.sa_handler != SIG_IGN);
    if (info == nullptr || info->si_pid == getpid() || !handled) give_back_all();
    if ((before_abort.sa_flags & SA_SIGINFO) != 0) {
        before_abort.sa_sigaction(number, info, context);
    } else if (handled) {
        before_abort.sa_handler(number);
    } else if (before_abort.sa_handler == SIG_DFL) {
        struct sigaction by_default {};
        by_default.sa_handler = SIG_DFL;
        sigemptyset(&by_default.sa_mask);
        sigaction(number, &by_default, nullptr);
        raise(number);  // held until the handler returns, then ends the process as it would have
    }
    errno = saved;
}

void watch_abnormal_ends() {
    static bool watching = false;
    if (watching) return;
    watching = true;
    previous_terminate = std::set_terminate(on_terminate);
    atexit(give_back_all);
    struct sigaction action {};
    action.sa_handler = on_fault;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        struct sigaction current {};
        // A handler that someone else installed (a sanitizer, a debugger's helper) is left in place.
        if (sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            sigaction(number, &action, nullptr);
        }
    }
    struct sigaction on_abort_action {};
    on_abort_action.sa_sigaction = on_abort;
    on_abort_action.sa_flags = SA_SIGINFO;
    sigemptyset(&on_abort_action.sa_mask);
    sigaction(SIGABRT, &on_abort_action, &before_abort);
}

}  // namespace

HeldLine::HeldLine(int fd) : slot_(-1) {
    watch_abnormal_ends();
    for (int i = 0; i < static_cast<int>(sizeof slots / sizeof slots[0]); ++i) {
        if (slots[i].used) continue;
        slots[i].fd = fd;
        slots[i].have_original = false;
        slots[i].exclusive = false;
        slots[i].lock_count = 0;
        std::atomic_signal_fence(std::memory_order_release);
        slots[i].used = 1;
        slot_ = i;
        return;
    }
}

HeldLine::~HeldLine() {
    if (slot_ >= 0) slots[slot_].used = 0;
}

void HeldLine::settings_changed(const termios& original) {
    if (slot_ < 0) return;
    slots[slot_].original = original;
    std::atomic_signal_fence(std::memory_order_release);  // the settings are whole before a handler may use them
    slots[slot_].have_original = true;
}

void HeldLine::exclusive_set() {
    if (slot_ >= 0) slots[slot_].exclusive = true;
}

void HeldLine::lock_file_made(const std::string& path) {
    Slot* slot = slot_ >= 0 ? &slots[slot_] : nullptr;
    if (slot == nullptr || slot->lock_count >= 2 || path.size() >= sizeof slot->lock_files[0]) return;
    memcpy(slot->lock_files[slot->lock_count], path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_release);
    slot->lock_count = slot->lock_count + 1;
}

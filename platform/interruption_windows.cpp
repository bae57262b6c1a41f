// Interruptions on Windows: the console's control handler notes Ctrl-C, Ctrl-Break or the console closing.
#include <windows.h>

#include <csignal>
#include <string>

#include "platform/interruption.h"

namespace {

// Windows's C runtime has no SIGHUP; the console closing stands for it, with its POSIX number.
constexpr int sighup = 1;

volatile LONG requested_signal = 0;
HANDLE wake_event = nullptr;

// The POSIX signal that stands for each console event, so that the exit status is the same everywhere.
int signal_of(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT: return SIGINT;
        case CTRL_BREAK_EVENT: return SIGINT;
        default: return sighup;  // the console closing, a log-off or a shutdown
    }
}

BOOL WINAPI note_event(DWORD event) {
    InterlockedCompareExchange(&requested_signal, signal_of(event), 0);
    if (wake_event != nullptr) SetEvent(wake_event);
    // Once this handler returns from a closing console, the system ends the process: it waits here while
    // the run closes its port and flushes its output, which ends the process first.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) Sleep(5000);
    return TRUE;
}

}  // namespace

void interruption_watch() {
    if (wake_event == nullptr) wake_event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(note_event, TRUE);
}

bool interruption_requested() { return requested_signal != 0; }

int interruption_signal() { return static_cast<int>(requested_signal); }

std::string interruption_signal_name() { return interruption_signal() == SIGINT ? "SIGINT" : "SIGHUP"; }

// Every console event ends the run as a signal without a core dump would.
void interruption_end_as_signal() {}

// A console program is never stopped and continued behind its back.
unsigned interruption_stops() { return 0; }

bool interruptible_pause(std::chrono::milliseconds duration) {
    if (interruption_requested()) return false;
    if (wake_event == nullptr) {
        Sleep(static_cast<DWORD>(duration.count()));
        return true;
    }
    return WaitForSingleObject(wake_event, static_cast<DWORD>(duration.count())) == WAIT_TIMEOUT;
}

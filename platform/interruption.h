// A request from outside to stop the run (a signal, or the console closing), which every wait heeds.
#ifndef PLATFORM_INTERRUPTION_H_
#define PLATFORM_INTERRUPTION_H_

#include <chrono>
#include <string>

// From now on every signal whose default would end the process at once and that can be caught (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, ...; on Windows: Ctrl-C, Ctrl-Break and closing the console)
// no longer does: it is recorded, and every wait of the serial layer ends, so that the port is closed as a
// normal close would leave it. Faults of the program itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL) still end it
// at once. A signal that was ignored when the program started (nohup, a shell's `cmd &`) stays ignored, as
// whoever started it asked. SIGPIPE is ignored: a write to a closed pipe fails as any other write does. A stop and continue
// (SIGTSTP or SIGSTOP, then SIGCONT) is counted.
void interruption_watch();

// Whether such a request came, and which signal it was (0 before one came), with its name ("SIGINT").
bool interruption_requested();
int interruption_signal();
std::string interruption_signal_name();

// For a signal whose default also dumps core (SIGQUIT, SIGABRT, SIGXCPU, ...): ends the process by that
// signal now, its default action restored, so that a core dump and a parent's wait status show it; to be
// called once the run's ports are closed and its output flushed. Returns for any other request.
void interruption_end_as_signal();

// How many times the process went on after being stopped (SIGCONT) since interruption_watch. The line is
// quiet while the process is stopped, and a board can take a long quiet line for a break.
unsigned interruption_stops();

// Sleeps for duration, or less when the run is interrupted; false then.
bool interruptible_pause(std::chrono::milliseconds duration);

#endif  // PLATFORM_INTERRUPTION_H_

// A request from outside to stop the run (a signal, or the console closing), which every wait heeds.
#ifndef INTERRUPTION_H_
#define INTERRUPTION_H_

#include <chrono>

// From now on SIGINT, SIGTERM and SIGHUP (on Windows: Ctrl-C, Ctrl-Break and closing the console) no
// longer end the process at once: they are recorded, and every wait of the serial layer ends.
void interruption_watch();

// Whether such a request came, and which signal it was (0 before one came).
bool interruption_requested();
int interruption_signal();

// Sleeps for duration, or less when the run is interrupted; false then.
bool interruptible_pause(std::chrono::milliseconds duration);

#endif  // INTERRUPTION_H_

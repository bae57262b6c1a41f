// Waiting on a descriptor on POSIX systems until it is ready, a deadline passes or the run is interrupted.
#ifndef PLATFORM_POSIX_WAIT_H_
#define PLATFORM_POSIX_WAIT_H_

#include <chrono>

enum class WaitEnd { ready, timed_out, interrupted, failed };

// Waits until fd reports one of events (or a hang-up or error, which the next call on fd then reports),
// deadline passes, or an interruption is requested. failed leaves errno set.
WaitEnd wait_for_descriptor(int fd, short events, std::chrono::steady_clock::time_point deadline);

// The descriptor that becomes readable once an interruption is requested, or -1 while none is watched.
int interruption_descriptor();

#endif  // PLATFORM_POSIX_WAIT_H_

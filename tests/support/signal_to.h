// Sends a signal to one process that a test started, never to a group or to every process.
#ifndef TESTS_SUPPORT_SIGNAL_TO_H_
#define TESTS_SUPPORT_SIGNAL_TO_H_

#include <signal.h>
#include <sys/types.h>

// kill() takes 0 for the caller's process group and -1 for every process it may signal, which for a test running
// as root is the whole machine: a process handle that has already been waited for (its pid -1) must reach nobody.
inline bool signal_to(pid_t pid, int signal) { return pid > 0 && kill(pid, signal) == 0; }

#endif  // TESTS_SUPPORT_SIGNAL_TO_H_

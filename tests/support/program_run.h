// Running a program as its user does, in a directory, with its standard output, standard error and status.
#ifndef TESTS_SUPPORT_PROGRAM_RUN_H_
#define TESTS_SUPPORT_PROGRAM_RUN_H_

#include <sys/types.h>

#include <string>

struct RunResult {
    std::string output;  // standard output
    std::string errors;  // standard error
    int status;          // the exit status, or 128 + the signal that ended it
    int signal = 0;      // the signal that ended it, 0 when it exited
};

// A shell command line started in a directory (the shell gives way to the command itself, so pid() is the
// program's), whose output and errors are collected until it ends.
class RunningProgram {
  public:
    // In a process group of its own (own_group), SIGTSTP stops it whatever group the test runs in: a test
    // started from a parent that has gone is in an orphaned group, where the kernel drops SIGTSTP.
    // With a file_size_limit (bytes), its files cannot grow past it (RLIMIT_FSIZE), as after `ulimit -f`: SIGXFSZ
    // at its default, so that a write past it ends the program by that signal unless the program ignores it and
    // takes the write's EFBIG, as a write to a full disk fails.
    RunningProgram(const std::string& dir, const std::string& command, bool own_group = false,
                   long file_size_limit = -1);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    pid_t pid() const { return pid_; }
    // How many write calls it has made so far (-1 once it is gone): the program writes each data byte to the
    // line with a call of its own, so this says how far its data have come.
    long write_calls() const;
    // Waits, up to 30 s, until it has made calls write calls; true once it has (false if it ended first).
    bool wait_for_write_calls(long calls) const;
    // Waits until it has ended and closed its output.
    RunResult wait();

  private:
    pid_t pid_ = -1;
    int output_ = -1;
    int errors_ = -1;
};

// Runs command with the working directory dir until it ends.
RunResult run_in(const std::string& dir, const std::string& command);

// One count of /proc/PID/io ("rchar:", "syscw:"), or -1 when the process or the count is not there.
long proc_io_count(pid_t pid, const std::string& name);

#endif  // TESTS_SUPPORT_PROGRAM_RUN_H_

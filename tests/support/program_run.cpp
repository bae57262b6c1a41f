// Running a program in a directory and collecting its two output streams without letting either fill up.
#include "support/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "support/signal_to.h"

RunningProgram::RunningProgram(const std::string& dir, const std::string& command, bool own_group,
                               long file_size_limit) {
    int output[2], errors[2];
    if (pipe2(output, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const std::string line = "exec " + command;
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        if (own_group) setpgid(0, 0);
        if (file_size_limit >= 0) {
            const rlimit limit{static_cast<rlim_t>(file_size_limit), static_cast<rlim_t>(file_size_limit)};
            // As after a shell's `ulimit -f`: SIGXFSZ at its default, which would end the program unless it
            // takes the write's failure itself.
            sigset_t file_size_signal;
            sigemptyset(&file_size_signal);
            sigaddset(&file_size_signal, SIGXFSZ);
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || signal(SIGXFSZ, SIG_DFL) == SIG_ERR ||
                sigprocmask(SIG_UNBLOCK, &file_size_signal, nullptr) != 0) {
                _exit(127);
            }
        }
        if (chdir(dir.c_str()) != 0 || dup2(output[1], 1) < 0 || dup2(errors[1], 2) < 0) _exit(127);
        execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    close(errors[1]);
    output_ = output[0];
    errors_ = errors[0];
}

RunningProgram::~RunningProgram() {
    if (pid_ > 0) {
        signal_to(pid_, SIGKILL);
        wait();
    }
}

RunResult RunningProgram::wait() {
    RunResult result{"", "", -1};
    std::string* texts[2] = {&result.output, &result.errors};
    int fds[2] = {output_, errors_};
    while (fds[0] >= 0 || fds[1] >= 0) {
        pollfd entries[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
        if (poll(entries, 2, -1) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i] < 0 || entries[i].revents == 0) continue;
            char chunk[4096];
            const ssize_t n = read(fds[i], chunk, sizeof chunk);
            if (n > 0) {
                texts[i]->append(chunk, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i]);
                fds[i] = -1;
            }
        }
    }
    output_ = errors_ = -1;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) {
        result.status = 128 + WTERMSIG(status);
        result.signal = WTERMSIG(status);
    }
    return result;
}

long proc_io_count(pid_t pid, const std::string& name) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string field;
    long value = 0;
    while (io >> field >> value) {
        if (field == name) return value;
    }
    return -1;
}

long RunningProgram::write_calls() const { return proc_io_count(pid_, "syscw:"); }

bool RunningProgram::wait_for_write_calls(long calls) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    long made = 0;
    while ((made = write_calls()) >= 0 && made < calls && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return made >= calls;
}

RunResult run_in(const std::string& dir, const std::string& command) { return RunningProgram(dir, command).wait(); }

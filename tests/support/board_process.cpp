// Starting, watching and stopping a virtual_board process.
#include "support/board_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "support/program_run.h"
#include "support/scratch.h"
#include "support/signal_to.h"

// Runs a virtual_board child for as long as the object lives. Construction forks and execs the
// binary with its standard output on a pipe and its standard error in a log file named after the
// link, then blocks until the child prints a whole line, which becomes the line path. The log and
// /proc readers work from log_path_ and pid_, and stop() reaps the child and resets pid_ to -1, so
// the destructor may follow an explicit stop.
BoardProcess::BoardProcess(const std::string& link, const std::vector<std::string>& options)
    : BoardProcess(Binary{VIRTUAL_BOARD_BINARY}, link, options) {}

BoardProcess::BoardProcess(const Binary& binary, const std::string& link, const std::vector<std::string>& options)
    : log_path_(link + ".log") {
    int ready[2];
    // Close-on-exec keeps both ends out of the board; dup2 gives descriptor 1 without that flag,
    // so only this copy survives execv.
    if (pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> words{binary.path};
    words.insert(words.end(), options.begin(), options.end());
    if (!link.empty()) words.push_back(link);
    std::vector<char*> argv;
    // These pointers lead into the strings of words, which must stay unchanged until execv.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        const int log = open(log_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log < 0 || dup2(ready[1], 1) < 0 || dup2(log, 2) < 0) _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // While the parent holds a write end itself, read can't report the end of the pipe when the
    // board exits.
    close(ready[1]);
    // The board prints its line's path once it serves it, and the pipe ends when it exits: a board slow to start
    // on a loaded machine is waited for (the test's own time-out bounds it), never taken for one that failed.
    std::string printed;
    while (printed.find('\n') == std::string::npos) {
        char chunk[256];
        const ssize_t n = read(ready[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        printed.append(chunk, static_cast<size_t>(n));
    }
    close(ready[0]);
    if (printed.find('\n') == std::string::npos) {
        // A throwing constructor gets no destructor call, so the child is reaped here, before its
        // log is read.
        stop();
        throw std::runtime_error("virtual_board did not get ready: " + log());
    }
    line_path_ = printed.substr(0, printed.find('\n'));
}

BoardProcess::~BoardProcess() { stop(); }

std::string BoardProcess::log() const { return text_of_file(log_path_); }

std::string BoardProcess::wait_for_log(size_t lines) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::string text = log();
    while (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) < lines &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        text = log();
    }
    return text;
}

long BoardProcess::peak_resident_kib() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // For "VmHWM:   3456 kB" stol skips the blanks, stops at the unit and gives 3456.
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

long BoardProcess::bytes_read() const { return proc_io_count(pid_, "rchar:"); }

int BoardProcess::stop() {
    // A pid of -1 would make waitpid take any child of the test, so a second call ends here.
    if (pid_ <= 0) return -1;
    signal_to(pid_, SIGTERM);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

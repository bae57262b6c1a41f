// Pseudo-terminals, descriptor counts and environment settings for the serial tests.
#include "support/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>

#include "support/signal_to.h"

PtyPair::PtyPair() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) throw std::runtime_error("no pty");
    const char* name = ptsname(master_);
    if (name == nullptr) throw std::runtime_error("ptsname failed");
    slave_path_ = name;
}

PtyPair::~PtyPair() { hang_up(); }

void PtyPair::hang_up() {
    if (master_ >= 0) close(master_);
    master_ = -1;
}

void PtyPair::write_master(const std::vector<uint8_t>& bytes) const {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("write to pty master failed");
        done += static_cast<size_t>(n);
    }
}

std::vector<uint8_t> PtyPair::read_master(size_t count, std::chrono::milliseconds quiet) const {
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    while (bytes.size() < count) {
        pollfd entry{master_, POLLIN, 0};
        const int ready = poll(&entry, 1, static_cast<int>(quiet.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || !(entry.revents & POLLIN)) break;
        const ssize_t n = read(master_, chunk, std::min(sizeof chunk, count - bytes.size()));
        if (n <= 0) break;  // the slave side closed
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

TerminalLine::TerminalLine(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    termios settings;
    if (fd_ < 0 || tcgetattr(fd_, &settings) != 0) throw std::runtime_error("cannot open " + path);
    cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL;
    if (tcsetattr(fd_, TCSANOW, &settings) != 0) throw std::runtime_error("cannot set " + path);
}

TerminalLine::~TerminalLine() { close(fd_); }

void TerminalLine::write(const std::vector<uint8_t>& bytes) const {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("write to the terminal failed");
        done += static_cast<size_t>(n);
    }
}

void TerminalLine::drain() const {
    while (tcdrain(fd_) != 0) {
        if (errno != EINTR) throw std::runtime_error("drain of the terminal failed");
    }
}

bool LineState::operator==(const LineState& other) const {
    return exclusive == other.exclusive && settings.c_iflag == other.settings.c_iflag &&
           settings.c_oflag == other.settings.c_oflag && settings.c_cflag == other.settings.c_cflag &&
           settings.c_lflag == other.settings.c_lflag && cfgetospeed(&settings) == cfgetospeed(&other.settings);
}

LineState line_state(int fd) {
    LineState state{};
    if (tcgetattr(fd, &state.settings) != 0 || ioctl(fd, TIOCGEXCL, &state.exclusive) != 0) {
        throw std::runtime_error("cannot read the line's state");
    }
    return state;
}

int open_descriptor_count() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = getenv(name);
    had_value_ = old != nullptr;
    if (had_value_) old_value_ = old;
    setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (had_value_) {
        setenv(name_.c_str(), old_value_.c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

SessionOn::SessionOn(const std::string& slave) {
    int ready[2];
    if (pipe(ready) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        setsid();
        const int terminal = open(slave.c_str(), O_RDWR);  // a session leader's first terminal is its own
        if (terminal < 0 || ioctl(terminal, TIOCSCTTY, 0) != 0) _exit(3);
        if (write(ready[1], "y", 1) != 1) _exit(3);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char answer = 0;
    const bool up = read(ready[0], &answer, 1) == 1;
    close(ready[0]);
    if (!up) {
        signal_to(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("no session on " + slave);
    }
}

SessionOn::~SessionOn() {
    signal_to(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

// Pseudo-terminals, descriptor counts and environment settings for the serial tests.
#include "pty.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>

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

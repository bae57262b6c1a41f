// Copying bytes between a host's pseudo-terminal and the board's line, one chunk at a time, neither side ever waited
// on.
#include "support/pty_bridge.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace {

int open_raw(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios settings{};
    if (fd < 0 || tcgetattr(fd, &settings) != 0) {
        if (fd >= 0) close(fd);
        throw std::runtime_error("cannot open " + path);
    }
    cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL;
    tcsetattr(fd, TCSANOW, &settings);
    return fd;
}

}  // namespace

PtyBridge::PtyBridge(const std::string& board_line) {
    keeper_ = open_raw(host_.slave_path());
    board_ = open_raw(board_line);
    fcntl(host_.master(), F_SETFL, fcntl(host_.master(), F_GETFL) | O_NONBLOCK);
    if (pipe2(stop_, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    copier_ = std::thread([this] { copy(); });
}

PtyBridge::~PtyBridge() {
    const char end = 'x';
    if (write(stop_[1], &end, 1) != 1) close(stop_[1]);
    copier_.join();
    close(stop_[0]);
    close(stop_[1]);
    close(board_);
    close(keeper_);
}

bool PtyBridge::write_all(int fd, const unsigned char* bytes, size_t n) const {
    while (n > 0) {
        const ssize_t done = write(fd, bytes, n);
        if (done > 0) {
            bytes += done;
            n -= static_cast<size_t>(done);
            continue;
        }
        if (done < 0 && errno != EAGAIN && errno != EINTR) return false;
        pollfd entries[2] = {{fd, POLLOUT, 0}, {stop_[0], POLLIN, 0}};
        if (poll(entries, 2, -1) < 0 && errno != EINTR) return false;
        if (entries[1].revents != 0) return false;
    }
    return true;
}

void PtyBridge::copy() {
    const int host = host_.master();
    unsigned char chunk[256];
    for (;;) {
        pollfd entries[3] = {{host, POLLIN, 0}, {board_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (poll(entries, 3, -1) < 0 && errno != EINTR) return;
        if (entries[2].revents != 0) return;
        // A side that hung up (a board that ended) ends the bridge, which would otherwise spin on it.
        for (int side = 0; side < 2; ++side) {
            if ((entries[side].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 &&
                (entries[side].revents & POLLIN) == 0) {
                return;
            }
        }
        for (int side = 0; side < 2; ++side) {
            if ((entries[side].revents & POLLIN) == 0) continue;
            const int from = side == 0 ? host : board_;
            const ssize_t n = read(from, chunk, sizeof chunk);
            if (n > 0 && !write_all(side == 0 ? board_ : host, chunk, static_cast<size_t>(n))) return;
        }
    }
}

// Serial port access on POSIX systems through termios; COM1 is the device named by SIM_CRC32_PORT.
#include "com_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

// A handle carries its descriptor plus one, so that descriptor 0 is not the null handle; all bits set is
// the invalid value, as on Windows.
const com_handle com_invalid_handle = reinterpret_cast<com_handle>(~uintptr_t{0});

namespace {

using steady = std::chrono::steady_clock;

constexpr std::chrono::milliseconds line_timeout{com_timeout_ms};
constexpr std::chrono::milliseconds break_step{100};

com_handle handle_of(int fd) { return reinterpret_cast<com_handle>(static_cast<uintptr_t>(fd) + 1); }

// The descriptor behind a handle, or -1 for the null and the invalid handle.
int fd_of(com_handle handle) {
    if (handle == nullptr || handle == com_invalid_handle) return -1;
    return static_cast<int>(reinterpret_cast<uintptr_t>(handle) - 1);
}

// n for a name "COMn" with n from 1 to 999, otherwise 0.
int com_number(const char* name) {
    if (strncmp(name, "COM", 3) != 0) return 0;
    const char* digits = name + 3;
    const size_t length = strlen(digits);
    if (length == 0 || length > 3 || strspn(digits, "0123456789") != length) return 0;
    return atoi(digits);
}

// "COM1" is the device in SIM_CRC32_PORT, or /dev/ttyS0 without it; "COMn" is /dev/ttyS(n-1); any other
// name is a device under /dev. False when the path does not fit.
bool device_path(const char* port_name, char (&path)[256]) {
    const int number = com_number(port_name);
    int length;
    if (number == 1) {
        const char* chosen = getenv("SIM_CRC32_PORT");
        length = snprintf(path, sizeof path, "%s", chosen != nullptr && *chosen != '\0' ? chosen : "/dev/ttyS0");
    } else if (number > 1) {
        length = snprintf(path, sizeof path, "/dev/ttyS%d", number - 1);
    } else {
        length = snprintf(path, sizeof path, "/dev/%s", port_name);
    }
    return length >= 0 && static_cast<size_t>(length) < sizeof path;
}

bool speed_of(int baud, speed_t* speed) {
    static const struct {
        int baud;
        speed_t speed;
    } speeds[] = {{1200, B1200},     {2400, B2400},     {4800, B4800},    {9600, B9600},
                  {19200, B19200},   {38400, B38400},   {57600, B57600},  {115200, B115200},
                  {230400, B230400}, {460800, B460800}, {921600, B921600}};
    for (const auto& s : speeds) {
        if (s.baud == baud) {
            *speed = s.speed;
            return true;
        }
    }
    return false;
}

// Closes a descriptor of ours, first giving up the exclusive use that TIOCEXCL took: the virtual board
// keeps its own descriptor of the line open, so the flag would otherwise outlive us.
bool release(int fd) {
    ioctl(fd, TIOCNXCL);
    return close(fd) == 0;
}

// A terminal that no other program holds, kept for us alone.
bool take_port(int fd) {
    if (!isatty(fd)) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
    ioctl(fd, TIOCEXCL);  // keeps out other openers that do not lock; root passes anyway
    return true;
}

bool configure_line(int fd, speed_t speed) {
    termios line;
    if (tcgetattr(fd, &line) != 0) return false;
    // Raw bytes both ways: XON/XOFF would swallow 11 and 13 in a result, CR/LF translation would change
    // data bytes, and input processing would hold them back.
    line.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INPCK | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    line.c_oflag &= ~OPOST;
    line.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    line.c_cflag &= ~(CSIZE | PARENB | CSTOPB);
    // CLOCAL: the board raises no carrier, and without it opening could wait for one.
    line.c_cflag |= CS8 | CRTSCTS | CLOCAL | CREAD;
    line.c_cc[VMIN] = 1;
    line.c_cc[VTIME] = 0;
    if (cfsetispeed(&line, speed) != 0 || cfsetospeed(&line, speed) != 0) return false;
    if (tcsetattr(fd, TCSANOW, &line) != 0) return false;

    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return false;
    int dtr = TIOCM_DTR;
    ioctl(fd, TIOCMBIS, &dtr);  // a line without modem lines, such as a pseudo-terminal, is no error
    return true;
}

// Waits until fd reports one of events, or a hang-up or error (which the following call then reports),
// but not past deadline. False when the deadline passed first.
bool wait_for(int fd, short events, steady::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - steady::now());
        if (left.count() <= 0) return false;
        pollfd entry{fd, events, 0};
        const int ready = poll(&entry, 1, static_cast<int>(left.count()));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return true;
    }
}

// Waits until the bytes written so far have left, but at most line_timeout: tcdrain alone would wait
// for ever on a CTS that never rises.
bool drain_output(int fd) {
    const auto deadline = steady::now() + line_timeout;
    for (;;) {
        int queued = 0;
        if (ioctl(fd, TIOCOUTQ, &queued) != 0) return false;
        if (queued == 0) break;
        if (steady::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // What is left sits in the transmitter itself, and the driver's drain of it is bounded.
    while (tcdrain(fd) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

}  // namespace

com_handle com_open(const char* port_name, int baud) {
    char path[256];
    speed_t speed;
    if (port_name == nullptr || !device_path(port_name, path) || !speed_of(baud, &speed)) return nullptr;
    // O_NONBLOCK so that the open itself never waits for a carrier.
    const int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    if (!take_port(fd) || !configure_line(fd, speed)) {
        release(fd);
        return nullptr;
    }
    return handle_of(fd);
}

int com_write(com_handle handle, const void* buffer, int count) {
    if (handle == com_invalid_handle) return -1;
    const int fd = fd_of(handle);
    if (fd < 0) return 0;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    const auto deadline = steady::now() + line_timeout;
    int done = 0;
    while (done < count) {
        if (!wait_for(fd, POLLOUT, deadline)) break;
        // One byte at a time: a ready line has room for at least one, so a write never blocks.
        const ssize_t n = write(fd, bytes + done, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        done += static_cast<int>(n);
    }
    return done;
}

int com_read(com_handle handle, void* buffer, int count) {
    if (handle == com_invalid_handle) return -1;
    const int fd = fd_of(handle);
    if (fd < 0) return 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    const auto deadline = steady::now() + line_timeout;
    int done = 0;
    while (done < count) {
        if (!wait_for(fd, POLLIN, deadline)) break;
        const ssize_t n = read(fd, bytes + done, static_cast<size_t>(count - done));
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;  // hung up or failed
        done += static_cast<int>(n);
    }
    return done;
}

bool com_close(com_handle handle) {
    const int fd = fd_of(handle);
    if (fd < 0) return false;
    // Bytes the line could not take are dropped: closing would otherwise wait for them.
    tcflush(fd, TCOFLUSH);
    return release(fd);
}

bool com_send_break(com_handle handle) {
    const int fd = fd_of(handle);
    if (fd < 0 || !drain_output(fd)) return false;
    std::this_thread::sleep_for(break_step);
    ioctl(fd, TIOCSBRK);
    std::this_thread::sleep_for(break_step);
    ioctl(fd, TIOCCBRK);
    std::this_thread::sleep_for(break_step);
    return true;
}

bool com_clear_receive_buffer(com_handle handle) {
    const int fd = fd_of(handle);
    return fd >= 0 && tcflush(fd, TCIFLUSH) == 0;
}

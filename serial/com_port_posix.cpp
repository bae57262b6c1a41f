// A serial device on POSIX systems through termios, held by this program alone while it is open.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/interruption.h"
#include "platform/posix_wait.h"
#include "serial/com_port_device.h"
#include "serial/held_line.h"
#include "serial/line_settings.h"
#include "serial/terminal_users.h"
#include "serial/uucp_lock.h"

namespace {

Cause system_cause(const std::string& where, const char* doing) {
    return Cause::at(CauseKind::other, where, std::string(doing) + ": " + strerror(errno));
}

// Why the device at path would not open: missing, forbidden to this user, or the system's reason.
Cause open_cause(const char* path) {
    const int error = errno;
    const CauseKind kind =
        error == ENOENT ? CauseKind::no_device : error == EACCES ? CauseKind::permission : CauseKind::other;
    return Cause::at(kind, path, std::string("cannot open: ") + strerror(error));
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

// A terminal device, configured for the exchange and held by this program alone while it is open.
class DevicePort final : public serial_line {
  public:
    DevicePort(int fd, std::string path) : fd_(fd), path_(std::move(path)), held_(fd) {}
    ~DevicePort() override {
        if (fd_ >= 0) release();
    }

    const std::string& where() const override { return path_; }

    // A free serial line, kept for us alone: not someone's terminal or the console, not held by another
    // program through a lock, the exclusive flag (which root would pass by otherwise) or a UUCP lock file (ser2net
    // takes only that one); ours taken in turn.
    bool take() {
        if (!isatty(fd_)) return fail(CauseKind::not_the_board, "not a terminal");
        const std::string in_use = terminal_in_use(fd_);
        if (!in_use.empty()) return fail(CauseKind::not_the_board, in_use);
        if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) return fail(CauseKind::held, "held by another program");
            return fail(CauseKind::other, strerror(errno));
        }
        int exclusive = 0;
        if (ioctl(fd_, TIOCGEXCL, &exclusive) == 0 && exclusive != 0) {
            return fail(CauseKind::held_exclusive, "held by another program (in exclusive use)");
        }
        const std::string locked = lock_files_.take(path_, fd_);
        for (const std::string& note : lock_files_.notes()) fprintf(stderr, "sim_crc32: %s\n", note.c_str());
        if (!locked.empty()) return fail(CauseKind::held, locked);
        for (const std::string& file : lock_files_.files()) held_.lock_file_made(file);
        set_exclusive_ = ioctl(fd_, TIOCEXCL) == 0;
        if (set_exclusive_) held_.exclusive_set();
        return true;
    }

    bool configure(speed_t speed) {
        if (tcgetattr(fd_, &original_) != 0) return fail_system("cannot read the line settings");
        have_original_ = true;
        held_.settings_changed(original_);
        termios line = original_;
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
        if (cfsetispeed(&line, speed) != 0 || cfsetospeed(&line, speed) != 0) {
            return fail_system("cannot set the speed");
        }
        if (tcsetattr(fd_, TCSANOW, &line) != 0) return fail_system("cannot apply the line settings");
        // As the driver holds them (it may leave out what it does not support), for the check after each exchange.
        if (tcgetattr(fd_, &given_) != 0) given_ = line;
        int dtr = TIOCM_DTR;
        ioctl(fd_, TIOCMBIS, &dtr);  // a line without modem lines, such as a pseudo-terminal, is no error
        return true;
    }

    // The descriptor never blocks: a byte the line takes at once costs one system call, and only a line
    // that takes nothing waits, in poll, to the deadline.
    int write(const unsigned char* bytes, int count, com_clock::time_point deadline) override {
        return transfer(count, deadline, POLLOUT, "cannot write", [&](int done) {
            return ::write(fd_, bytes + done, static_cast<size_t>(count - done));
        });
    }

    int read(unsigned char* bytes, int count, com_clock::time_point deadline) override {
        return transfer(count, deadline, POLLIN, "cannot read", [&](int done) {
            return ::read(fd_, bytes + done, static_cast<size_t>(count - done));
        });
    }

    // tcdrain alone would wait for ever on a CTS that never rises, so the queue is watched to a deadline.
    bool drain(com_clock::time_point deadline) override {
        for (;;) {
            int queued = 0;
            if (ioctl(fd_, TIOCOUTQ, &queued) != 0) return fail_system("cannot see the output queue");
            if (queued == 0) break;
            if (interruption_requested()) return fail(CauseKind::interrupted, "interrupted");
            if (com_clock::now() >= deadline) {
                return fail(CauseKind::timed_out,
                            std::to_string(queued) + " bytes written before the break did not leave in time");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // What is left sits in the transmitter itself, and the driver's drain of it is bounded.
        while (tcdrain(fd_) != 0) {
            if (errno != EINTR) return fail_system("cannot drain the line");
        }
        return true;
    }

    bool set_break(bool on) override { return ioctl(fd_, on ? TIOCSBRK : TIOCCBRK) == 0; }

    int pending_input() override {
        int waiting = 0;
        return ioctl(fd_, FIONREAD, &waiting) == 0 ? waiting : -1;
    }

    std::string other_users() override { return other_openers(fd_); }

    // What the line holds is read off and counted before the flush, which then finds nothing but bytes that came
    // in the meantime; a line that never stops sending is counted no further than a terminal's buffer.
    int purge_input() override {
        int count = 0;
        unsigned char chunk[256];
        while (count < (1 << 16)) {
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n > 0) {
                count += static_cast<int>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            break;  // empty, or a line that failed, which the flush reports
        }
        if (tcflush(fd_, TCIFLUSH) != 0) {
            fail_system("cannot purge the input");
            return -1;
        }
        return count;
    }

    bool close() override {
        // Bytes the line could not take are dropped: closing would otherwise wait for them.
        tcflush(fd_, TCOFLUSH);
        return release();
    }

    std::string settings_changed() override {
        termios now{};
        if (tcgetattr(fd_, &now) != 0) return "";
        return settings_difference(given_, now);
    }

  private:
    bool fail(CauseKind kind, const std::string& reason) {
        record_failure(kind, reason);
        return false;
    }
    bool fail_system(const char* doing) {
        record_failure(system_cause(path_, doing));
        return false;
    }

    // Moves bytes until count moved, the deadline passed or the run was interrupted: the move first, and a
    // wait only when the line is not ready.
    template <class Move>
    int transfer(int count, com_clock::time_point deadline, short events, const char* doing, Move move) {
        int done = 0;
        // A line that takes every byte at once never waits, so the interruption is looked at here as well.
        while (done < count && !interruption_requested()) {
            const ssize_t n = move(done);
            if (n > 0) {
                done += static_cast<int>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // A read that finds nothing gives 0 at once, instead of EAGAIN, once another holder of the line has
            // set VMIN to 0; a line that hung up gives 0 or EIO, and poll reports the hang-up.
            if ((n == 0 && hung_up()) || (n < 0 && errno == EIO)) {
                fail(CauseKind::hung_up, "the line hung up");
                return -1;
            }
            if (n < 0 && errno != EAGAIN) {
                fail_system(doing);
                return -1;
            }
            const WaitEnd waited = wait_for_descriptor(fd_, events, deadline);
            if (waited == WaitEnd::failed) {
                fail_system("cannot wait for the line");
                return -1;
            }
            if (waited != WaitEnd::ready) break;
        }
        return done;
    }

    bool hung_up() const {
        pollfd entry{fd_, POLLIN, 0};
        return poll(&entry, 1, 0) > 0 && (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    }

    // Leaves the line as it was found: its settings, and the exclusive flag cleared only if this port set it
    // (the virtual board keeps its own descriptor of the line open, so the flag would otherwise outlive us); our
    // lock files go once the line is closed.
    bool release() {
        if (have_original_) tcsetattr(fd_, TCSANOW, &original_);
        if (set_exclusive_) ioctl(fd_, TIOCNXCL);
        const bool closed = ::close(fd_) == 0;
        fd_ = -1;
        lock_files_.release();
        return closed;
    }

    int fd_;
    std::string path_;
    termios original_{};
    termios given_{};
    bool have_original_ = false;
    bool set_exclusive_ = false;
    UucpLock lock_files_;
    HeldLine held_;  // declared last, so that it is forgotten first, once the line has been given back
};

}  // namespace

std::unique_ptr<serial_line> open_device_port(const char* path, int baud, Cause* cause) {
    speed_t speed;
    if (!speed_of(baud, &speed)) {
        *cause = Cause::at(CauseKind::other, path, "no such speed: " + std::to_string(baud));
        return nullptr;
    }
    // O_NONBLOCK so that the open itself never waits for a carrier, and no read or write waits but in poll.
    const int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *cause = open_cause(path);
        return nullptr;
    }
    auto port = std::make_unique<DevicePort>(fd, path);
    if (!port->take() || !port->configure(speed)) {
        *cause = port->failure();
        return nullptr;  // the port releases itself
    }
    return port;
}

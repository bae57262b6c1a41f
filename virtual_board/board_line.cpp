// Opening and closing the board's end of the line.
#include "virtual_board/board_line.h"
#include "serial/terminal_users.h"
#include "virtual_board/board_link.h"
#include "virtual_board/host_watch.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

std::string system_error(const std::string& what) { return what + ": " + strerror(errno); }

// The settings of the test bench's side, with breaks kept as FF 00 00 marks and bytes received with
// a framing error as FF 00 x (PARMRK with INPCK), so that the garbage around a break can be told apart.
bool set_device_line(int fd) {
    termios settings;
    if (tcgetattr(fd, &settings) != 0) return false;
    cfmakeraw(&settings);
    settings.c_iflag &= ~(IGNBRK | BRKINT | IGNPAR);
    settings.c_iflag |= PARMRK | INPCK;
    settings.c_cflag &= ~(CSTOPB | PARENB);
    settings.c_cflag |= CS8 | CRTSCTS | CLOCAL | CREAD;
    cfsetispeed(&settings, B115200);
    cfsetospeed(&settings, B115200);
    return tcsetattr(fd, TCSANOW, &settings) == 0;
}

}  // namespace

bool open_pty_line(const std::string& link, BoardLine* line, std::string* error) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        *error = system_error("cannot open a pseudo-terminal");
        if (master >= 0) close(master);
        return false;
    }
    const char* slave_name = ptsname(master);
    const int slave = slave_name == nullptr ? -1 : open(slave_name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        *error = system_error("cannot open the pseudo-terminal's slave");
        close(master);
        return false;
    }
    // Raw from the start, so that nothing the board sends is echoed back before a program sets the line.
    termios settings;
    if (tcgetattr(slave, &settings) == 0) {
        cfmakeraw(&settings);
        settings.c_cflag |= CLOCAL;
        tcsetattr(slave, TCSANOW, &settings);
    }
    // The board never waits inside a read or a write: it polls.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    int packet = 1;
    if (ioctl(master, TIOCPKT, &packet) != 0) {
        *error = system_error("cannot put the pseudo-terminal in packet mode");
        close(slave);
        close(master);
        return false;
    }
    line->fd = master;
    line->held_slave = slave;
    line->marked_breaks = false;
    line->packet_mode = true;
    line->path = slave_name;
    // Watched before anyone but the board can know the slave's name.
    line->watch_fd = watch_opens_and_closes(line->path, error);
    if (line->watch_fd < 0) {
        close_line(line);
        return false;
    }
    if (!point_link(link, line->path, error)) {
        close_line(line);
        return false;
    }
    return true;
}

bool open_device_line(const std::string& device, BoardLine* line, std::string* error) {
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = system_error("cannot open " + device);
        return false;
    }
    const std::string in_use = isatty(fd) ? terminal_in_use(fd) : "";
    if (!in_use.empty()) {
        *error = device + ": " + in_use;
        close(fd);
        return false;
    }
    termios found;
    if (!isatty(fd) || tcgetattr(fd, &found) != 0 || !set_device_line(fd)) {
        *error = device + " is not a serial line that takes the settings";
        close(fd);
        return false;
    }
    line->fd = fd;
    line->held_slave = -1;
    line->marked_breaks = true;
    line->packet_mode = false;
    line->watch_fd = -1;
    line->path = device;
    line->restore = true;
    line->found = found;
    return true;
}

void close_line(BoardLine* line) {
    // The slave first: closing the master then hangs up whoever still has the line open.
    if (line->held_slave >= 0) close(line->held_slave);
    if (line->restore) tcsetattr(line->fd, TCSANOW, &line->found);
    if (line->fd >= 0) close(line->fd);
    if (line->watch_fd >= 0) close(line->watch_fd);
    line->watch_fd = -1;
    line->held_slave = -1;
    line->fd = -1;
    line->restore = false;
}

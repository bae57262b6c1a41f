// The board's end of the serial line: a pseudo-terminal behind a symbolic link, or a real serial device.
#ifndef VIRTUAL_BOARD_BOARD_LINE_H_
#define VIRTUAL_BOARD_BOARD_LINE_H_

#include <termios.h>

#include <string>

struct BoardLine {
    int fd = -1;             // where the board reads and writes
    int held_slave = -1;     // the board's own descriptor of the slave, so the line never hangs up
    bool marked_breaks = false;  // breaks arrive as PARMRK marks, as on a real line
    // A pseudo-terminal's master in packet mode: every read starts with a status byte, and the host's purge of
    // its input (TIOCPKT_FLUSHREAD) shows where the line shows no break.
    bool packet_mode = false;
    int watch_fd = -1;       // the hosts' opens and closes of the slave (inotify), for a pseudo-terminal
    std::string path;        // the slave's or the device's path
    bool restore = false;    // a device's settings as the board found them, given back when it closes
    termios found{};
};

// Opens a pseudo-terminal and points link at its slave, replacing an older link but never a file.
bool open_pty_line(const std::string& link, BoardLine* line, std::string* error);
// Opens a real serial device with the line settings of the test bench, breaks reported as marks. Someone's
// terminal (the board's own, another process's, a console) is refused, as the test bench refuses it.
bool open_device_line(const std::string& device, BoardLine* line, std::string* error);
// Closes the line; a device gets its settings back as they were found.
void close_line(BoardLine* line);

#endif  // VIRTUAL_BOARD_BOARD_LINE_H_

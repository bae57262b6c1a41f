// A virtual_board process for the tests, serving a pseudo-terminal behind a link until the object goes.
#ifndef TESTS_SUPPORT_BOARD_PROCESS_H_
#define TESTS_SUPPORT_BOARD_PROCESS_H_

#include <sys/types.h>

#include <string>
#include <vector>

class BoardProcess {
  public:
    // Starts the board with options (such as "--fault=mute") and link, and waits until it is ready.
    BoardProcess(const std::string& link, const std::vector<std::string>& options = {});
    // The same with another build of the board, such as one whose engine has a fault planted.
    struct Binary {
        std::string path;
    };
    BoardProcess(const Binary& binary, const std::string& link, const std::vector<std::string>& options = {});
    ~BoardProcess();
    BoardProcess(const BoardProcess&) = delete;
    BoardProcess& operator=(const BoardProcess&) = delete;

    // The board's process id, -1 once it is stopped.
    pid_t pid() const { return pid_; }
    // The line's path that the board printed when it was ready.
    const std::string& line_path() const { return line_path_; }
    // Its log so far.
    std::string log() const;
    // Waits up to 5 seconds until the log holds lines lines; returns the log.
    std::string wait_for_log(size_t lines) const;
    // The board's peak resident memory so far, in KiB, from /proc (-1 if it cannot be read).
    long peak_resident_kib() const;
    // How many bytes the board has read so far (from /proc: its line's data, with a status byte per read
    // of its pseudo-terminal), -1 if it cannot be read: how far the line's data have come.
    long bytes_read() const;
    // Ends the board with SIGTERM and returns its exit status (-1 if a signal ended it).
    int stop();

  private:
    pid_t pid_ = -1;
    std::string log_path_;
    std::string line_path_;
};

#endif  // TESTS_SUPPORT_BOARD_PROCESS_H_

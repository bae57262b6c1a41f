// Who holds the board's pseudo-terminal open: the hosts' opens and closes of its slave, as inotify reports them.
#ifndef VIRTUAL_BOARD_HOST_WATCH_H_
#define VIRTUAL_BOARD_HOST_WATCH_H_

#include <string>

// A pseudo-terminal carries no break, so a host that stops in the middle of an exchange (a signal, a crash) and
// a host that comes right after it would share one exchange, where a real line carries the next host's opening
// break. Every open and close of the slave's node shows on an inotify watch (ser2net opens it per connection
// too); the board's own descriptor, opened before the watch, does not.

// An inotify descriptor (non-blocking) watching path for opens and closes; -1, with the cause in *error, when
// it cannot be watched.
int watch_opens_and_closes(const std::string& path, std::string* error);

// The hosts that hold the line, counted from the watch's events.
class HostCount {
  public:
    // Takes the events that have come on watch_fd for the slave at path. True when the last host of the line
    // closed it among them, even if another host opened it again after (open A, close A, open B): A's close still
    // ends A's exchange.
    bool all_closed(int watch_fd, const std::string& path);
    // How many hosts hold the line now.
    int holders() const { return holders_; }

  private:
    int holders_ = 0;
};

#endif  // VIRTUAL_BOARD_HOST_WATCH_H_

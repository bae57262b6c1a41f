// Watching a device node for opens and closes, so that a test knows when a program has opened its line or let it go.
#ifndef TESTS_SUPPORT_OPEN_WATCH_H_
#define TESTS_SUPPORT_OPEN_WATCH_H_

#include <chrono>
#include <string>

class OpenWatch {
  public:
    // Watches path (a pseudo-terminal's slave, say) from now on; throws when inotify cannot.
    explicit OpenWatch(const std::string& path);
    ~OpenWatch();
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    // Waits until path has been opened count times since the watch began, at most for limit. False if not.
    bool wait_for_opens(int count, std::chrono::milliseconds limit);
    // Waits until every open since the watch began has been closed, at most for limit. False if not.
    bool wait_until_closed(std::chrono::milliseconds limit);

  private:
    // Takes the events that come within limit, until done() holds.
    template <class Condition>
    bool wait(Condition done, std::chrono::milliseconds limit);

    int fd_ = -1;
    int opens_ = 0;
    int closes_ = 0;
};

#endif  // TESTS_SUPPORT_OPEN_WATCH_H_

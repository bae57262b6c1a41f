// Holding another process's opens (or reads) of a file until the test lets each go: fanotify's permission events.
#ifndef TESTS_SUPPORT_OPEN_GATE_H_
#define TESTS_SUPPORT_OPEN_GATE_H_

#include <chrono>
#include <string>

// While the gate stands, each open of the file at path (with reads, each read of it too) by any process waits
// until the test lets it go, so that a test acts at a chosen open of a program's whatever the machine's speed.
// The mark is on the file itself: a file renamed over the name later is not held. Needs root (CAP_SYS_ADMIN).
class OpenGate {
  public:
    enum Held { opens, opens_and_reads };
    // Throws when fanotify cannot be had (not root).
    OpenGate(const std::string& path, Held held);
    ~OpenGate();  // lets whatever it holds go
    OpenGate(const OpenGate&) = delete;
    OpenGate& operator=(const OpenGate&) = delete;

    // Waits up to limit for the next open (or read), which stays held; true if one came. *was_open says which.
    bool wait(std::chrono::milliseconds limit, bool* was_open = nullptr);
    // Lets the held open or read go on.
    void let_go();
    // Lets the held one go and holds nothing more.
    void open_wide();

  private:
    int fd_ = -1;
    int held_ = -1;  // the descriptor of the held event's file, -1 when none is held
    std::string path_;
};

#endif  // TESTS_SUPPORT_OPEN_GATE_H_

// Pseudo-terminals for the serial tests: the test holds the master, the code under test opens the slave.
#ifndef TESTS_SUPPORT_PTY_H_
#define TESTS_SUPPORT_PTY_H_

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// A fresh pseudo-terminal pair whose master is closed when the object goes. Its slave keeps the settings
// a new terminal has until the code under test sets them.
class PtyPair {
  public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    int master() const { return master_; }
    const std::string& slave_path() const { return slave_path_; }

    void write_master(const std::vector<uint8_t>& bytes) const;
    // Closes the master at once, as a board that is switched off: the slave's device goes away.
    void hang_up();
    // Reads from the master until count bytes came or the line was quiet for quiet.
    std::vector<uint8_t> read_master(size_t count, std::chrono::milliseconds quiet) const;

  private:
    int master_;
    std::string slave_path_;
};

// A process whose controlling terminal is a pseudo-terminal's slave, as a shell's is, until the object goes.
// Throws when no such process could be started.
class SessionOn {
  public:
    explicit SessionOn(const std::string& slave);
    ~SessionOn();
    SessionOn(const SessionOn&) = delete;
    SessionOn& operator=(const SessionOn&) = delete;
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
};

// A terminal device opened raw by the test, as a program on the other side of a board's line would.
class TerminalLine {
  public:
    explicit TerminalLine(const std::string& path);
    ~TerminalLine();
    TerminalLine(const TerminalLine&) = delete;
    TerminalLine& operator=(const TerminalLine&) = delete;

    // Writes all of bytes, waiting as long as the other side takes to read them.
    void write(const std::vector<uint8_t>& bytes) const;
    // Waits until everything written has been read on the other side.
    void drain() const;

  private:
    int fd_;
};

// The terminal settings and the exclusive flag of a line, as another program sees them through fd.
struct LineState {
    termios settings;
    int exclusive;
    bool operator==(const LineState& other) const;
};
LineState line_state(int fd);

// Descriptors this process has open, so that a test can see that none was left behind.
int open_descriptor_count();

// Sets an environment variable for the lifetime of the object, then restores it.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    bool had_value_;
    std::string old_value_;
};

#endif  // TESTS_SUPPORT_PTY_H_

// What this process has changed on the serial devices it holds, given back if it ends abnormally (POSIX systems).
#ifndef SERIAL_HELD_LINE_H_
#define SERIAL_HELD_LINE_H_

#include <termios.h>

#include <string>

// A normal close gives a line back itself and forgets it here. What is noted is given back (pending output dropped,
// a break lifted, the settings restored, the exclusive flag cleared, the lock files removed) when the process ends
// otherwise: an exception that nothing caught (std::terminate), abort(), exit() with the line open, or a fault of
// the program (SIGSEGV, SIGBUS, SIGFPE, SIGILL), which then ends it as before. A signal of the run's interruptions
// closes the line normally. SIGKILL cannot be caught.
class HeldLine {
  public:
    explicit HeldLine(int fd);
    ~HeldLine();
    HeldLine(const HeldLine&) = delete;
    HeldLine& operator=(const HeldLine&) = delete;

    void settings_changed(const termios& original);
    void exclusive_set();
    void lock_file_made(const std::string& path);

  private:
    int slot_;  // -1 where every slot is taken
};

#endif  // SERIAL_HELD_LINE_H_

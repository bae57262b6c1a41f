// UUCP lock files of serial devices (POSIX systems), the lock that ser2net, minicom and others keep on a line.
#ifndef SERIAL_UUCP_LOCK_H_
#define SERIAL_UUCP_LOCK_H_

#include <string>
#include <vector>

// The lock files of one device, looked for in the lock directory: SIM_CRC32_LOCK_DIR when set (the tests' own, as
// /run/lock is shared by every program of the machine), else /run/lock and /var/lock. A device's files are named
// as ser2net names them: LCK.. and its path without /dev/, each / as _ (LCK..ttyUSB0, LCK..pts_3), for the device
// the path leads to (its real path); the name as given, where it is a whole path, and LCK.MMM.mmm by the device's
// number are honoured as well. Each holds its owner's PID in ten characters and a newline (HDB), or as the four
// bytes of an int; one whose PID is not running, or that names none, is stale: removed, and said so.
class UucpLock {
  public:
    UucpLock() = default;
    UucpLock(const UucpLock&) = delete;
    UucpLock& operator=(const UucpLock&) = delete;
    ~UucpLock() { release(); }

    // Why the device at path, open as fd, is held by another program ("held by another program (lock file
    // /run/lock/LCK..ttyUSB0, PID 1234)"), or empty when it is free, with this process's lock files made where
    // the lock directory may be written (and none where it may not).
    std::string take(const std::string& path, int fd);
    // Removes the lock files it made.
    void release();

    // The lock files made, for removing them on an abnormal end.
    const std::vector<std::string>& files() const { return made_; }
    // What the last take found and did on its way ("removed the stale lock file ... (PID 123 is not running)").
    const std::vector<std::string>& notes() const { return notes_; }

  private:
    // Removes the lock file at file when it is stale; why the line is refused when it is held; empty when free.
    std::string clear_or_refuse(const std::string& file);

    std::vector<std::string> made_;
    std::vector<std::string> notes_;
};

#endif  // SERIAL_UUCP_LOCK_H_

// UUCP lock files on a real pseudo-terminal, in a lock directory of the test's own: a live owner's lock refuses
// the line, a stale one does not, the port's own lock lasts as long as the port, also when the process ends badly.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>

#include "serial/com_port.h"
#include "support/named_case.h"
#include "support/pty.h"
#include "support/scratch.h"
#include "support/signal_to.h"

namespace {

// A lock file's text as HDB UUCP writes it: the PID in ten characters, right-aligned, and a newline.
std::string hdb_text(pid_t pid) {
    char text[16];
    snprintf(text, sizeof text, "%10ld\n", static_cast<long>(pid));
    return text;
}

void write_text(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A process that lives until the object goes.
class LiveProcess {
  public:
    LiveProcess() : pid_(fork()) {
        if (pid_ == 0) {
            pause();
            _exit(0);
        }
    }
    ~LiveProcess() {
        signal_to(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_;
};

// The PID of a process that has ended and been reaped.
pid_t gone_pid() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// COM1 is the pseudo-terminal's slave; lock files go in a directory of the test's own.
class UucpLockTest : public ::testing::Test {
  protected:
    std::string lock_file(const std::string& name) const { return locks.file(name); }
    // LCK..pts_3 for /dev/pts/3, as ser2net names it.
    std::string pts_name() const { return "LCK..pts_" + pty.slave_path().substr(std::string("/dev/pts/").size()); }
    std::string number_name() const {
        struct stat device {};
        stat(pty.slave_path().c_str(), &device);
        char name[32];
        snprintf(name, sizeof name, "LCK.%03u.%03u", major(device.st_rdev), minor(device.st_rdev));
        return name;
    }

    PtyPair pty;
    ScopedEnv port{"SIM_CRC32_PORT", pty.slave_path()};
    ScratchDir locks;
    ScopedEnv lock_dir{"SIM_CRC32_LOCK_DIR", locks.path()};
};

TEST_F(UucpLockTest, OpenTakesTheLockAndCloseRemovesIt) {
    Cause open_cause;
    const com_handle port = com_open("COM1", 115200, &open_cause);
    ASSERT_NE(port, nullptr) << open_cause.text;
    EXPECT_EQ(names_in(locks.path()), std::vector<std::string>{pts_name()});
    EXPECT_EQ(text_of_file(lock_file(pts_name())), hdb_text(getpid()));
    struct stat mode {};
    ASSERT_EQ(stat(lock_file(pts_name()).c_str(), &mode), 0);
    EXPECT_EQ(mode.st_mode & 0777, 0644u) << "other programs must be able to read it";
    EXPECT_TRUE(com_close(port));
    EXPECT_EQ(names_in(locks.path()), std::vector<std::string>{});
}

// Through a link the lock goes under the device's name alone, the one every name of the device leads to; the
// link's name, which a ser2net given the link locks, is honoured as well: both names lock the line.
TEST_F(UucpLockTest, ThroughALinkBothNamesAreLocked) {
    ScratchDir dir;
    const std::string link = dir.file("board");
    ASSERT_EQ(symlink(pty.slave_path().c_str(), link.c_str()), 0);
    ScopedEnv through_link("SIM_CRC32_PORT", link);
    std::string link_name = "LCK.." + link;
    std::replace(link_name.begin() + 5, link_name.end(), '/', '_');
    Cause open_cause;
    const com_handle port = com_open("COM1", 115200, &open_cause);
    ASSERT_NE(port, nullptr) << open_cause.text;
    EXPECT_EQ(names_in(locks.path()), std::vector<std::string>{pts_name()});
    com_close(port);
    EXPECT_EQ(names_in(locks.path()), std::vector<std::string>{});
    LiveProcess owner;
    write_text(lock_file(link_name), hdb_text(owner.pid()));
    EXPECT_EQ(com_open("COM1", 115200, &open_cause), nullptr);
    EXPECT_EQ(open_cause.text, link + ": held by another program (lock file " + lock_file(link_name) + ", PID " +
                                   std::to_string(owner.pid()) + ")");
}

// A relative name is no name of the device's: two checkouts whose boards are both at build/board/COM1 use two
// lines, and a lock by the relative name (as an older run made it) refuses neither.
TEST_F(UucpLockTest, ARelativeNameIsLockedByTheDeviceItLeadsTo) {
    ScratchDir dir;
    ASSERT_EQ(mkdir(dir.file("build").c_str(), 0755), 0);
    ASSERT_EQ(symlink(pty.slave_path().c_str(), dir.file("build/COM1").c_str()), 0);
    const std::string back = std::filesystem::current_path().string();
    std::filesystem::current_path(dir.path());
    ScopedEnv relative("SIM_CRC32_PORT", "build/COM1");
    LiveProcess other_checkout;
    write_text(lock_file("LCK..build_COM1"), hdb_text(other_checkout.pid()));
    Cause open_cause;
    const com_handle port = com_open("COM1", 115200, &open_cause);
    std::filesystem::current_path(back);
    ASSERT_NE(port, nullptr) << open_cause.text;
    std::vector<std::string> expected{"LCK..build_COM1", pts_name()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(locks.path()), expected);
    com_close(port);
}

// A link whose path is too long to name a lock file by (LCK.. and 253 characters: more than the 255 of a file
// name), though not too long for a device path, is still used, locked by its device's name.
TEST_F(UucpLockTest, ThroughALinkTooLongToNameALockFileTheDevicesLockIsTaken) {
    ScratchDir dir;
    std::string path = dir.path();
    while (path.size() + 61 + 6 < 253) {
        path += "/" + std::string(60, 'd');
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    }
    path += "/" + std::string(253 - 6 - path.size() - 1, 'e');
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    const std::string link = path + "/board";
    ASSERT_EQ(link.size(), 253u);
    ASSERT_EQ(symlink(pty.slave_path().c_str(), link.c_str()), 0);
    ScopedEnv through_link("SIM_CRC32_PORT", link);
    Cause open_cause;
    const com_handle port = com_open("COM1", 115200, &open_cause);
    ASSERT_NE(port, nullptr) << open_cause.text;
    EXPECT_EQ(names_in(locks.path()), std::vector<std::string>{pts_name()});
    com_close(port);
}

struct LiveLockCase : NamedCase {
    enum class Name { of_the_device, by_device_number } file;
    bool binary;  // the PID as the four bytes of an int, as some older programs write it
};

class LiveLock : public UucpLockTest, public ::testing::WithParamInterface<LiveLockCase> {};

TEST_P(LiveLock, RefusesTheLineNamingTheFileAndItsOwnerAndLeavesThemAlone) {
    const LiveLockCase& c = GetParam();
    LiveProcess owner;
    const std::string name = c.file == LiveLockCase::Name::of_the_device ? pts_name() : number_name();
    const int32_t binary_pid = owner.pid();
    const std::string text =
        c.binary ? std::string(reinterpret_cast<const char*>(&binary_pid), 4) : hdb_text(owner.pid());
    write_text(lock_file(name), text);
    const int descriptors = open_descriptor_count();
    Cause open_cause;
    EXPECT_EQ(com_open("COM1", 115200, &open_cause), nullptr);
    EXPECT_EQ(open_cause.text, pty.slave_path() + ": held by another program (lock file " + lock_file(name) + ", PID " +
                              std::to_string(owner.pid()) + ")");
    EXPECT_EQ(open_descriptor_count(), descriptors);
    EXPECT_EQ(names_in(locks.path()), std::vector<std::string>{name});
    EXPECT_EQ(text_of_file(lock_file(name)), text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LiveLock,
    ::testing::Values(LiveLockCase{{"hdb"}, LiveLockCase::Name::of_the_device, false},
                      LiveLockCase{{"binary"}, LiveLockCase::Name::of_the_device, true},
                      LiveLockCase{{"by_device_number"}, LiveLockCase::Name::by_device_number, false}),
    case_name<LiveLockCase>);

// A lock whose owner has gone is stale: it is replaced by the port's own, which goes with the port.
TEST_F(UucpLockTest, StaleLockIsNoObstacle) {
    write_text(lock_file(pts_name()), hdb_text(gone_pid()));
    write_text(lock_file(number_name()), hdb_text(gone_pid()));
    Cause open_cause;
    const com_handle port = com_open("COM1", 115200, &open_cause);
    ASSERT_NE(port, nullptr) << open_cause.text;
    EXPECT_EQ(names_in(locks.path()), std::vector<std::string>{pts_name()});
    EXPECT_EQ(text_of_file(lock_file(pts_name())), hdb_text(getpid()));
    com_close(port);
    EXPECT_EQ(names_in(locks.path()), std::vector<std::string>{});
}

// A lock of four bytes that read as ASCII ("  1\n", "101\n") is read as written, not as a binary PID: PID 1 is
// running, so the line is held.
TEST_F(UucpLockTest, FourBytesOfAsciiAreReadAsWritten) {
    write_text(lock_file(pts_name()), "  1\n");
    Cause open_cause;
    EXPECT_EQ(com_open("COM1", 115200, &open_cause), nullptr);
    EXPECT_EQ(open_cause.text,
              pty.slave_path() + ": held by another program (lock file " + lock_file(pts_name()) + ", PID 1)");
    EXPECT_EQ(text_of_file(lock_file(pts_name())), "  1\n");
}

// A lock that names no live process is stale, whatever it holds: removed, said so with its path, and replaced by
// the port's own.
struct StaleCase : NamedCase {
    enum class Content { gone_owner, empty, garbage, binary_minus_one, pid_zero } content;
    const char* why;  // what the note says of it
};

class StaleLock : public UucpLockTest, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleLock, IsRemovedAndSaidSoAndTheLineIsTaken) {
    const StaleCase& c = GetParam();
    const std::string file = lock_file(pts_name());
    const pid_t gone = gone_pid();
    std::string why = c.why;
    switch (c.content) {
        case StaleCase::Content::gone_owner:
            write_text(file, hdb_text(gone));
            why = "PID " + std::to_string(gone) + " is not running";
            break;
        case StaleCase::Content::empty: {
            write_text(file, "");
            const timespec an_hour_ago[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), an_hour_ago, 0), 0);
            break;
        }
        case StaleCase::Content::garbage: write_text(file, "not a pid\n"); break;
        case StaleCase::Content::binary_minus_one: write_text(file, std::string(4, '\xff')); break;
        case StaleCase::Content::pid_zero: write_text(file, hdb_text(0)); break;
    }
    ::testing::internal::CaptureStderr();
    Cause open_cause;
    const com_handle port = com_open("COM1", 115200, &open_cause);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(port, nullptr) << open_cause.text;
    EXPECT_EQ(said, "sim_crc32: removed the stale lock file " + file + " (" + why + ")\n");
    EXPECT_EQ(text_of_file(file), hdb_text(getpid()));
    com_close(port);
    EXPECT_EQ(names_in(locks.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StaleLock,
    ::testing::Values(StaleCase{{"gone_owner"}, StaleCase::Content::gone_owner, ""},
                      StaleCase{{"empty"}, StaleCase::Content::empty, "it is empty"},
                      StaleCase{{"garbage"}, StaleCase::Content::garbage, "it names no PID"},
                      StaleCase{{"binary_minus_one"}, StaleCase::Content::binary_minus_one, "it names no PID"},
                      StaleCase{{"pid_zero"}, StaleCase::Content::pid_zero, "it names PID 0"}),
    case_name<StaleCase>);

// A FIFO or a directory at the lock's name is no lock: the line is used, without a lock of its own, and the
// thing is left where it is.
struct NotALockCase : NamedCase {
    bool fifo;  // else a directory
};

class NotALock : public UucpLockTest, public ::testing::WithParamInterface<NotALockCase> {};

TEST_P(NotALock, DoesNotRefuseTheLine) {
    const std::string file = lock_file(pts_name());
    ASSERT_EQ(GetParam().fifo ? mkfifo(file.c_str(), 0644) : mkdir(file.c_str(), 0755), 0);
    ::testing::internal::CaptureStderr();
    Cause open_cause;
    const com_handle port = com_open("COM1", 115200, &open_cause);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(port, nullptr) << open_cause.text;
    EXPECT_EQ(said, "sim_crc32: the lock file " + file + " is " + (GetParam().fifo ? "a FIFO" : "a directory") +
                        ", not a lock: it is left as it is\n");
    EXPECT_TRUE(com_close(port));
    struct stat left {};
    ASSERT_EQ(lstat(file.c_str(), &left), 0);
    EXPECT_TRUE(GetParam().fifo ? S_ISFIFO(left.st_mode) : S_ISDIR(left.st_mode));
}

INSTANTIATE_TEST_SUITE_P(Cases, NotALock,
                         ::testing::Values(NotALockCase{{"fifo"}, true}, NotALockCase{{"directory"}, false}),
                         case_name<NotALockCase>);

// A run as another user sees a root process's lock through kill()'s EPERM: that owner is alive, and the line is
// held (ser2net running as root, a user's run beside it).
TEST_F(UucpLockTest, ALiveOwnerOfAnotherUserHoldsTheLine) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as another user beside a root process";
    LiveProcess root_owner;
    write_text(lock_file(pts_name()), hdb_text(root_owner.pid()));
    ASSERT_EQ(chmod(locks.path().c_str(), 0777), 0);
    ASSERT_EQ(chmod(pty.slave_path().c_str(), 0666), 0);
    fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
        Cause open_cause;
        const com_handle port = com_open("COM1", 115200, &open_cause);
        if (port != nullptr) _exit(101);  // taken: the owner was judged gone
        const std::string expected = pty.slave_path() + ": held by another program (lock file " +
                                     lock_file(pts_name()) + ", PID " + std::to_string(root_owner.pid()) + ")";
        _exit(open_cause.text == expected ? 0 : 102);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "100: no such user, 101: the line was taken, 102: another cause";
    EXPECT_EQ(text_of_file(lock_file(pts_name())), hdb_text(root_owner.pid()));
}

// Where no lock can be made (here no such directory) the line is still used, its locks looked for.
TEST_F(UucpLockTest, WithoutALockDirectoryTheLineIsStillUsed) {
    ScopedEnv nowhere("SIM_CRC32_LOCK_DIR", locks.file("missing"));
    Cause open_cause;
    const com_handle port = com_open("COM1", 115200, &open_cause);
    ASSERT_NE(port, nullptr) << open_cause.text;
    EXPECT_TRUE(com_close(port));
}

// How a process that holds the line ends without closing it.
struct AbnormalEnd : NamedCase {
    enum class How { uncaught_exception, abort_call, exit_call, segmentation_fault, bus_error } how;
    int signal;  // that ended it, 0 for an exit
};

class EndedAbnormally : public UucpLockTest, public ::testing::WithParamInterface<AbnormalEnd> {};

TEST_P(EndedAbnormally, GivesTheLineBackAndRemovesItsLock) {
    const AbnormalEnd& c = GetParam();
    const int watcher = open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(watcher, 0);
    const LineState before = line_state(watcher);
    fflush(stdout);  // else the child's exit would print the test's output again
    const pid_t child = fork();
    if (child == 0) {
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        Cause open_cause;
        const com_handle port = com_open("COM1", 115200, &open_cause);
        if (port == nullptr) _exit(100);
        const LineState held = line_state(watcher);
        if (held == before || held.exclusive != 1) _exit(101);
        if (access(lock_file(pts_name()).c_str(), F_OK) != 0) _exit(102);
        switch (c.how) {
            case AbnormalEnd::How::uncaught_exception:
                // On a thread of its own, as no test framework catches it there: std::terminate.
                std::thread([] { throw std::runtime_error("nobody catches this"); }).join();
                break;
            case AbnormalEnd::How::abort_call: abort();
            case AbnormalEnd::How::exit_call: exit(3);
            case AbnormalEnd::How::segmentation_fault: raise(SIGSEGV); break;
            case AbnormalEnd::How::bus_error: raise(SIGBUS); break;
        }
        _exit(104);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (c.signal == 0) {
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 3);
    } else {
        ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), c.signal) << "it ends as it would have";
    }
    EXPECT_TRUE(line_state(watcher) == before) << "settings or exclusive flag left changed";
    EXPECT_EQ(names_in(locks.path()), std::vector<std::string>{});
    close(watcher);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndedAbnormally,
    ::testing::Values(AbnormalEnd{{"uncaught_exception"}, AbnormalEnd::How::uncaught_exception, SIGABRT},
                      AbnormalEnd{{"abort_call"}, AbnormalEnd::How::abort_call, SIGABRT},
                      AbnormalEnd{{"exit_call"}, AbnormalEnd::How::exit_call, 0},
                      AbnormalEnd{{"segmentation_fault"}, AbnormalEnd::How::segmentation_fault, SIGSEGV},
                      AbnormalEnd{{"bus_error"}, AbnormalEnd::How::bus_error, SIGBUS}),
    case_name<AbnormalEnd>);

}  // namespace

// Finding the users of a terminal: the controlling terminals of the processes in /proc, and the consoles.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "serial/terminal_users.h"

namespace {

// Linux's tty_nr of /proc/PID/stat as a device number.
dev_t device_of_tty_nr(unsigned long tty_nr) {
    return makedev((tty_nr >> 8) & 0xFFF, (tty_nr & 0xFF) | ((tty_nr >> 12) & 0xFFF00));
}

// Calls visit(PID, "/proc/PID") for each process but this one, until visit returns false.
template <typename Visit>
void each_other_process(Visit visit) {
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return;
    const long self = static_cast<long>(getpid());
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || pid == self) continue;
        if (!visit(pid, std::string("/proc/") + entry->d_name)) break;
    }
    closedir(proc);
}

// The process whose controlling terminal is device, other than this one, as "PID (NAME)"; empty if none.
std::string process_with_terminal(dev_t device) {
    std::string found;
    each_other_process([&](long pid, const std::string& dir) {
        std::ifstream stat_file(dir + "/stat");
        std::string stat_line;
        if (!std::getline(stat_file, stat_line)) return true;
        // The name stands in parentheses and may hold spaces; the fields after it are numbers.
        const size_t name_end = stat_line.rfind(')');
        const size_t name_start = stat_line.find('(');
        if (name_end == std::string::npos || name_start == std::string::npos) return true;
        std::istringstream fields(stat_line.substr(name_end + 1));
        std::string state;
        long ppid = 0, pgrp = 0, session = 0;
        unsigned long tty_nr = 0;
        if (!(fields >> state >> ppid >> pgrp >> session >> tty_nr) || tty_nr == 0) return true;
        if (device_of_tty_nr(tty_nr) != device) return true;
        found = std::to_string(pid) + " (" + stat_line.substr(name_start + 1, name_end - name_start - 1) + ")";
        return false;
    });
    return found;
}

// Whether device is listed in /proc/consoles, whose last field is MAJOR:MINOR.
bool is_console(dev_t device) {
    std::ifstream consoles("/proc/consoles");
    std::string line;
    while (std::getline(consoles, line)) {
        unsigned major_number = 0, minor_number = 0;
        const size_t colon = line.rfind(':');
        const size_t start = line.find_last_of(" \t", colon);
        if (colon == std::string::npos || start == std::string::npos) continue;
        if (sscanf(line.c_str() + start + 1, "%u:%u", &major_number, &minor_number) != 2) continue;
        if (makedev(major_number, minor_number) == device) return true;
    }
    return false;
}

}  // namespace

std::string terminal_in_use(int fd) {
    // tcgetsid answers only for the caller's own controlling terminal (also when reached as /dev/tty).
    if (tcgetsid(fd) >= 0) return "it is this program's own terminal";
    struct stat device;
    if (fstat(fd, &device) != 0 || !S_ISCHR(device.st_mode)) return "";
    // /dev/tty and /dev/console stand for other terminals, whichever they are.
    if (device.st_rdev == makedev(5, 0)) return "it is the controlling terminal";
    if (device.st_rdev == makedev(5, 1) || is_console(device.st_rdev)) return "it is the system console";
    // Linux's virtual consoles: tty0 is whichever is in front, tty1 to tty63 the others; a screen and a keyboard
    // whether or not anyone is logged in on them just now.
    if (major(device.st_rdev) == 4 && minor(device.st_rdev) < 64) return "it is a virtual console";
    const std::string process = process_with_terminal(device.st_rdev);
    if (!process.empty()) return "it is the terminal of process " + process;
    return "";
}

namespace {

// Whether the open file fd_name of the process at proc_dir is the master of the pseudo-terminal numbered index
// (its fdinfo names the index), which makes that process the line's far end, as a virtual board is.
bool is_master_of(const std::string& proc_dir, const char* fd_name, unsigned index) {
    std::ifstream info(proc_dir + "/fdinfo/" + fd_name);
    for (std::string line; std::getline(info, line);) {
        if (line.rfind("tty-index:", 0) == 0) return std::strtoul(line.c_str() + 10, nullptr, 10) == index;
    }
    return false;
}

}  // namespace

std::string other_openers(int fd) {
    struct stat own {};
    if (fstat(fd, &own) != 0 || !S_ISCHR(own.st_mode)) return "";
    // A pseudo-terminal's slave (majors 136 to 143): the process that holds its master is the far end.
    const unsigned major_number = major(own.st_rdev);
    const bool pty_slave = major_number >= 136 && major_number <= 143;
    const unsigned pty_index = (major_number - 136) * 256 + minor(own.st_rdev);
    std::string found;
    each_other_process([&](long pid, const std::string& dir) {
        DIR* open_files = opendir((dir + "/fd").c_str());
        if (open_files == nullptr) return true;  // gone, or another user's
        bool has_it = false;
        bool far_end = false;
        while (const dirent* file = readdir(open_files)) {
            struct stat target {};
            if (file->d_name[0] == '.' || stat((dir + "/fd/" + file->d_name).c_str(), &target) != 0) continue;
            if (!S_ISCHR(target.st_mode)) continue;
            if (target.st_rdev == own.st_rdev) has_it = true;
            if (pty_slave && major(target.st_rdev) == 5 && minor(target.st_rdev) == 2 &&
                is_master_of(dir, file->d_name, pty_index)) {
                far_end = true;
            }
        }
        closedir(open_files);
        if (!has_it || far_end) return true;
        std::ifstream comm(dir + "/comm");
        std::string name;
        std::getline(comm, name);
        found += (found.empty() ? "" : ", ") + std::to_string(pid) + " " + name;
        return true;
    });
    return found;
}

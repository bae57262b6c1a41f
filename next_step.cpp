// Next steps for the causes of failures: a missing data file, a port that is not the board's, a ser2net without RFC 2217.
#include "next_step.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "data_file.h"

namespace {

const char* const no_board_here =
    "no board on this port: set SIM_CRC32_PORT to the board's serial port (rfc2217://HOST:PORT for one behind "
    "ser2net), or unset it and run 'bash scripts/run.sh', which starts a virtual board";

// Causes that a port other than the board's gives, by the words that end them.
const char* const not_the_board[] = {
    "cannot open: No such file or directory", "it is the system console", "it is a virtual console",
    "it is this program's own terminal", "it is the controlling terminal", "not a terminal",
};

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

std::string data_file_step() {
    std::error_code ignored;
    const std::filesystem::path where = std::filesystem::absolute(data_file_path(), ignored);
    return "the data file is " + where.string() +
           "; run sim_crc32 where that file is, or make one of 10 MiB of random bytes: "
           "head -c 10485760 /dev/urandom > rand10mb.bin";
}

}  // namespace

std::string next_step(const std::string& cause) {
    if (cause == std::string(data_file_path()) + ": No such file or directory") return data_file_step();
    for (const char* words : not_the_board) {
        if (contains(cause, words)) return no_board_here;
    }
    if (contains(cause, "it is the terminal of process")) return no_board_here;
    if (contains(cause, "cannot open: Permission denied")) {
        return "this user may not open the port: add it to the device's group (usually dialout: "
               "sudo usermod -aG dialout $USER, then log in again), or run as root";
    }
    if (contains(cause, "no agreement on COM-PORT-OPTION")) {
        return "the ser2net port does not speak RFC 2217: its connection needs 'accepter: telnet(rfc2217),tcp,PORT' "
               "(a plain 'tcp' accepter passes no line settings and no breaks)";
    }
    return "";
}

void print_next_step(const std::string& cause) {
    const std::string step = next_step(cause);
    if (!step.empty()) fprintf(stderr, "sim_crc32: hint: %s\n", step.c_str());
}

// The hints' remedies on POSIX systems: a shell's commands, SIM_CRC32_PORT and the /dev/ttyUSB names.
#include "platform/remedies.h"

// Builds hint text only: nothing here runs a command or reads SIM_CRC32_PORT, and just the data
// file's hint varies, with where placed in it.
std::string remedy_data_file(const std::string& where) {
    return "the data file is " + where +
           "; run sim_crc32 where that file is, or make one of 10 MiB of random bytes: "
           "head -c 10485760 /dev/urandom > rand10mb.bin";
}

// A string literal, so the pointer stays valid for the whole run and nobody frees it.
const char* remedy_no_board() {
    return "no board on this port: set SIM_CRC32_PORT to the board's serial port (rfc2217://HOST:PORT for one behind "
           "ser2net), or unset it and run 'bash scripts/run.sh', which starts a virtual board";
}

const char* remedy_board_channel() {
    return "SIM_CRC32_PORT names the FTDI chip's second channel (usually /dev/ttyUSB1: the first one programs the "
           "FPGA)";
}

// The hints' remedies on Windows: PowerShell for the data file, Device Manager for the port's number.
#include "platform/remedies.h"

// Words the hints for COM1; where goes in twice, as the place searched and as the path the command
// writes, so the file lands where the program looks.
std::string remedy_data_file(const std::string& where) {
    return "the data file is " + where +
           ", wherever sim_crc32 runs; put it there, or make one of 10 MiB of random bytes: "
           "powershell -Command \"$b = New-Object byte[] 10485760; (New-Object Random).NextBytes($b); "
           "[IO.File]::WriteAllBytes('" + where + "', $b)\"";
}

// The port's name is fixed in this text and in remedy_board_channel's, so a change of port must
// reach both.
const char* remedy_no_board() {
    return "no board on COM1: plug the board in, and in Device Manager (Ports (COM & LPT)) give its serial channel "
           "the number COM1 (the port's Properties, Port Settings, Advanced, COM Port Number)";
}

const char* remedy_board_channel() {
    return "COM1 is the FTDI chip's second channel (of its two USB Serial Ports in Device Manager, the one with the "
           "higher number: the first one programs the FPGA)";
}

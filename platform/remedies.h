// The parts of a hint that name this system's own ways: making a data file, choosing the board's port.
#ifndef PLATFORM_REMEDIES_H_
#define PLATFORM_REMEDIES_H_

#include <string>

// What to do without a data file, which the program looks for at where: where to put one, or the command that
// makes one of 10 MiB of random bytes, as this system's user types it.
std::string remedy_data_file(const std::string& where);

// What to do when no board is on the port the program opens.
const char* remedy_no_board();

// How to make sure that the port is the board adapter's serial channel (an FTDI chip has two: the first
// programs the FPGA), after "check that ".
const char* remedy_board_channel();

#endif  // PLATFORM_REMEDIES_H_

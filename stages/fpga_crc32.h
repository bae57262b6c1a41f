// FPGA CRC exchange: the board computes the CRC of a file's first bytes, sent over the serial line.
#ifndef STAGES_FPGA_CRC32_H_
#define STAGES_FPGA_CRC32_H_

#include <cstdint>
#include <string>
#include <vector>

#include "crc/crc_outcome.h"

// The board's port and speed.
extern const char* const fpga_port_name;
constexpr int fpga_baud = 115200;

// Sends poly, init and the first count bytes of the file at path (bytes past its end go as FF) to the
// board on fpga_port_name and stores the CRC it answers after the closing break in *result (what it sent
// before that break was lifted is thrown away, and is no result), saying so in its outcome. The data are read
// before the port opens. On a failure it leaves *result alone and gives one line ("Can't open data file" when
// the file cannot be opened or read, "Can't open COM port", "Can't write COM port" or "Can't read FPGA result")
// with its cause; when the run is interrupted it stops at once. It prints nothing but its progress, on standard
// error where that is a terminal.
CrcOutcome fpga_crc_calc(const char* path, int count, uint32_t init, uint32_t poly, uint32_t* result);
// The same, its progress line naming the computation as what says ("FPGA CRC-16/XMODEM, set 3 of 12").
CrcOutcome fpga_crc_calc(const char* path, int count, uint32_t init, uint32_t poly, uint32_t* result,
                         const std::string& what);

// The same exchange over bytes read before, from any start value, for a search that runs many: without a progress
// line, and without "Can't open data file".
CrcOutcome fpga_crc_exchange(const std::vector<uint8_t>& data, uint32_t init, uint32_t poly, uint32_t* result);

// How many exchanges this process has begun whose header went out whole: a board that served no other since it
// started counts its exchanges the same way, from 1 (its trace's `exchange`).
int fpga_headers_sent();

#endif  // STAGES_FPGA_CRC32_H_

// How every report shows a CRC and a count, written once.
#ifndef REPORT_DISPLAY_H_
#define REPORT_DISPLAY_H_

#include <cstdint>
#include <string>

#include "crc/computations.h"

// A value as every report prints it: the CRC-32 as 8 hex digits, the CRC-16 as the 4 of the register's upper
// half, where it lives.
std::string crc_shown(Crc crc, uint32_t value);

// The whole 32-bit register as 8 hex digits, which names a CRC-16 that differs only in its hidden lower half.
std::string register_shown(uint32_t value);

// 51200 as "51,200".
std::string grouped(long long value);

#endif  // REPORT_DISPLAY_H_

// The CRC parameter sets and the byte limit that every stage of the run uses.
#ifndef CRC_CRC_PARAMETERS_H_
#define CRC_CRC_PARAMETERS_H_

#include <cstdint>

// At most this many bytes of the data file go into one computation.
constexpr int crc_byte_limit = 51200;

// Start value and polynomial, both aligned to bit 31: the CRC-16 lives in the upper half of the register.
constexpr uint32_t crc32_init = 0xFFFFFFFFu;
constexpr uint32_t crc32_poly = 0x04C11DB7u;
constexpr uint32_t crc16_init = 0xFFFF0000u;
constexpr uint32_t crc16_poly = 0x10210000u;

#endif  // CRC_CRC_PARAMETERS_H_

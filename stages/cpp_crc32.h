// Software reference CRC: the engine's arithmetic, one bit at a time.
#ifndef STAGES_CPP_CRC32_H_
#define STAGES_CPP_CRC32_H_

#include <cstdint>
#include <vector>

#include "crc/crc_outcome.h"

// One byte into the running CRC h: the reference's arithmetic, which cpp_crc_calc applies to every byte.
inline uint32_t cpp_crc_byte(uint32_t h, int c, uint32_t poly) {
    h ^= static_cast<uint32_t>(c) << 24;
    for (int bit = 0; bit < 8; ++bit) h = (h & 0x80000000u) ? (h << 1) ^ poly : h << 1;
    return h;
}

// The reference's CRC of bytes from init.
inline uint32_t cpp_crc_of(const std::vector<uint8_t>& bytes, uint32_t init, uint32_t poly) {
    uint32_t h = init;
    for (const uint8_t byte : bytes) h = cpp_crc_byte(h, byte, poly);
    return h;
}

// The reference's register after each prefix of bytes from init: n bytes in, the entry n (entry 0 is init).
inline std::vector<uint32_t> cpp_crc_registers(const std::vector<uint8_t>& bytes, uint32_t init, uint32_t poly) {
    std::vector<uint32_t> registers(bytes.size() + 1, init);
    for (size_t n = 0; n < bytes.size(); ++n) registers[n + 1] = cpp_crc_byte(registers[n], bytes[n], poly);
    return registers;
}

// CRC of the first count bytes of the file at path; bytes past its end count as FF. Writes *result and says so
// in its outcome, or leaves *result alone and gives "Can't open data file" with its cause when the file cannot
// be opened or read. Prints nothing.
CrcOutcome cpp_crc_calc(const char* path, int count, uint32_t init, uint32_t poly, uint32_t* result);

#endif  // STAGES_CPP_CRC32_H_

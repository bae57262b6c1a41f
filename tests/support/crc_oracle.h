// Independent CRC oracle for the tests: Boost.CRC with the bench's two parameter sets.
#ifndef TESTS_SUPPORT_CRC_ORACLE_H_
#define TESTS_SUPPORT_CRC_ORACLE_H_

#include <boost/crc.hpp>

#include <cstdint>
#include <vector>

// CRC-32/MPEG-2 of bytes, as the engine holds it.
inline uint32_t oracle_crc32(const std::vector<uint8_t>& bytes) {
    boost::crc_optimal<32, 0x04C11DB7u, 0xFFFFFFFFu, 0, false, false> crc;
    crc.process_bytes(bytes.data(), bytes.size());
    return crc.checksum();
}

// CRC-16/IBM-3740 of bytes, in the upper half as the engine holds it.
inline uint32_t oracle_crc16(const std::vector<uint8_t>& bytes) {
    boost::crc_optimal<16, 0x1021u, 0xFFFFu, 0, false, false> crc;
    crc.process_bytes(bytes.data(), bytes.size());
    return static_cast<uint32_t>(crc.checksum()) << 16;
}

#endif  // TESTS_SUPPORT_CRC_ORACLE_H_

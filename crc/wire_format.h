// The bytes of an exchange with the board: the header that opens it and the result that closes it.
#ifndef CRC_WIRE_FORMAT_H_
#define CRC_WIRE_FORMAT_H_

#include <array>
#include <cstddef>
#include <cstdint>

// poly then init, four bytes each; then the result, four bytes. Every value goes most significant byte first.
constexpr size_t wire_header_size = 8;
constexpr size_t wire_result_size = 4;

using WireHeader = std::array<uint8_t, wire_header_size>;

inline void put_big_endian(uint32_t value, uint8_t* bytes) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

inline uint32_t get_big_endian(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

inline WireHeader wire_header(uint32_t poly, uint32_t init) {
    WireHeader header;
    put_big_endian(poly, header.data());
    put_big_endian(init, header.data() + 4);
    return header;
}

inline uint32_t header_poly(const WireHeader& header) { return get_big_endian(header.data()); }
inline uint32_t header_init(const WireHeader& header) { return get_big_endian(header.data() + 4); }

#endif  // CRC_WIRE_FORMAT_H_

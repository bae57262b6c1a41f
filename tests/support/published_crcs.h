// The CRCs of the published catalogue of parametrised CRC algorithms that the program lists, with Boost.CRC of each.
#ifndef TESTS_SUPPORT_PUBLISHED_CRCS_H_
#define TESTS_SUPPORT_PUBLISHED_CRCS_H_

#include <boost/crc.hpp>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "crc/catalogue.h"

using Bytes = std::vector<uint8_t>;

// Boost.CRC's CRC of bytes, most significant bit first: with the final XOR, as published, or without it (X 0), as
// the engine's register holds it.
template <int W, uint32_t P, uint32_t I, uint32_t X>
uint32_t boost_crc(const Bytes& bytes) {
    boost::crc_optimal<W, P, I, X, false, false> crc;
    crc.process_bytes(bytes.data(), bytes.size());
    return static_cast<uint32_t>(crc.checksum());
}

// A CRC as the published catalogue of parametrised CRC algorithms gives it (the test's own values, in the
// program's shape), with Boost.CRC of it as the oracle.
struct Published : CatalogueEntry {
    uint32_t (*register_of)(const Bytes&);   // before the final XOR, in the CRC's own width
    uint32_t (*published_of)(const Bytes&);  // after it
};

template <int W, uint32_t P, uint32_t I, uint32_t X>
Published published(const char* name, uint32_t check) {
    return {{name, W, P, I, X, check}, &boost_crc<W, P, I, 0>, &boost_crc<W, P, I, X>};
}

// In the order the program lists them.
inline const std::vector<Published>& published_crcs() {
    static const std::vector<Published> crcs = {
        published<32, 0x04C11DB7u, 0xFFFFFFFFu, 0>("CRC-32/MPEG-2", 0x0376E6E7u),
        published<32, 0x04C11DB7u, 0xFFFFFFFFu, 0xFFFFFFFFu>("CRC-32/BZIP2", 0xFC891918u),
        published<32, 0x04C11DB7u, 0, 0xFFFFFFFFu>("CRC-32/POSIX", 0x765E7680u),
        published<32, 0x814141ABu, 0, 0>("CRC-32Q", 0x3010BF7Fu),
        published<32, 0x000000AFu, 0, 0>("CRC-32/XFER", 0xBD0BE338u),
        published<24, 0x864CFBu, 0xB704CEu, 0>("CRC-24/OPENPGP", 0x21CF02u),
        published<24, 0x5D6DCBu, 0xFEDCBAu, 0>("CRC-24/FLEXRAY-A", 0x7979BDu),
        published<16, 0x1021u, 0xFFFFu, 0>("CRC-16/IBM-3740", 0x29B1u),
        published<16, 0x1021u, 0, 0>("CRC-16/XMODEM", 0x31C3u),
        published<16, 0x8005u, 0, 0>("CRC-16/UMTS", 0xFEE8u),
        published<16, 0x1021u, 0xFFFFu, 0xFFFFu>("CRC-16/GENIBUS", 0xD64Eu),
        published<16, 0xC867u, 0xFFFFu, 0>("CRC-16/CDMA2000", 0x4C06u),
        published<16, 0x0589u, 0, 0>("CRC-16/DECT-X", 0x007Fu),
        published<16, 0x1DCFu, 0xFFFFu, 0xFFFFu>("CRC-16/PROFIBUS", 0xA819u),
        published<8, 0x07u, 0, 0>("CRC-8/SMBUS", 0xF4u),
        published<8, 0x07u, 0, 0x55u>("CRC-8/I-432-1", 0xA1u),
        published<8, 0x2Fu, 0xFFu, 0xFFu>("CRC-8/AUTOSAR", 0xDFu),
        published<8, 0xD5u, 0, 0>("CRC-8/DVB-S2", 0xBCu),
    };
    return crcs;
}

// value in as many hex digits as width takes.
inline std::string digits(int width, uint32_t value) {
    char text[16];
    snprintf(text, sizeof text, "%0*X", (width + 3) / 4, value);
    return text;
}

#endif  // TESTS_SUPPORT_PUBLISHED_CRCS_H_

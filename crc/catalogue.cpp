// The named CRCs with their published parameters and check values, and the list that +crc+sets=list prints.
#include "crc/catalogue.h"

#include <cctype>
#include <cstdio>

namespace {

// Widths below 32 sit in the register's upper bits, as the CRC-16 of every run does.
uint32_t aligned(int width, uint32_t value) { return width >= 32 ? value : value << (32 - width); }

bool same_name(const std::string& one, const char* other) {
    size_t at = 0;
    for (; at < one.size() && other[at] != '\0'; ++at) {
        if (std::toupper(static_cast<unsigned char>(one[at])) != std::toupper(static_cast<unsigned char>(other[at]))) {
            return false;
        }
    }
    return at == one.size() && other[at] == '\0';
}

}  // namespace

const std::vector<CatalogueEntry>& crc_catalogue() {
    static const std::vector<CatalogueEntry> entries = {
        {"CRC-32/MPEG-2", 32, 0x04C11DB7u, 0xFFFFFFFFu, 0x00000000u, 0x0376E6E7u},
        {"CRC-32/BZIP2", 32, 0x04C11DB7u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFC891918u},
        {"CRC-32/POSIX", 32, 0x04C11DB7u, 0x00000000u, 0xFFFFFFFFu, 0x765E7680u},
        {"CRC-32Q", 32, 0x814141ABu, 0x00000000u, 0x00000000u, 0x3010BF7Fu},
        {"CRC-32/XFER", 32, 0x000000AFu, 0x00000000u, 0x00000000u, 0xBD0BE338u},
        {"CRC-24/OPENPGP", 24, 0x864CFBu, 0xB704CEu, 0x000000u, 0x21CF02u},
        {"CRC-24/FLEXRAY-A", 24, 0x5D6DCBu, 0xFEDCBAu, 0x000000u, 0x7979BDu},
        {"CRC-16/IBM-3740", 16, 0x1021u, 0xFFFFu, 0x0000u, 0x29B1u},
        {"CRC-16/XMODEM", 16, 0x1021u, 0x0000u, 0x0000u, 0x31C3u},
        {"CRC-16/UMTS", 16, 0x8005u, 0x0000u, 0x0000u, 0xFEE8u},
        {"CRC-16/GENIBUS", 16, 0x1021u, 0xFFFFu, 0xFFFFu, 0xD64Eu},
        {"CRC-16/CDMA2000", 16, 0xC867u, 0xFFFFu, 0x0000u, 0x4C06u},
        {"CRC-16/DECT-X", 16, 0x0589u, 0x0000u, 0x0000u, 0x007Fu},
        {"CRC-16/PROFIBUS", 16, 0x1DCFu, 0xFFFFu, 0xFFFFu, 0xA819u},
        {"CRC-8/SMBUS", 8, 0x07u, 0x00u, 0x00u, 0xF4u},
        {"CRC-8/I-432-1", 8, 0x07u, 0x00u, 0x55u, 0xA1u},
        {"CRC-8/AUTOSAR", 8, 0x2Fu, 0xFFu, 0xFFu, 0xDFu},
        {"CRC-8/DVB-S2", 8, 0xD5u, 0x00u, 0x00u, 0xBCu},
    };
    return entries;
}

const CatalogueEntry* catalogue_entry(const std::string& name) {
    for (const CatalogueEntry& entry : crc_catalogue()) {
        if (same_name(name, entry.name)) return &entry;
    }
    return nullptr;
}

Computation catalogue_computation(const CatalogueEntry& entry, int id) {
    Computation computation;
    computation.id = id;
    computation.name = entry.name;
    computation.width = entry.width;
    computation.init = aligned(entry.width, entry.init);
    computation.poly = aligned(entry.width, entry.poly);
    computation.xorout = entry.xorout;
    return computation;
}

std::string catalogue_listing() {
    std::string text =
        "CRCs for +crc+sets= (most significant bit first, no reflection; the engine gives the CRC before the final\n"
        "XOR, which the host applies; check is the CRC of \"123456789\"):\n";
    char line[160];
    for (const CatalogueEntry& entry : crc_catalogue()) {
        snprintf(line, sizeof line, "  %-18s width %2d  poly %-8s  init %-8s  final XOR %-8s  check %s\n", entry.name,
                 entry.width, width_shown(entry.width, entry.poly).c_str(),
                 width_shown(entry.width, entry.init).c_str(), width_shown(entry.width, entry.xorout).c_str(),
                 width_shown(entry.width, entry.check).c_str());
        text += line;
    }
    return text;
}

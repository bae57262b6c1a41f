// How every report shows a CRC and a count.
#include "report/display.h"

#include <cstdio>

std::string crc_shown(Crc crc, uint32_t value) { return value_shown(run_computation(crc), value); }

std::string register_shown(uint32_t value) {
    char text[16];
    snprintf(text, sizeof text, "%08X", value);
    return text;
}

std::string grouped(long long value) {
    std::string digits = std::to_string(value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

// Faults at the board's line: what each does to a data byte on its way in and to a result on its way out.
#include "line_faults.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The text after prefix, when text starts with it.
const char* after(const char* text, const char* prefix) {
    const size_t length = strlen(prefix);
    return strncmp(text, prefix, length) == 0 ? text + length : nullptr;
}

// A whole number in base from digits, at most max.
bool parse_number(const char* digits, int base, unsigned long max, unsigned* value) {
    if (digits == nullptr || digits[0] == '\0' || digits[0] == '-' || digits[0] == '+' || digits[0] == ' ') {
        return false;
    }
    char* end = nullptr;
    const unsigned long number = strtoul(digits, &end, base);
    if (*end != '\0' || number > max) return false;
    *value = static_cast<unsigned>(number);
    return true;
}

}  // namespace

bool parse_line_fault(const char* text, LineFault* fault) {
    LineFault parsed;
    if (strcmp(text, "unsteady") == 0) {
        parsed.kind = LineFault::Kind::unsteady;
    } else if (const char* hex = after(text, "drop=")) {
        if (strlen(hex) > 2 || !parse_number(hex, 16, 0xFF, &parsed.value)) return false;
        parsed.kind = LineFault::Kind::drop;
    } else if (const char* number = after(text, "flip-at=")) {
        if (!parse_number(number, 10, 0xFFFFFFFFul, &parsed.value)) return false;
        parsed.kind = LineFault::Kind::flip_at;
    } else {
        return false;
    }
    *fault = parsed;
    return true;
}

bool passes_line(const LineFault& fault, size_t index, uint8_t* byte) {
    switch (fault.kind) {
        case LineFault::Kind::drop: return *byte != fault.value;
        case LineFault::Kind::flip_at:
            if (index == fault.value) *byte ^= 1u;
            return true;
        case LineFault::Kind::none:
        case LineFault::Kind::unsteady: return true;
    }
    return true;
}

uint32_t result_on_line(const LineFault& fault, size_t exchanges, uint32_t crc, std::string* note) {
    if (fault.kind != LineFault::Kind::unsteady || exchanges % 2 == 0) return crc;
    const uint32_t sent = crc ^ (1u << 16);
    char text[64];
    snprintf(text, sizeof text, ", sent as %08X with bit 16 flipped (unsteady)", sent);
    *note += text;
    return sent;
}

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

// Each fault at the line: its name up to its value (all of it for one without a value), as shown, and its kind.
const struct {
    const char* prefix;
    FaultMode mode;
    LineFault::Kind kind;
} line_faults[] = {
    {"drop=", {"drop=HEX", "lose every data byte of that value, as XON/XOFF would"}, LineFault::Kind::drop},
    {"flip-at=", {"flip-at=N", "flip bit 0 of data byte N, from 0"}, LineFault::Kind::flip_at},
    {"unsteady", {"unsteady", "flip bit 16 of every second result"}, LineFault::Kind::unsteady},
};

// The value after a fault's prefix, into parsed: a byte in hex, or a byte's number.
bool parse_value(LineFault::Kind kind, const char* value, LineFault* parsed) {
    switch (kind) {
        case LineFault::Kind::drop: return strlen(value) <= 2 && parse_number(value, 16, 0xFF, &parsed->value);
        case LineFault::Kind::flip_at: return parse_number(value, 10, 0xFFFFFFFFul, &parsed->value);
        case LineFault::Kind::unsteady: return *value == '\0';
        case LineFault::Kind::none: return false;
    }
    return false;
}

}  // namespace

std::vector<FaultMode> line_fault_modes() {
    std::vector<FaultMode> modes;
    for (const auto& f : line_faults) modes.push_back(f.mode);
    return modes;
}

bool parse_line_fault(const char* text, LineFault* fault) {
    for (const auto& f : line_faults) {
        const char* value = after(text, f.prefix);
        if (value == nullptr) continue;
        LineFault parsed;
        parsed.kind = f.kind;
        if (!parse_value(f.kind, value, &parsed)) return false;
        *fault = parsed;
        return true;
    }
    return false;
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

// The faults the board can show, one row each: how --fault names them, and what each does to the exchange.
#include "virtual_board/faults.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "crc/crc_parameters.h"
#include "crc/wire_format.h"

namespace {

constexpr size_t hangup_after = 1000;
// Past the host's 2 s wait for the answer, and well inside the further 2 s it still looks for a late one.
constexpr int late_by_ms = 2500;

// Where a mode acts: on what the board's gateware sends, or at the line before it.
enum class Place { board, line };
// What follows a mode's '=': nothing (a mode without one), a byte in hex (00 to FF), or a byte's number.
enum class Value { none, hex_byte, number };

const struct {
    FaultMode mode;
    Faults::Mode kind;
    Place place;
    Value value;
} fault_table[] = {
    {{"none", "no fault (the default)"}, Faults::Mode::none, Place::board, Value::none},
    {{"mute", "never answer"}, Faults::Mode::mute, Place::board, Value::none},
    {{"short", "answer 2 bytes"}, Faults::Mode::short_answer, Place::board, Value::none},
    {{"junk", "send junk while receiving"}, Faults::Mode::junk, Place::board, Value::none},
    {{"flip", "flip bit 16 of the result"}, Faults::Mode::flip, Place::board, Value::none},
    {{"lowbit", "flip bit 0 of the result"}, Faults::Mode::lowbit, Place::board, Value::none},
    {{"hangup", "hang up after 1,000 data bytes"}, Faults::Mode::hangup, Place::board, Value::none},
    {{"early", "answer as soon as the data are in, before the break"}, Faults::Mode::early, Place::board, Value::none},
    {{"late", "answer 2.5 s after the break"}, Faults::Mode::late, Place::board, Value::none},
    {{"twice", "send the answer twice"}, Faults::Mode::twice, Place::board, Value::none},
    {{"carry", "an engine that never loads the start value: each exchange goes on from the last result"},
     Faults::Mode::carry, Place::board, Value::none},
    {{"drop=HEX", "lose every data byte of that value, as XON/XOFF would"}, Faults::Mode::drop, Place::line, Value::hex_byte},
    {{"flip-at=N", "flip bit 0 of data byte N, from 0"}, Faults::Mode::flip_at, Place::line, Value::number},
    {{"unsteady", "flip bit 16 of every second result"}, Faults::Mode::unsteady, Place::line, Value::none},
};

// A whole number in base from digits, at most max.
bool parse_number(const char* digits, int base, unsigned long max, unsigned* value) {
    if (digits[0] == '\0' || digits[0] == '-' || digits[0] == '+' || digits[0] == ' ') return false;
    char* end = nullptr;
    const unsigned long number = strtoul(digits, &end, base);
    if (*end != '\0' || number > max) return false;
    *value = static_cast<unsigned>(number);
    return true;
}

// The value after a mode's '=', into *parsed.
bool parse_value(Value kind, const char* digits, unsigned* parsed) {
    switch (kind) {
        case Value::hex_byte: return strlen(digits) <= 2 && parse_number(digits, 16, 0xFF, parsed);
        case Value::number: return parse_number(digits, 10, 0xFFFFFFFFul, parsed);
        case Value::none: return false;
    }
    return false;
}

std::string hex32(uint32_t value) {
    char text[16];
    snprintf(text, sizeof text, "%08X", value);
    return text;
}

}  // namespace

std::vector<FaultMode> Faults::modes() {
    std::vector<FaultMode> modes;
    for (const auto& row : fault_table) modes.push_back(row.mode);
    return modes;
}

bool Faults::take(const char* text) {
    for (const auto& row : fault_table) {
        unsigned value = 0;
        if (row.value == Value::none) {
            if (strcmp(text, row.mode.name) != 0) continue;
        } else {
            // The name up to its '=' ("drop="), then the value.
            const size_t prefix = static_cast<size_t>(strchr(row.mode.name, '=') - row.mode.name) + 1;
            if (strncmp(text, row.mode.name, prefix) != 0) continue;
            if (!parse_value(row.value, text + prefix, &value)) return false;
        }
        if (row.place == Place::board) {
            board_ = row.kind;
        } else {
            line_ = row.kind;
            line_value_ = value;
        }
        return true;
    }
    return false;
}

uint8_t Faults::header_byte(size_t index, uint8_t byte) const {
    if (board_ != Mode::carry || index < 4 || index >= wire_header_size) return byte;
    uint8_t start[4];
    put_big_endian(last_result_, start);
    return start[index - 4];
}

std::vector<uint8_t> Faults::after_header() const {
    if (board_ != Mode::junk) return {};
    return {0xDE, 0xAD, 0xBE, 0xEF};
}

bool Faults::passes_line(size_t index, uint8_t* byte) const {
    if (line_ == Mode::drop) return *byte != line_value_;
    if (line_ == Mode::flip_at && index == line_value_) *byte ^= 1u;
    return true;
}

Faults::Next Faults::after_data(size_t data_count) const {
    if (board_ == Mode::early && data_count == static_cast<size_t>(crc_byte_limit)) return Next::answer_now;
    if (board_ == Mode::hangup && data_count == hangup_after) return Next::hang_up;
    return Next::go_on;
}

Answer Faults::answer(uint32_t crc) {
    Answer answer;
    uint32_t sent = crc;
    last_result_ = crc;
    // The line first: what wavers there is what the board's own faults then act on.
    if (line_ == Mode::unsteady && answered_ % 2 == 1) {
        sent ^= 1u << 16;
        answer.note = ", sent as " + hex32(sent) + " with bit 16 flipped (unsteady)";
    }
    ++answered_;
    size_t count = wire_result_size;
    switch (board_) {
        case Mode::mute:
            count = 0;
            answer.note += ", not sent";
            break;
        case Mode::short_answer:
            count = 2;
            answer.note += ", only its first 2 bytes sent";
            break;
        case Mode::flip:
            sent ^= 1u << 16;
            answer.note += ", sent as " + hex32(sent) + " with bit 16 flipped";
            break;
        case Mode::lowbit:
            sent ^= 1u;
            answer.note += ", sent as " + hex32(sent) + " with bit 0 flipped";
            break;
        case Mode::junk: answer.note += ", after junk DE AD BE EF during the data"; break;
        case Mode::early: answer.note += ", sent before the break"; break;
        case Mode::late:
            answer.delay_ms = late_by_ms;
            answer.note += ", sent " + std::to_string(late_by_ms) + " ms late";
            break;
        case Mode::twice: answer.note += ", sent twice"; break;
        case Mode::none:
        case Mode::hangup:
        case Mode::carry:
        case Mode::drop:
        case Mode::flip_at:
        case Mode::unsteady: break;
    }
    uint8_t bytes[wire_result_size];
    put_big_endian(sent, bytes);
    answer.bytes.assign(bytes, bytes + count);
    if (board_ == Mode::twice) answer.bytes.insert(answer.bytes.end(), bytes, bytes + count);
    return answer;
}

// The faults the board can show: what each does to the answer, to the line and to the log.
#include "faults.h"

#include <cstdio>
#include <cstring>

#include "crc_parameters.h"
#include "wire_format.h"

namespace {

constexpr size_t hangup_after = 1000;

std::string hex32(uint32_t value) {
    char text[16];
    snprintf(text, sizeof text, "%08X", value);
    return text;
}

}  // namespace

namespace {

const struct {
    FaultMode mode;
    Fault fault;
} board_faults[] = {
    {{"none", "no fault (the default)"}, Fault::none},
    {{"mute", "never answer"}, Fault::mute},
    {{"short", "answer 2 bytes"}, Fault::short_answer},
    {{"junk", "send junk while receiving"}, Fault::junk},
    {{"flip", "flip bit 16 of the result"}, Fault::flip},
    {{"lowbit", "flip bit 0 of the result"}, Fault::lowbit},
    {{"hangup", "hang up after 1,000 data bytes"}, Fault::hangup},
    {{"early", "answer as soon as the data are in, before the break"}, Fault::early},
    {{"carry", "an engine that never loads the start value: each exchange goes on from the last result"}, Fault::carry},
};

}  // namespace

std::vector<FaultMode> fault_modes() {
    std::vector<FaultMode> modes;
    for (const auto& f : board_faults) modes.push_back(f.mode);
    return modes;
}

bool parse_fault(const char* name, Fault* fault) {
    for (const auto& f : board_faults) {
        if (strcmp(name, f.mode.name) == 0) {
            *fault = f.fault;
            return true;
        }
    }
    return false;
}

Answer answer_for(uint32_t crc, Fault fault) {
    Answer answer;
    uint32_t sent = crc;
    size_t count = wire_result_size;
    switch (fault) {
        case Fault::mute:
            count = 0;
            answer.note = ", not sent";
            break;
        case Fault::short_answer:
            count = 2;
            answer.note = ", only its first 2 bytes sent";
            break;
        case Fault::flip:
            sent ^= 1u << 16;
            answer.note = ", sent as " + hex32(sent) + " with bit 16 flipped";
            break;
        case Fault::lowbit:
            sent ^= 1u;
            answer.note = ", sent as " + hex32(sent) + " with bit 0 flipped";
            break;
        case Fault::junk:
            answer.note = ", after junk DE AD BE EF during the data";
            break;
        case Fault::early:
            answer.note = ", sent before the break";
            break;
        case Fault::none:
        case Fault::hangup:
        case Fault::carry:
            break;
    }
    uint8_t bytes[wire_result_size];
    put_big_endian(sent, bytes);
    answer.bytes.assign(bytes, bytes + count);
    return answer;
}

std::vector<uint8_t> after_header(Fault fault) {
    if (fault != Fault::junk) return {};
    return {0xDE, 0xAD, 0xBE, 0xEF};
}

uint8_t header_byte_taken(Fault fault, size_t index, uint8_t byte, uint32_t last_result) {
    if (fault != Fault::carry || index < 4 || index >= wire_header_size) return byte;
    uint8_t start[4];
    put_big_endian(last_result, start);
    return start[index - 4];
}

bool hangs_up(Fault fault, size_t data_count) { return fault == Fault::hangup && data_count == hangup_after; }

bool answers_early(Fault fault, size_t data_count) {
    return fault == Fault::early && data_count == static_cast<size_t>(crc_byte_limit);
}

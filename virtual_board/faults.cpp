// The faults the board can show: what each does to the answer, to the line and to the log.
#include "faults.h"

#include <cstdio>
#include <cstring>

#include "crc_parameters.h"
#include "wire_format.h"

namespace {

constexpr size_t hangup_after = 1000;
// Past the host's 2 s wait for the answer, and well inside the further 2 s it still looks for a late one.
constexpr int late_by_ms = 2500;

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
    {{"late", "answer 2.5 s after the break"}, Fault::late},
    {{"twice", "send the answer twice"}, Fault::twice},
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
        case Fault::late:
            answer.delay_ms = late_by_ms;
            answer.note = ", sent " + std::to_string(late_by_ms) + " ms late";
            break;
        case Fault::twice:
            answer.note = ", sent twice";
            break;
        case Fault::none:
        case Fault::hangup:
            break;
    }
    uint8_t bytes[wire_result_size];
    put_big_endian(sent, bytes);
    answer.bytes.assign(bytes, bytes + count);
    if (fault == Fault::twice) answer.bytes.insert(answer.bytes.end(), bytes, bytes + count);
    return answer;
}

std::vector<uint8_t> after_header(Fault fault) {
    if (fault != Fault::junk) return {};
    return {0xDE, 0xAD, 0xBE, 0xEF};
}

bool hangs_up(Fault fault, size_t data_count) { return fault == Fault::hangup && data_count == hangup_after; }

bool answers_early(Fault fault, size_t data_count) {
    return fault == Fault::early && data_count == static_cast<size_t>(crc_byte_limit);
}

// The faults the board can show on purpose, for tests of the test bench's failure handling.
#ifndef VIRTUAL_BOARD_FAULTS_H_
#define VIRTUAL_BOARD_FAULTS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class Fault {
    none,
    mute,          // never answers
    short_answer,  // sends only the first 2 result bytes
    junk,          // sends 4 junk bytes as soon as the header is in, while the data still arrive
    flip,          // flips bit 16 of the result, the lowest bit both reports show
    lowbit,        // flips bit 0 of the result, which the CRC-16's report does not show
    hangup,        // hangs up the line after 1,000 data bytes
    early,         // answers as soon as the 51,200 data bytes are in, before the break that asks for the result
    late,          // answers 2.5 s after the break is lifted, past the host's 2 s wait
    twice,         // sends the answer twice over, as two boards on one line would
};

// A mode that --fault takes, as the usage and its error name it ("mute", "drop=HEX"), and what it does.
struct FaultMode {
    const char* name;
    const char* what;
};

// The board's own faults, "none" first.
std::vector<FaultMode> fault_modes();

// The fault named name (one of fault_modes()); false for any other name.
bool parse_fault(const char* name, Fault* fault);

// What the board sends for a result under a fault, and the words its log adds for it.
struct Answer {
    std::vector<uint8_t> bytes;
    std::string note;
    int delay_ms = 0;  // how long after the break's lift it goes
};
Answer answer_for(uint32_t crc, Fault fault);

// Bytes the board sends as soon as a header is in (none but for the junk fault).
std::vector<uint8_t> after_header(Fault fault);

// Whether the board hangs up now, with data_count data bytes of the exchange in.
bool hangs_up(Fault fault, size_t data_count);

// Whether the board answers now, without waiting for a break, with data_count data bytes of the exchange in.
bool answers_early(Fault fault, size_t data_count);

#endif  // VIRTUAL_BOARD_FAULTS_H_

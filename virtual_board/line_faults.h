// Faults at the board's line, before its gateware: data bytes lost or changed on the way in, a result that wavers.
#ifndef VIRTUAL_BOARD_LINE_FAULTS_H_
#define VIRTUAL_BOARD_LINE_FAULTS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "faults.h"

struct LineFault {
    enum class Kind {
        none,
        drop,      // every data byte of one value is lost, as a line with XON/XOFF on loses 11 and 13
        flip_at,   // bit 0 of one data byte, counted from 0, is inverted
        unsteady,  // bit 16 of the result is inverted on every second exchange
    };
    Kind kind = Kind::none;
    unsigned value = 0;  // the byte lost, or the number of the byte changed
};

// The faults at the line, as --fault takes them: "drop=HEX" (a byte, 00 to FF), "flip-at=N" (from 0), "unsteady".
std::vector<FaultMode> line_fault_modes();

// One of line_fault_modes(), its value filled in; false for anything else.
bool parse_line_fault(const char* text, LineFault* fault);

// What becomes of the data byte that index data bytes came before (as the line carried them): false when it
// is lost, else *byte as the gateware gets it.
bool passes_line(const LineFault& fault, size_t index, uint8_t* byte);

// The result the board sends for the exchange that exchanges whole exchanges came before, and the words its
// log adds for a change (none where the result goes as computed).
uint32_t result_on_line(const LineFault& fault, size_t exchanges, uint32_t crc, std::string* note);

#endif  // VIRTUAL_BOARD_LINE_FAULTS_H_

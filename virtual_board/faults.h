// The faults the board can show on purpose, for tests of the test bench's failure handling, and where each acts.
#ifndef VIRTUAL_BOARD_FAULTS_H_
#define VIRTUAL_BOARD_FAULTS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A mode that --fault takes, as the usage and its error name it ("mute", "drop=HEX"), and what it does.
struct FaultMode {
    const char* name;
    const char* what;
};

// What the board sends for a result under its faults, and the words its log adds for them.
struct Answer {
    std::vector<uint8_t> bytes;
    std::string note;
    int delay_ms = 0;  // how long after the break's lift it goes
};

// The faults of one board: one of the board's own (on what its gateware sends) and one at its line (before the
// gateware), each chosen by --fault. serve asks it at each step of an exchange, in the order of the hooks below.
class Faults {
  public:
    enum class Mode {
        none,
        // The board's own.
        mute,          // never answers
        short_answer,  // sends only the first 2 result bytes
        junk,          // sends 4 junk bytes as soon as the header is in, while the data still arrive
        flip,          // flips bit 16 of the result, the lowest bit both reports show
        lowbit,        // flips bit 0 of the result, which the CRC-16's report does not show
        hangup,        // hangs up the line after 1,000 data bytes
        early,         // answers as soon as the 51,200 data bytes are in, before the break that asks for the result
        late,          // answers 2.5 s after the break is lifted, past the host's 2 s wait
        twice,         // sends the answer twice over, as two boards on one line would
        carry,         // an engine that never loads the header's start value: its register goes on from the last result
        // At the line.
        drop,      // every data byte of one value is lost, as a line with XON/XOFF on loses 11 and 13
        flip_at,   // bit 0 of one data byte, counted from 0, is inverted
        unsteady,  // bit 16 of the result is inverted on every second exchange
    };

    // Every mode --fault takes, the board's own first ("none" leading), then those at the line.
    static std::vector<FaultMode> modes();

    // Takes one mode as --fault gives it ("flip", "drop=13", "flip-at=4103"): it replaces the earlier mode of its
    // place (the board's own, or the line's). False, and nothing changed, for any other text.
    bool take(const char* text);

    Mode at_board() const { return board_; }
    Mode at_line() const { return line_; }
    // The line mode's value: the byte lost, or the number of the byte changed.
    unsigned line_value() const { return line_value_; }

    // The hooks, in the order of an exchange.

    // 0. The header byte at index (from 0) as the engine takes it: under carry, the start value's four bytes are
    // those of the last result the gateware computed (its reset value, FFFFFFFF, before any), as an engine that
    // never loads init goes on from where its register stood.
    uint8_t header_byte(size_t index, uint8_t byte) const;
    // 1. Bytes the board sends as soon as a header is in.
    std::vector<uint8_t> after_header() const;
    // 2. What becomes of the data byte that index data bytes came before (as the line carried them): false when
    // it is lost, else *byte as the gateware gets it.
    bool passes_line(size_t index, uint8_t* byte) const;
    // 3. What the board does next with data_count data bytes of the exchange in.
    enum class Next { go_on, answer_now, hang_up };
    Next after_data(size_t data_count) const;
    // 4. What the board sends for the result crc its gateware computed, and the log's words for any change.
    // Each call is one exchange answered (the unsteady line wavers from one to the next, carry goes on from crc).
    Answer answer(uint32_t crc);

  private:
    Mode board_ = Mode::none;
    Mode line_ = Mode::none;
    unsigned line_value_ = 0;
    size_t answered_ = 0;
    uint32_t last_result_ = 0xFFFFFFFFu;  // the engine's register after reset
};

#endif  // VIRTUAL_BOARD_FAULTS_H_

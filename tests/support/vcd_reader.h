// One reader of the VCD files the tests look into: the model's traces and fst2vcd's text of the board's.
#ifndef TESTS_SUPPORT_VCD_READER_H_
#define TESTS_SUPPORT_VCD_READER_H_

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// What a VCD file says, handed on as it is read: each signal as it is declared, then each time and each change.
struct VcdEvents {
    // A declaration: the signal's identifier code, its scopes and name as one ("TOP.crc_board.poly"), its own name
    // ("poly") and its range ("[31:0]", or "" for a single bit).
    std::function<void(const std::string& code, const std::string& whole_name, const std::string& name,
                       const std::string& range)>
        signal;
    std::function<void(const std::string& timescale)> timescale;
    std::function<void(uint64_t time)> time;
    // A change: the signal's code and its value as written, a vector's binary digits without the 'b' ("1010"),
    // a bit's one character ("0", "1", "x", "z"). The values under $dumpvars are changes too.
    std::function<void(const std::string& code, const std::string& value)> change;
};

// Reads VCD text fed to it a line at a time (a declaration may stand over several lines).
class VcdReader {
  public:
    explicit VcdReader(VcdEvents events) : events_(std::move(events)) {}
    void feed(const std::string& line);

  private:
    void take(const std::string& word);
    void end_of(const std::string& keyword);

    VcdEvents events_;
    std::vector<std::string> scopes_;
    std::string keyword_;             // the declaration being read, up to its $end; "" between them
    std::vector<std::string> words_;  // its words so far
    bool code_follows_ = false;       // a vector's value was read: its code is the next word
    std::string vector_value_;
};

// The VCD file at path, read whole.
void read_vcd_file(const std::string& path, const VcdEvents& events);
// What command writes on its standard output, read as it comes (a trace too large to keep as text). False when
// the command cannot be started or does not end with status 0.
bool read_vcd_from(const std::string& command, const VcdEvents& events);

// A value's digits as a number, or UINT64_MAX for a value with x or z in it.
uint64_t vcd_number(const std::string& value);

#endif  // TESTS_SUPPORT_VCD_READER_H_

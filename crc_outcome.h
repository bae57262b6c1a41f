// What one computation of the run gave: a result, or the line that says it gave none and the cause.
#ifndef CRC_OUTCOME_H_
#define CRC_OUTCOME_H_

#include <string>
#include <utility>

// The result itself goes where the computation's result pointer says; the outcome says whether it went there.
struct CrcOutcome {
    bool produced = false;
    int bytes = 0;               // with a result: how many bytes of the data file went into it
    const char* line = nullptr;  // without one: "Can't open data file", "Can't read FPGA result", ...
    std::string cause;           // without one: why, naming the file or the port ("/dev/ttyS0: Permission denied")

    static CrcOutcome result(int bytes) { return {true, bytes, nullptr, {}}; }
    static CrcOutcome failure(const char* line, std::string cause) { return {false, 0, line, std::move(cause)}; }

    // "LINE (CAUSE)"
    std::string failure_text() const { return std::string(line) + " (" + cause + ")"; }
};

#endif  // CRC_OUTCOME_H_

// What one computation of the run gave: a result, or the line that says it gave none and the cause.
#ifndef CRC_CRC_OUTCOME_H_
#define CRC_CRC_OUTCOME_H_

#include <string>
#include <utility>

#include "platform/cause.h"

// The lines a computation without a result prints on standard output, one for each way it can fail that has one.
enum class FailureLine {
    none,           // a result, or a failure that prints no line of its own (its cause's kind says why: the run
                    // was interrupted, or the model stage's trace could not be written)
    data_file,      // the reference's and the board's data could not be read
    model_file,     // the model stage's data could not be read
    com_open,       // the board's port would not open
    com_write,      // the exchange could not be sent
    fpga_result,    // no result came back
};

// Each line's exact words, as printed on standard output.
inline const char* failure_line_text(FailureLine line) {
    switch (line) {
        case FailureLine::none: return "";
        case FailureLine::data_file: return "Can't open data file";
        case FailureLine::model_file: return "Can't open in file";
        case FailureLine::com_open: return "Can't open COM port";
        case FailureLine::com_write: return "Can't write COM port";
        case FailureLine::fpga_result: return "Can't read FPGA result";
    }
    return "";
}

// The result itself goes where the computation's result pointer says; the outcome says whether it went there.
struct CrcOutcome {
    bool produced = false;
    int bytes = 0;                          // with a result: how many bytes of the data file went into it
    FailureLine line = FailureLine::none;   // without one: which line says so
    Cause cause;                            // without one: why, naming the file or the port, with its kind

    static CrcOutcome result(int bytes) { return {true, bytes, FailureLine::none, {}}; }
    static CrcOutcome failure(FailureLine line, Cause cause) { return {false, 0, line, std::move(cause)}; }

    const char* line_text() const { return failure_line_text(line); }
    // "LINE (CAUSE)", or the cause alone for a failure without a line.
    std::string failure_text() const {
        return line == FailureLine::none ? cause.text : std::string(line_text()) + " (" + cause.text + ")";
    }
    // What names the failure in a report: its line, or its cause where it has no line.
    std::string failure_name() const { return line == FailureLine::none ? cause.text : line_text(); }
};

#endif  // CRC_CRC_OUTCOME_H_

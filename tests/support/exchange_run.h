// One FPGA computation as a test makes it, and the board's faults that every way to a board must survive.
#ifndef TESTS_SUPPORT_EXCHANGE_RUN_H_
#define TESTS_SUPPORT_EXCHANGE_RUN_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cause.h"
#include "support/named_case.h"

// What the result variable holds before a computation: a failed one leaves it so.
constexpr uint32_t untouched = 0xA5A5A5A5u;
// No computation may take much longer than its breaks and one time-out (or an open's 3 s for an agreement).
constexpr long no_hang_ms = 10000;

struct Outcome {
    std::string output;  // what it printed on standard output
    uint32_t result;
    long ms;
    std::string cause;     // the cause of a computation without a result
    std::string reported;  // a failure, as "LINE (CAUSE)"
    CauseKind kind = CauseKind::other;  // the cause's kind
};

// Runs fpga_crc_calc on the first count bytes of the file at path, a failure told as the run tells it.
Outcome run_exchange(const std::string& path, int count, uint32_t init, uint32_t poly);

bool contains(const std::string& text, const std::string& words);

// A virtual board's fault mode, and what a computation against it must give.
struct FaultCase : NamedCase {
    const char* fault;
    int count;
    const char* output;
    bool answered;          // a result comes back
    uint32_t flipped_bits;  // in the result that comes back
    const char* logged;     // the board's log line ends with this
    const char* cause;      // words of the reported cause, for a computation that failed
};

// Every fault mode; the hang-up comes after hangup_count data bytes were offered, more than the way to the board
// can hold, so that the program is still writing when it comes.
std::vector<FaultCase> fault_cases(int hangup_count);

// Checks what a computation over bytes (a data file of 51200 bytes) against a board with c's fault gave, and the
// first line of the board's log.
void expect_fault_outcome(const FaultCase& c, const std::vector<uint8_t>& bytes, const Outcome& outcome,
                          const std::string& log);

#endif  // TESTS_SUPPORT_EXCHANGE_RUN_H_

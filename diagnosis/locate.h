// +locate: for each pair of stages that must agree and does not, the first byte after which they part.
#ifndef DIAGNOSIS_LOCATE_H_
#define DIAGNOSIS_LOCATE_H_

#include <string>
#include <vector>

#include "crc/computations.h"
#include "report/verdict.h"

class ModelTrace;

// One line that +locate told, for the pair of stage and the reference in the set with id set.
struct LocateFinding {
    Stage stage;
    int set;
    std::string words;
};

// Searches every disagreement that verdict holds of the sets given (Verdict::sets_to_locate) and reports each on
// standard error, one line a pair
// ("the FPGA stage's CRC32 first differs from the reference's after 4,104 bytes (byte 4,103 is 13): ...").
// The data file is read once for all of them. The FPGA stage's search takes one more whole exchange, then one
// exchange a halving, the other half once and two that confirm the byte (board_search.h), shown on the status
// line. A file that cannot be read is said for each pair. With a trace, the model's evaluations of trace_bytes
// bytes around each byte found go into it. Returns false when the run was interrupted meanwhile, after saying how
// far the search got.
// Each line told goes into *findings as well, where findings is given.
bool locate_partings(const char* path, const Verdict& verdict, const std::vector<Computation>& sets, ModelTrace* trace,
                     int trace_bytes, std::vector<LocateFinding>* findings = nullptr);

#endif  // DIAGNOSIS_LOCATE_H_

// Where the board parts from the reference: chained ranges, then prefixes from byte 0, over an exchange given as
// a function.
#ifndef DIAGNOSIS_LOCATE_SEARCH_H_
#define DIAGNOSIS_LOCATE_SEARCH_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "crc_outcome.h"
#include "diagnosis/locate_model.h"
#include "diagnosis/prefix_search.h"

// What one exchange with the board gave.
struct BoardAnswer {
    enum class Kind { answered, failed, interrupted };
    Kind kind = Kind::failed;
    uint32_t value = 0;   // answered: the register the board sent back
    CrcOutcome failure;   // otherwise: the exchange's failure line and cause
};

// One exchange: the board's CRC of the data bytes [from, to), its register started at start (the header's start
// value).
using BoardProbe = std::function<BoardAnswer(uint32_t start, int from, int to)>;

// Told before each exchange: its number, from 1, and about how many the search will make in all.
using ExchangeShown = std::function<void(int exchange, int planned)>;

struct FpgaSearch {
    enum class End {
        found,        // parting holds the first differing prefix
        unsteady,     // the board answered repeated for the same bytes it had answered otherwise
        failed,       // an exchange gave no result: failure says why
        interrupted,  // the run was interrupted
    };
    End end = End::failed;
    Parting parting;
    uint32_t repeated = 0;
    CrcOutcome failure;
    PrefixRange range;   // how far it got: what the exchanges from byte 0 showed
    int exchanges = 0;   // how many it made
    int planned = 0;     // about how many it would make
    long data_bytes = 0;  // how many data bytes those exchanges sent
};

// The search for where the board, which answered answer for all of data, parts from the reference, whose
// register after the first n bytes is reference[n] (reference[0] is the start value; one more entry than data).
// The whole exchange first goes again: another answer means an unsteady line. Then each probe of a range
// [lo, hi) starts the board at reference[lo] and halves the range, so that the search sends about the data once;
// this holds where the board's fault is tied to the data's values (a byte lost wherever it comes). A fault tied
// to the position in an exchange (its K-th byte) puts file byte lo + K at position K: where the first half past
// byte 0 agrees as well as the prefix before it, the whole differed for the position alone, and where the two
// prefixes from byte 0 on either side of the byte found do not confirm it, the chained ranges misled; in both
// cases the search goes on over prefixes from byte 0 alone, between those known to agree and to differ.
FpgaSearch search_board_parting(const std::vector<uint8_t>& data, const std::vector<uint32_t>& reference,
                                uint32_t answer, const BoardProbe& probe, const ExchangeShown& shown);

#endif  // DIAGNOSIS_LOCATE_SEARCH_H_

// Where the board parts from the reference: chained ranges, then prefixes from byte 0, over an exchange given as
// a function.
#ifndef DIAGNOSIS_BOARD_SEARCH_H_
#define DIAGNOSIS_BOARD_SEARCH_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "crc/crc_outcome.h"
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
        carried,      // each whole exchange answered what the reference computes from the board's answer before
        failed,       // an exchange gave no result: failure says why
        interrupted,  // the run was interrupted
    };
    End end = End::failed;
    Parting parting;
    uint32_t repeated = 0;  // unsteady, carried: the whole exchange's second answer
    uint32_t third = 0;     // carried: its third
    // The whole exchange asked again answered the same twice, but otherwise than the first time (repeated holds
    // it): the board's answer depends on what came before, and the search went on from the later answer.
    bool first_answer_differed = false;
    // A parting after the first byte is followed by an exchange of no data bytes (locate_fpga_parting): what the
    // board answered to it, the start value its header carried coming back where the header and the load are
    // sound.
    bool start_asked = false;
    uint32_t start_answer = 0;
    CrcOutcome failure;
    PrefixRange range;   // how far it got: what the exchanges from byte 0 showed
    int exchanges = 0;   // how many it made
    int planned = 0;     // about how many it would make
    long data_bytes = 0;  // how many data bytes those exchanges sent
    // found: the last exchange that carried the byte found (the process's count of exchanges, fpga_headers_sent,
    // after its header) and the byte's place among that exchange's data bytes, from 0; 0 and -1 where none did.
    int carrying_exchange = 0;
    long carried_at = -1;
};

// The search for where the board, which answered answer for all of data, parts from the reference, whose
// register after the first n bytes is reference[n] (reference[0] is the start value; one more entry than data;
// poly is the polynomial it was computed with).
//
// Each probe of a range [lo, hi) starts the board at reference[lo] and halves the range, so that the search sends
// about the data once; this holds where the board's fault is tied to the data's values (a byte lost wherever it
// comes). After the first prefix from byte 0 that agrees, [0, x), the other half up to the shortest differing
// prefix, [x, d), is asked once: it agrees where the fault is tied to the position in an exchange (its K-th
// byte), and the search goes on over prefixes from byte 0 alone; it gives again the board's own answer for the
// first d bytes where the fault is tied to the values and the line is steady. Only where no probe has given an
// answer again that way is the whole exchange repeated (at once, where the answer differs from the reference's in
// a bit or two, as a result damaged on its way back does): a different answer means an unsteady line, unless a
// third answers as the reference computes from the second (a register kept from one exchange to the next) or as
// the second did (an answer that depends on what came before). Where the other half was not given again, the byte
// found is confirmed by the two prefixes from byte 0 on either side of it; where they do not confirm it, the
// search goes on over prefixes between those known.
FpgaSearch search_board_parting(const std::vector<uint8_t>& data, const std::vector<uint32_t>& reference,
                                uint32_t poly, uint32_t answer, const BoardProbe& probe, const ExchangeShown& shown);

#endif  // DIAGNOSIS_BOARD_SEARCH_H_

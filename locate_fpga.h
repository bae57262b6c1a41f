// Where the board and the reference part: the whole exchange once more, then exchanges over halved prefixes.
#ifndef LOCATE_FPGA_H_
#define LOCATE_FPGA_H_

#include <cstdint>
#include <string>

#include "locate_model.h"
#include "prefix_search.h"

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
    std::string failure;
    PrefixRange range;  // how far the search got
    int exchanges = 0;  // how many it made
    int planned = 0;    // at most how many it would make
};

// The search for the board's answer to the first crc_byte_limit bytes of path, answer, which differs from
// the reference's. Shows "locating: exchange 9 of about 17, first 38,400 bytes" on the status line.
FpgaSearch locate_fpga_parting(const char* path, uint32_t init, uint32_t poly, uint32_t answer);

// 51200 as "51,200".
std::string grouped_count(int value);

#endif  // LOCATE_FPGA_H_

// The board's search: each probe a complete exchange over a prefix, held against the reference's CRC of it.
#include "locate_fpga.h"

#include <cstdio>

#include "cpp_crc32.h"
#include "crc_parameters.h"
#include "data_file.h"
#include "fpga_crc32.h"
#include "interruption.h"
#include "status_line.h"

namespace {

// The reference's CRC of the first count bytes and the last of them, read as the reference reads them: a
// byte past the end of the file counts as FF.
bool reference_prefix(const char* path, int count, uint32_t init, uint32_t poly, uint32_t* crc, int* last) {
    FILE* in = data_file_open(path);
    if (in == nullptr) return false;
    uint32_t h = init;
    int c = -1;
    for (int n = 0; n < count; ++n) {
        c = fgetc(in);
        h = cpp_crc_byte(h, c, poly);
    }
    fclose(in);
    *crc = h;
    *last = c & 0xFF;
    return true;
}

}  // namespace

std::string grouped_count(int value) {
    std::string digits = std::to_string(value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

FpgaSearch locate_fpga_parting(const char* path, uint32_t init, uint32_t poly, uint32_t answer) {
    FpgaSearch search;
    search.planned = 1 + prefix_search_probes(crc_byte_limit);
    search.range = PrefixRange{0, crc_byte_limit};
    StatusLine status;
    // One exchange over the first count bytes, counted and shown; false when it gave no result.
    const auto exchange = [&](int count, uint32_t* result) {
        ++search.exchanges;
        status.show("locating: exchange " + std::to_string(search.exchanges) + " of about " +
                    std::to_string(search.planned) + ", first " + grouped_count(count) + " bytes");
        if (fpga_crc_exchange(path, count, init, poly, result, &search.failure)) return true;
        search.end = interruption_requested() ? FpgaSearch::End::interrupted : FpgaSearch::End::failed;
        return false;
    };

    uint32_t again = 0;
    if (!exchange(crc_byte_limit, &again)) return search;
    if (again != answer) {
        search.end = FpgaSearch::End::unsteady;
        search.repeated = again;
        return search;
    }
    uint32_t board = 0;
    uint32_t reference = 0;
    int last = 0;
    // The board's answer for the shortest prefix known to differ: the whole data's until a probe differs.
    uint32_t differing_answer = answer;
    search.range = search_prefix(search.range, [&](int count, bool* agree) {
        if (!exchange(count, &board)) return false;
        if (!reference_prefix(path, count, init, poly, &reference, &last)) {
            search.end = FpgaSearch::End::failed;
            search.failure = "Can't open data file (" + std::string(data_file_error()) + ")";
            return false;
        }
        *agree = board == reference;
        if (!*agree) differing_answer = board;
        return true;
    });
    if (!search.range.found()) return search;
    const int bytes = search.range.differ;
    if (!reference_prefix(path, bytes, init, poly, &reference, &last)) {
        search.end = FpgaSearch::End::failed;
        search.failure = "Can't open data file (" + std::string(data_file_error()) + ")";
        return search;
    }
    search.parting = Parting{bytes, last, differing_answer, reference};
    search.end = FpgaSearch::End::found;
    return search;
}

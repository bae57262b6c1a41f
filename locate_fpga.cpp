// The board's search: each probe a complete exchange over a prefix, held against the reference's CRC of it.
#include "locate_fpga.h"

#include <string>
#include <vector>

#include "cpp_crc32.h"
#include "crc_parameters.h"
#include "data_bytes.h"
#include "fpga_crc32.h"
#include "interruption.h"
#include "status_line.h"

namespace {

// The reference's CRC of the first count bytes and the last of them, read as the reference reads them: a
// byte past the end of the file counts as FF. False with the cause in *cause when the file cannot be read.
bool reference_prefix(const char* path, int count, uint32_t init, uint32_t poly, uint32_t* crc, int* last,
                      std::string* cause) {
    std::vector<uint8_t> data;
    if (!read_padded_data(path, count, &data, cause)) return false;
    *crc = cpp_crc_of(data, init, poly);
    *last = data.empty() ? 0xFF : data.back();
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
        const CrcOutcome outcome = fpga_crc_exchange(path, count, init, poly, result);
        if (outcome.produced) return true;
        search.failure = outcome.failure_text();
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
        std::string cause;
        if (!reference_prefix(path, count, init, poly, &reference, &last, &cause)) {
            search.end = FpgaSearch::End::failed;
            search.failure = CrcOutcome::failure("Can't open data file", cause).failure_text();
            return false;
        }
        *agree = board == reference;
        if (!*agree) differing_answer = board;
        return true;
    });
    if (!search.range.found()) return search;
    const int bytes = search.range.differ;
    std::string cause;
    if (!reference_prefix(path, bytes, init, poly, &reference, &last, &cause)) {
        search.end = FpgaSearch::End::failed;
        search.failure = CrcOutcome::failure("Can't open data file", cause).failure_text();
        return search;
    }
    search.parting = Parting{bytes, last, differing_answer, reference};
    search.end = FpgaSearch::End::found;
    return search;
}

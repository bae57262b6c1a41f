// The board's search: each probe a complete exchange over a range of the data, from the start value it is given.
#include "diagnosis/locate_fpga.h"

#include <string>
#include <vector>

#include "platform/interruption.h"
#include "report/status_line.h"
#include "stages/fpga_crc32.h"

FpgaSearch locate_fpga_parting(const std::vector<uint8_t>& data, const std::vector<uint32_t>& reference,
                               uint32_t poly, uint32_t answer, const std::string& what) {
    StatusLine status;
    const ExchangeShown shown = [&](int exchange, int planned) {
        status.show("locating " + what + ": exchange " + std::to_string(exchange) + " of about " +
                    std::to_string(planned));
    };
    // Each exchange whose header went out: its count and the range of the data it carried.
    struct Sent {
        int exchange;
        int from;
        int to;
    };
    std::vector<Sent> sent;
    const BoardProbe probe = [&](uint32_t start, int from, int to) {
        const std::vector<uint8_t> range(data.begin() + from, data.begin() + to);
        BoardAnswer answered;
        const int before = fpga_headers_sent();
        const CrcOutcome outcome = fpga_crc_exchange(range, start, poly, &answered.value);
        if (fpga_headers_sent() != before) sent.push_back({fpga_headers_sent(), from, to});
        if (outcome.produced) {
            answered.kind = BoardAnswer::Kind::answered;
        } else {
            answered.kind = interruption_requested() ? BoardAnswer::Kind::interrupted : BoardAnswer::Kind::failed;
            answered.failure = outcome;
        }
        return answered;
    };
    FpgaSearch search = search_board_parting(data, reference, poly, answer, probe, shown);
    if (search.end != FpgaSearch::End::found) return search;
    const long byte = search.parting.bytes - 1;
    for (const Sent& each : sent) {
        if (each.from <= byte && byte < each.to) {
            search.carrying_exchange = each.exchange;
            search.carried_at = byte - each.from;
        }
    }
    if (search.parting.bytes != 1) return search;
    // Parting at the first byte: the header and the engine's load are asked alone, by an exchange of no data.
    shown(search.exchanges + 1, search.exchanges + 1);
    const BoardAnswer back = probe(reference[0], 0, 0);
    ++search.exchanges;
    if (back.kind == BoardAnswer::Kind::answered) {
        search.start_asked = true;
        search.start_answer = back.value;
    } else if (back.kind == BoardAnswer::Kind::interrupted) {
        search.end = FpgaSearch::End::interrupted;
    }
    return search;
}

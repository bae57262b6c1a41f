// The board's exchange loop: bytes and breaks from the line, framed and answered, with the chosen fault.
#include "board.h"

#include <cstdio>
#include <string>

#include "framer.h"
#include "line_reader.h"

namespace {

std::string describe(const WireHeader& h, size_t data_count) {
    char text[80];
    snprintf(text, sizeof text, "header %02X %02X %02X %02X %02X %02X %02X %02X, %zu data bytes", h[0], h[1], h[2],
             h[3], h[4], h[5], h[6], h[7], data_count);
    return text;
}

// A break ends the exchange in progress: a whole one is answered as the fault allows, and logged.
void end_exchange(const BoardLine& line, Framer& framer, Fault fault) {
    size_t dropped = 0;
    const std::optional<Exchange> exchange = framer.end(&dropped);
    if (!exchange) {
        if (dropped > 0) fprintf(stderr, "virtual_board: %zu bytes without a whole header dropped\n", dropped);
        return;
    }
    const Answer answer = answer_for(exchange->crc, fault);
    char result[32];
    snprintf(result, sizeof result, ", result %08X", exchange->crc);
    std::string outcome = result + answer.note;
    if (!answer.bytes.empty() && !write_line(line, answer.bytes.data(), answer.bytes.size())) {
        outcome += ", but the line did not take it";
    }
    fprintf(stderr, "virtual_board: %s%s\n", describe(exchange->header, exchange->data_count).c_str(),
            outcome.c_str());
}

}  // namespace

ServeEnd serve(const BoardLine& line, const BoardOptions& options) {
    Framer framer;
    LineReader reader(line, options.silence);
    for (;;) {
        const LineEvent event = reader.next(!framer.empty());
        if (event.kind == LineEvent::Kind::line_failed) return ServeEnd::line_failed;
        if (event.kind == LineEvent::Kind::line_break) {
            end_exchange(line, framer, options.fault);
            continue;
        }
        if (framer.add(event.byte)) {
            const std::vector<uint8_t> extra = after_header(options.fault);
            if (!extra.empty() && !write_line(line, extra.data(), extra.size())) {
                fprintf(stderr, "virtual_board: the line did not take the junk\n");
            }
        }
        if (hangs_up(options.fault, framer.data_count())) {
            size_t dropped = 0;
            const std::optional<Exchange> exchange = framer.end(&dropped);
            fprintf(stderr, "virtual_board: %s, hung up\n", describe(exchange->header, exchange->data_count).c_str());
            return ServeEnd::hung_up;
        }
    }
}

// The board's exchange loop: bytes and breaks from the line go into the gateware, and what it sends goes back.
#include "virtual_board/board.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "virtual_board/exchange_log.h"
#include "virtual_board/line_io.h"
#include "virtual_board/simulation/board_simulation.h"

namespace {

// A break as the program makes it: 100 ms, 11,520 bit times at 115,200 baud. Nothing shorter reaches the
// gateware as a break: the line that stands for it says nothing of its length.
constexpr long break_bit_times = 11520;
// After a break the gateware answers within a few bit times; this long a quiet line means it will not.
constexpr long answer_quiet_bit_times = 200;

std::string describe(const WireHeader& h, size_t data_count) {
    char text[80];
    snprintf(text, sizeof text, "header %02X %02X %02X %02X %02X %02X %02X %02X, %zu data bytes", h[0], h[1], h[2],
             h[3], h[4], h[5], h[6], h[7], data_count);
    return text;
}

std::string hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char digits[3];
    for (const uint8_t b : bytes) {
        snprintf(digits, sizeof digits, "%02X", b);
        text += digits;
    }
    return text;
}

void send_to_line(const LineIo& io, const std::vector<uint8_t>& bytes, const char* what) {
    if (!io.write(bytes)) fprintf(stderr, "virtual_board: the line did not take %s\n", what);
}

void send_to_gateware(BoardSimulation& gateware, uint8_t byte) {
    if (!gateware.send_byte(byte)) fprintf(stderr, "virtual_board: the gateware took no byte\n");
}

// The host closed the line in the middle of an exchange: the gateware gets the break that the next host's
// opening break would be on a real line, and what it answers goes nowhere, as no host asked for it.
void abandon_exchange(BoardSimulation& gateware, ExchangeLog& log) {
    gateware.send_break(break_bit_times);
    gateware.wait_for_bytes(wire_result_size, answer_quiet_bit_times);
    gateware.take_received();
    size_t dropped = 0;
    const std::optional<Exchange> exchange = log.end(&dropped);
    if (!exchange) {
        if (dropped > 0) fprintf(stderr, "virtual_board: %zu bytes without a whole header dropped\n", dropped);
        return;
    }
    fprintf(stderr, "virtual_board: %s, ended by the host's close, no answer sent\n",
            describe(exchange->header, exchange->data_count).c_str());
}

// A break ends the exchange in progress: the gateware gets it and answers; the answer goes to the line as the
// faults shape it, and the exchange to the log (with framing_note after it).
void end_exchange(const LineIo& io, BoardSimulation& gateware, ExchangeLog& log, Faults& faults,
                  const char* framing_note = "") {
    gateware.send_break(break_bit_times);
    gateware.wait_for_bytes(wire_result_size, answer_quiet_bit_times);
    const std::vector<uint8_t> answer = gateware.take_received();
    size_t dropped = 0;
    const std::optional<Exchange> exchange = log.end(&dropped);
    if (!exchange) {
        if (dropped > 0) fprintf(stderr, "virtual_board: %zu bytes without a whole header dropped\n", dropped);
        send_to_line(io, answer, "bytes the gateware sent");
        return;
    }
    if (answer.size() != wire_result_size) {
        fprintf(stderr, "virtual_board: %s, but the gateware answered %zu bytes: %s\n",
                describe(exchange->header, exchange->data_count).c_str(), answer.size(), hex(answer).c_str());
        send_to_line(io, answer, "the answer");
        return;
    }
    const Answer shaped = faults.answer(get_big_endian(answer.data()));
    std::string outcome = ", result " + hex(answer) + shaped.note;
    if (shaped.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(shaped.delay_ms));
    if (!io.write(shaped.bytes)) outcome += ", but the line did not take it";
    fprintf(stderr, "virtual_board: %s%s%s\n", describe(exchange->header, exchange->data_count).c_str(),
            outcome.c_str(), framing_note);
}

// The board hangs up on purpose in the middle of the data.
void hang_up(ExchangeLog& log) {
    size_t dropped = 0;
    const std::optional<Exchange> exchange = log.end(&dropped);
    fprintf(stderr, "virtual_board: %s, hung up\n", describe(exchange->header, exchange->data_count).c_str());
}

}  // namespace

ServeEnd serve(const BoardLine& line, const BoardOptions& options) {
    const std::unique_ptr<BoardSimulation> gateware = BoardSimulation::make(options.clocks_per_bit, options.trace_path);
    if (!gateware) throw std::invalid_argument("no gateware at " + std::to_string(options.clocks_per_bit) + " clocks per bit");
    // The gateware takes a header only after a break. The line reports a quiet span as a break only once an
    // exchange is open, and a pseudo-terminal carries no breaks at all, so the host's first break may never show:
    // the quiet line since the board came up stands for it.
    gateware->send_break(break_bit_times);
    LineIo io(line, options.silence, options.stop_fd);
    Faults faults = options.faults;
    ExchangeLog log;
    for (;;) {
        const LineEvent event = io.next(!log.empty());
        switch (event.kind) {
            case LineEvent::Kind::line_failed: return ServeEnd::line_failed;
            case LineEvent::Kind::stopped: return ServeEnd::stopped;
            case LineEvent::Kind::host_closed: abandon_exchange(*gateware, log); continue;
            case LineEvent::Kind::line_break:
                // A program between the host and the board (a pty pair, a bridge) that hides every purge, open
                // and close leaves the silence alone to frame exchanges, and the log says so.
                end_exchange(io, *gateware, log, faults,
                             event.by_silence && line.packet_mode
                                 ? ", framed by silence alone (no purge and no close showed)"
                                 : "");
                continue;
            case LineEvent::Kind::byte: break;
        }
        // The header's bytes, and once it is in, what the board sends at once.
        if (!log.in_data()) {
            send_to_gateware(*gateware, faults.header_byte(log.header_count(), event.byte));
            if (log.add(event.byte)) send_to_line(io, faults.after_header(), "the junk");
            continue;
        }
        // A data byte, as the line lets it through; then the board goes on, answers or hangs up.
        uint8_t byte = event.byte;
        if (!faults.passes_line(log.data_count(), &byte)) continue;
        send_to_gateware(*gateware, byte);
        log.add(byte);
        switch (faults.after_data(log.data_count())) {
            case Faults::Next::go_on: break;
            case Faults::Next::answer_now: end_exchange(io, *gateware, log, faults); break;
            case Faults::Next::hang_up: hang_up(log); return ServeEnd::hung_up;
        }
    }
}

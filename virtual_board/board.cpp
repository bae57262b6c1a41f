// The board's behaviour: frames exchanges by breaks (or silences standing for them) and answers each.
#include "board.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "board_engine.h"
#include "framer.h"

namespace {

using steady = std::chrono::steady_clock;

constexpr size_t hangup_after = 1000;
constexpr unsigned char junk[4] = {0xDE, 0xAD, 0xBE, 0xEF};

std::string describe(const Frame& frame) {
    char text[64];
    const uint8_t* h = frame.header;
    snprintf(text, sizeof text, "header %02X %02X %02X %02X %02X %02X %02X %02X, %zu data bytes", h[0], h[1],
             h[2], h[3], h[4], h[5], h[6], h[7], frame.data.size());
    return text;
}

std::string hex32(uint32_t value) {
    char text[16];
    snprintf(text, sizeof text, "%08X", value);
    return text;
}

// Computes the frame's CRC and answers it, most significant byte first, as the fault allows.
void answer(const BoardLine& line, const Frame& frame, const BoardOptions& options) {
    const uint32_t crc = engine_crc(frame.poly, frame.init, frame.data);
    std::string outcome = ", result " + hex32(crc);
    uint32_t sent = crc;
    size_t count = 4;
    switch (options.fault) {
        case Fault::mute:
            count = 0;
            outcome += ", not sent";
            break;
        case Fault::short_answer:
            count = 2;
            outcome += ", only its first 2 bytes sent";
            break;
        case Fault::flip:
            sent ^= 1u << 16;
            outcome += ", sent as " + hex32(sent) + " with bit 16 flipped";
            break;
        case Fault::junk:
            outcome += ", after junk DE AD BE EF during the data";
            break;
        case Fault::none:
        case Fault::hangup:
            break;
    }
    const unsigned char bytes[4] = {static_cast<unsigned char>(sent >> 24), static_cast<unsigned char>(sent >> 16),
                                    static_cast<unsigned char>(sent >> 8), static_cast<unsigned char>(sent)};
    if (count > 0 && !write_line(line, bytes, count)) outcome += ", but the line did not take it";
    fprintf(stderr, "virtual_board: %s%s\n", describe(frame).c_str(), outcome.c_str());
}

// A break ends the exchange in progress.
void end_exchange(const BoardLine& line, Framer& framer, const BoardOptions& options) {
    size_t dropped = 0;
    const std::optional<Frame> frame = framer.end(&dropped);
    if (frame) {
        answer(line, *frame, options);
    } else if (dropped > 0) {
        fprintf(stderr, "virtual_board: %zu bytes without a whole header dropped\n", dropped);
    }
}

// Milliseconds until the quiet line counts as a break, or -1 to wait for the next byte for ever.
int poll_timeout(const Framer& framer, steady::time_point last_byte, const BoardOptions& options) {
    if (framer.empty()) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(last_byte + options.silence - steady::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

ServeEnd serve(const BoardLine& line, const BoardOptions& options) {
    Framer framer;
    MarkedLine marks;
    steady::time_point last_byte = steady::now();
    unsigned char chunk[4096];
    for (;;) {
        pollfd entry{line.fd, POLLIN, 0};
        const int ready = poll(&entry, 1, poll_timeout(framer, last_byte, options));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return ServeEnd::line_failed;
        if (ready == 0) {
            end_exchange(line, framer, options);
            continue;
        }
        const ssize_t n = read(line.fd, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return ServeEnd::line_failed;
        last_byte = steady::now();
        for (ssize_t i = 0; i < n; ++i) {
            uint8_t byte = chunk[i];
            const MarkedLine::Item item =
                line.marked_breaks ? marks.feed(chunk[i], &byte) : MarkedLine::Item::byte;
            if (item == MarkedLine::Item::line_break) {
                end_exchange(line, framer, options);
            } else if (item == MarkedLine::Item::byte) {
                if (framer.add(byte) && options.fault == Fault::junk && !write_line(line, junk, sizeof junk))
                    fprintf(stderr, "virtual_board: the line did not take the junk\n");
                if (options.fault == Fault::hangup && framer.data_count() == hangup_after) {
                    size_t dropped = 0;
                    const std::optional<Frame> frame = framer.end(&dropped);
                    fprintf(stderr, "virtual_board: %s, hung up\n", describe(*frame).c_str());
                    return ServeEnd::hung_up;
                }
            }
        }
    }
}

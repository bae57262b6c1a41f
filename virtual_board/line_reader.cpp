// Reading the board's line in chunks, decoding break marks, and timing the quiet spans between bytes.
#include "line_reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

LineEvent LineReader::next(bool exchange_open) {
    for (;;) {
        while (next_ < length_) {
            const uint8_t raw = chunk_[next_++];
            uint8_t byte = raw;
            const MarkedLine::Item item = line_.marked_breaks ? marks_.feed(raw, &byte) : MarkedLine::Item::byte;
            if (item == MarkedLine::Item::byte) return {LineEvent::Kind::byte, byte};
            if (item == MarkedLine::Item::line_break) return {LineEvent::Kind::line_break, 0};
        }
        const Fill filled = fill(exchange_open);
        if (filled == Fill::line_failed) return {LineEvent::Kind::line_failed, 0};
        if (filled == Fill::stopped) return {LineEvent::Kind::stopped, 0};
        if (length_ == 0) return {LineEvent::Kind::line_break, 0};
    }
}

LineReader::Fill LineReader::fill(bool exchange_open) {
    next_ = 0;
    length_ = 0;
    for (;;) {
        int timeout = -1;
        if (exchange_open) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(last_byte_ + silence_ - std::chrono::steady_clock::now());
            timeout = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        pollfd entries[2] = {{line_.fd, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
        const int ready = poll(entries, 2, timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return Fill::line_failed;
        if (entries[1].revents != 0) return Fill::stopped;
        if (ready == 0) return Fill::filled;  // quiet for the whole span
        const ssize_t n = read(line_.fd, chunk_, sizeof chunk_);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return Fill::line_failed;
        length_ = n;
        last_byte_ = std::chrono::steady_clock::now();
        return Fill::filled;
    }
}

// Reading the board's line in chunks (decoding break marks and packet status, timing the quiet spans), and
// writing to it.
#include "virtual_board/line_io.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

using steady = std::chrono::steady_clock;

int milliseconds_until(steady::time_point when) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - steady::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

LineEvent LineIo::next(bool exchange_open) {
    for (;;) {
        while (next_ < length_) {
            const uint8_t raw = chunk_[next_++];
            if (owed_to_close_ > 0) --owed_to_close_;
            uint8_t byte = raw;
            const MarkedLine::Item item = line_.marked_breaks ? marks_.feed(raw, &byte) : MarkedLine::Item::byte;
            if (item == MarkedLine::Item::byte) return {LineEvent::Kind::byte, byte};
            if (item == MarkedLine::Item::line_break) return {LineEvent::Kind::line_break, 0};
        }
        switch (fill(exchange_open)) {
            case Fill::filled: break;
            case Fill::quiet: return {LineEvent::Kind::line_break, 0, true};
            case Fill::lifted: return {LineEvent::Kind::line_break, 0};
            case Fill::closed: return {LineEvent::Kind::host_closed, 0};
            case Fill::line_failed: return {LineEvent::Kind::line_failed, 0};
            case Fill::stopped: return {LineEvent::Kind::stopped, 0};
        }
    }
}

void LineIo::take_packet(ssize_t n) {
    if (chunk_[0] == TIOCPKT_DATA) {
        next_ = 1;
        length_ = n;
        last_byte_ = steady::now();
        return;
    }
    // A status alone: the host's tcflush(TCIFLUSH), PurgeComm or ser2net's purge of the device.
    if ((chunk_[0] & TIOCPKT_FLUSHREAD) != 0 && !purged_) {
        purged_ = true;
        purges_show_ = true;
        purged_since_ = steady::now();
    }
}

void LineIo::take_opens_and_closes() {
    if (!hosts_.all_closed(line_.watch_fd, line_.path)) return;
    // Whatever the pseudo-terminal still holds was written before that close: the close waits for it.
    int unread = 0;
    if (ioctl(line_.fd, FIONREAD, &unread) != 0) unread = 0;
    owed_to_close_ = (length_ - next_) + unread;
    closed_ = true;
    closed_since_ = steady::now();
}

bool LineIo::bytes_waiting() const {
    int unread = 0;
    return ioctl(line_.fd, FIONREAD, &unread) == 0 && unread > 0;
}

bool LineIo::close_due() const {
    if (!closed_ || owed_to_close_ > 0) return false;
    return hosts_.holders() > 0 || steady::now() >= std::max(last_byte_, closed_since_) + settle;
}

LineIo::Fill LineIo::fill(bool exchange_open) {
    next_ = 0;
    length_ = 0;
    // The silence is the line found empty for its whole span, counted from now: the time the board took to
    // simulate the chunk it read last (longer under load) is not the host's.
    const steady::time_point listening_since = steady::now();
    for (;;) {
        if (!exchange_open) purged_ = false;  // nothing open to end
        // Everyone has gone: the exchange ends unanswered, as the next host's opening break would end it, even
        // where the host purged first (a board stopped across the host's wait for the answer).
        if (close_due()) {
            closed_ = false;
            purged_ = false;
            if (exchange_open) return Fill::closed;
            continue;
        }
        int timeout = -1;
        if (closed_ && owed_to_close_ > 0) {
            // The bytes are on the line, so a poll returns at once; a quiet settle says they were not there.
            timeout = static_cast<int>(settle.count());
        } else if (closed_) {
            timeout = milliseconds_until(std::max(last_byte_, closed_since_) + settle);
        } else if (purged_) {
            timeout = milliseconds_until(std::max(last_byte_, purged_since_) + settle);
        } else if (exchange_open && !purges_show_) {
            timeout = milliseconds_until(std::max(last_byte_, listening_since) + silence_);
        }
        pollfd entries[3] = {{line_.fd, POLLIN, 0}, {stop_fd_, POLLIN, 0}, {line_.watch_fd, POLLIN, 0}};
        const int ready = poll(entries, 3, timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return Fill::line_failed;
        if (entries[1].revents != 0) return Fill::stopped;
        if (ready == 0) {
            if (closed_) {
                owed_to_close_ = 0;
                continue;  // due now
            }
            // The purge came first: the board answers as the break is lifted, whether the host is still there.
            if (purged_) {
                purged_ = false;
                return Fill::lifted;
            }
            if (bytes_waiting()) continue;  // come in since the poll's last look: not a quiet line
            return Fill::quiet;             // quiet for the whole span
        }
        if (entries[2].revents != 0) take_opens_and_closes();
        if (entries[0].revents == 0) continue;
        const ssize_t n = read(line_.fd, chunk_, sizeof chunk_);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return Fill::line_failed;
        if (!line_.packet_mode) {
            length_ = n;
            last_byte_ = steady::now();
            return Fill::filled;
        }
        take_packet(n);
        if (length_ > next_) return Fill::filled;
    }
}

bool LineIo::write(const std::vector<uint8_t>& bytes) const {
    const auto deadline = steady::now() + std::chrono::seconds(2);
    size_t done = 0;
    while (done < bytes.size()) {
        const int left = milliseconds_until(deadline);
        if (left <= 0) return false;
        pollfd entry{line_.fd, POLLOUT, 0};
        if (poll(&entry, 1, left) <= 0) continue;
        const ssize_t n = ::write(line_.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

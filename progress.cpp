// The progress line: bytes sent, rate and time left, redrawn at most ten times a second.
#include "progress.h"

#include <cstdio>

#include "console.h"

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int bytes_between_checks = 256;
constexpr std::chrono::milliseconds redraw_interval{100};

// 51200 as "51,200".
std::string grouped(int value) {
    std::string digits = std::to_string(value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

}  // namespace

Progress::Progress(std::string what, int total)
    : what_(std::move(what)), total_(total), shown_(total > 0 && console_stderr_is_terminal()),
      start_(clock_type::now()), last_drawn_(start_) {}

void Progress::redraw(int done) {
    next_check_ = done + bytes_between_checks;
    const auto now = clock_type::now();
    if (now - last_drawn_ < redraw_interval && done < total_) return;
    last_drawn_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? done / seconds : 0;
    char text[160];
    int length = snprintf(text, sizeof text, "%s: %s of %s bytes sent", what_.c_str(), grouped(done).c_str(),
                          grouped(total_).c_str());
    if (rate > 0 && length > 0 && static_cast<size_t>(length) < sizeof text) {
        snprintf(text + length, sizeof text - static_cast<size_t>(length), ", %.1f KB/s, %.1f s left", rate / 1000,
                 (total_ - done) / rate);
    }
    const std::string line = text;
    // Spaces over whatever a longer line before it left behind.
    const size_t pad = drawn_width_ > line.size() ? drawn_width_ - line.size() : 0;
    fprintf(stderr, "\r%s%*s", line.c_str(), static_cast<int>(pad), "");
    drawn_width_ = line.size();
}

void Progress::clear() {
    if (!shown_ || drawn_width_ == 0) return;
    fprintf(stderr, "\r%*s\r", static_cast<int>(drawn_width_), "");
    drawn_width_ = 0;
}

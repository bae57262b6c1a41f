// The progress line: each step of the exchange, with bytes sent, rate and time left, redrawn ten times a second.
#include "progress.h"

#include <cstdio>

#include "console.h"

namespace {

using clock_type = std::chrono::steady_clock;

constexpr std::chrono::milliseconds redraw_interval{100};

// 51200 as "51,200".
std::string grouped(int value) {
    std::string digits = std::to_string(value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

double seconds_since(clock_type::time_point then) {
    return std::chrono::duration<double>(clock_type::now() - then).count();
}

}  // namespace

Progress::Progress(std::string what, int total, bool shown)
    : what_(std::move(what)), total_(total), shown_(shown && console_stderr_is_terminal()), start_(clock_type::now()),
      step_start_(start_) {
    if (!shown_) return;
    draw_now();
    redrawer_ = std::thread([this] { redraw_until_stopped(); });
}

Progress::~Progress() {
    if (!shown_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    redrawer_.join();
    // Takes the line away, so that the next line of output starts on a clean line.
    if (drawn_width_ > 0) fprintf(stderr, "\r%*s\r", static_cast<int>(drawn_width_), "");
}

void Progress::sending_data() { enter(Step::data); }

void Progress::sending_closing_break() { enter(Step::closing_break); }

void Progress::waiting_for_result(std::chrono::milliseconds limit) {
    if (!shown_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        wait_limit_ = limit;
    }
    enter(Step::waiting);
}

void Progress::finished() { enter(Step::finished); }

void Progress::enter(Step step) {
    if (!shown_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    step_ = step;
    step_start_ = clock_type::now();
    draw_locked();
}

void Progress::draw_now() {
    std::lock_guard<std::mutex> lock(mutex_);
    draw_locked();
}

void Progress::redraw_until_stopped() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, redraw_interval, [this] { return stopping_; })) draw_locked();
}

std::string Progress::text_locked() const {
    char text[160];
    const double step_seconds = seconds_since(step_start_);
    switch (step_) {
        case Step::opening_break:
            snprintf(text, sizeof text, "%s: sending the opening break", what_.c_str());
            break;
        case Step::data: {
            const int done = done_.load(std::memory_order_relaxed);
            int length = snprintf(text, sizeof text, "%s: %s of %s bytes sent", what_.c_str(), grouped(done).c_str(),
                                  grouped(total_).c_str());
            const double rate = step_seconds > 0 ? done / step_seconds : 0;
            if (rate > 0 && length > 0 && static_cast<size_t>(length) < sizeof text) {
                snprintf(text + length, sizeof text - static_cast<size_t>(length), ", %.1f KB/s, %.1f s left",
                         rate / 1000, (total_ - done) / rate);
            }
            break;
        }
        case Step::closing_break:
            snprintf(text, sizeof text, "%s: sending the closing break", what_.c_str());
            break;
        case Step::waiting:
            snprintf(text, sizeof text, "%s: waiting for the result: %.1f of %g s", what_.c_str(), step_seconds,
                     std::chrono::duration<double>(wait_limit_).count());
            break;
        case Step::finished:
            snprintf(text, sizeof text, "%s: result received after %.1f s", what_.c_str(), seconds_since(start_));
            break;
    }
    return text;
}

void Progress::draw_locked() {
    const std::string line = text_locked();
    // Spaces over whatever a longer line before it left behind.
    const size_t pad = drawn_width_ > line.size() ? drawn_width_ - line.size() : 0;
    fprintf(stderr, "\r%s%*s", line.c_str(), static_cast<int>(pad), "");
    fflush(stderr);
    drawn_width_ = line.size();
}

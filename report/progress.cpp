// The progress line: each step of the exchange, with bytes sent, rate and time left, redrawn ten times a second.
#include "report/progress.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "platform/console.h"

namespace {

using clock_type = std::chrono::steady_clock;

constexpr std::chrono::milliseconds redraw_interval{100};

double seconds_since(clock_type::time_point then) {
    return std::chrono::duration<double>(clock_type::now() - then).count();
}

}  // namespace

Progress::Progress(std::string what, int total, bool shown)
    : what_(std::move(what)), total_(total), line_(shown), shown_(line_.shown()), start_(clock_type::now()),
      step_start_(start_) {
    if (!shown_) return;
    draw_now();
    try {
        redrawer_ = std::thread([this] { redraw_until_stopped(); });
        redrawing_ = true;
    } catch (const std::system_error&) {
        // No thread to be had: the line is drawn at each step alone, and the exchange goes on.
    }
}

Progress::~Progress() {
    if (!shown_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (redrawing_) redrawer_.join();
    // Takes the line away, so that the next line of output starts on a clean line.
    line_.clear();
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
    if (step == Step::finished) waited_for_result_ = seconds_since(step_start_);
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

std::string Progress::text_locked(int columns) const {
    ProgressMoment moment;
    moment.step = step_;
    moment.done = done_.load(std::memory_order_relaxed);
    moment.total = total_;
    moment.seconds = step_ == Step::finished ? waited_for_result_ : seconds_since(step_start_);
    moment.wait_limit = std::chrono::duration<double>(wait_limit_).count();
    return progress_text(what_, moment, columns);
}

void Progress::draw_locked() {
    const int columns = console_stderr_columns();
    line_.show(text_locked(columns), columns);
}

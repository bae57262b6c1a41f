// The progress of one FPGA computation, on one line of standard error that updates in place.
#ifndef REPORT_PROGRESS_H_
#define REPORT_PROGRESS_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "report/progress_text.h"
#include "report/status_line.h"

// Shown only where standard error is a terminal; elsewhere it prints nothing at all. The line is drawn as
// each step of the exchange begins and then every 100 ms while it lasts, so that it moves even while a break
// or a read keeps the exchange waiting; nothing else may write to standard error while it is shown. Each drawing
// fits the terminal's width as it is then, and never wraps. Where no thread can be started to redraw it (a
// process limit, little address space), it is drawn as each step begins and every 1,024 data bytes instead:
// the progress line never ends the run.
class Progress {
  public:
    // Starts with the opening break, drawn at once; total is the count of data bytes. Not shown, it prints
    // nothing even on a terminal (for an exchange that another line reports).
    Progress(std::string what, int total, bool shown = true);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // The header and the data go out.
    void sending_data();
    // done of the total data bytes have gone; the last one is drawn at once.
    void update(int done) {
        if (!shown_) return;
        done_.store(done, std::memory_order_relaxed);
        if (done == total_ || (!redrawing_ && done % 1024 == 0)) draw_now();
    }
    void sending_closing_break();
    // The board's answer may take up to limit.
    void waiting_for_result(std::chrono::milliseconds limit);
    // The result came.
    void finished();

  private:
    using Step = ProgressMoment::Step;
    void enter(Step step);
    void draw_now();
    void draw_locked();
    std::string text_locked(int columns) const;
    void redraw_until_stopped();

    const std::string what_;
    const int total_;
    StatusLine line_;  // drawn under mutex_
    const bool shown_;
    const std::chrono::steady_clock::time_point start_;
    std::atomic<int> done_{0};
    std::mutex mutex_;  // over everything below, and over the line
    std::condition_variable wake_;
    bool stopping_ = false;
    Step step_ = Step::opening_break;
    std::chrono::steady_clock::time_point step_start_;
    std::chrono::milliseconds wait_limit_{0};
    double waited_for_result_ = 0;  // seconds from the closing break to the result
    std::thread redrawer_;
    bool redrawing_ = false;  // whether redrawer_ runs
};

#endif  // REPORT_PROGRESS_H_

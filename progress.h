// The progress of one FPGA computation, on one line of standard error that updates in place.
#ifndef PROGRESS_H_
#define PROGRESS_H_

#include <chrono>
#include <string>

// Shown only where standard error is a terminal; elsewhere it prints nothing at all.
class Progress {
  public:
    Progress(std::string what, int total);
    ~Progress() { clear(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // done of the total bytes have gone; redraws now and then, not on every byte, and always at the end, so
    // that even a computation over in less than a redraw interval is shown.
    void update(int done) {
        if (shown_ && (done >= next_check_ || done == total_)) redraw(done);
    }
    // Takes the line away, so that the next line of standard output starts on a clean line.
    void clear();

  private:
    void redraw(int done);

    const std::string what_;
    const int total_;
    const bool shown_;
    const std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_drawn_;
    int next_check_ = 0;
    size_t drawn_width_ = 0;
};

#endif  // PROGRESS_H_

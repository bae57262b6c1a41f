// One line of standard error that a long task redraws in place to say how far it is, where a person watches.
#ifndef REPORT_STATUS_LINE_H_
#define REPORT_STATUS_LINE_H_

#include <cstddef>
#include <string>

// Shown only where standard error is a terminal and the line is wanted; elsewhere it prints nothing at all. Cut to
// the terminal's width.
class StatusLine {
  public:
    explicit StatusLine(bool wanted = true);
    ~StatusLine() { clear(); }
    StatusLine(const StatusLine&) = delete;
    StatusLine& operator=(const StatusLine&) = delete;

    void show(const std::string& text);
    // The same, for a text made to fit columns, the terminal's width when it was made.
    void show(const std::string& text, int columns);
    bool shown() const { return shown_; }
    // Takes the line away, so that the next line of output starts on a clean line.
    void clear();

  private:
    const bool shown_;
    size_t drawn_width_ = 0;
};

#endif  // REPORT_STATUS_LINE_H_

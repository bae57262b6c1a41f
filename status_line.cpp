// The status line: the new text over the old one, padded with spaces where the old one was longer.
#include "status_line.h"

#include <cstdio>

#include "console.h"

StatusLine::StatusLine() : shown_(console_stderr_is_terminal()) {}

void StatusLine::show(const std::string& text) {
    if (!shown_) return;
    const size_t pad = drawn_width_ > text.size() ? drawn_width_ - text.size() : 0;
    fprintf(stderr, "\r%s%*s", text.c_str(), static_cast<int>(pad), "");
    drawn_width_ = text.size();
}

void StatusLine::clear() {
    if (!shown_ || drawn_width_ == 0) return;
    fprintf(stderr, "\r%*s\r", static_cast<int>(drawn_width_), "");
    drawn_width_ = 0;
}

// The status line: the new text over the old one, padded with spaces where the old one was longer, cut to the width.
#include "report/status_line.h"

#include <algorithm>
#include <cstdio>

#include "platform/console.h"
#include "report/progress_text.h"

StatusLine::StatusLine(bool wanted) : shown_(wanted && console_stderr_is_terminal()) {}

void StatusLine::show(const std::string& text) {
    if (shown_) show(text, console_stderr_columns());
}

void StatusLine::show(const std::string& text, int columns) {
    if (!shown_) return;
    // Never as far as the terminal's last column, where it would wrap and leave a line behind.
    const size_t room = progress_room(columns);
    const std::string line = text.substr(0, room);
    const size_t covered = std::min(drawn_width_, room);
    const size_t pad = covered > line.size() ? covered - line.size() : 0;
    fprintf(stderr, "\r%s%*s", line.c_str(), static_cast<int>(pad), "");
    fflush(stderr);
    drawn_width_ = line.size();
}

void StatusLine::clear() {
    if (!shown_ || drawn_width_ == 0) return;
    const size_t width = std::min(drawn_width_, progress_room(console_stderr_columns()));
    fprintf(stderr, "\r%*s\r", static_cast<int>(width), "");
    drawn_width_ = 0;
}

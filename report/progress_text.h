// The words of the progress line at one moment of an exchange, in the longest form that fits the terminal.
#ifndef REPORT_PROGRESS_TEXT_H_
#define REPORT_PROGRESS_TEXT_H_

#include <string>

// One moment of a computation's exchange, as the progress line tells it.
struct ProgressMoment {
    enum class Step { opening_break, data, closing_break, waiting, finished };
    Step step = Step::opening_break;
    int done = 0;              // data bytes sent so far
    int total = 0;             // of the data bytes
    double seconds = 0;        // in the step: sending the data, waiting for the result, or the wait the result took
    double wait_limit = 0;     // the longest wait for the result, in seconds
};

// What the line says for what ("FPGA CRC32") at moment, in no more than columns - 1 characters, so that it never
// reaches the terminal's last column, where a terminal may wrap: the longest of its forms that fits, then the
// shortest cut to fit. Columns of 0 (a terminal whose width is unknown) take the longest form.
std::string progress_text(const std::string& what, const ProgressMoment& moment, int columns);

// How many characters a line may hold on a terminal of columns (0: unknown, no limit).
size_t progress_room(int columns);

#endif  // REPORT_PROGRESS_TEXT_H_

// The progress line's forms: each step from its full words down to a few, the first that fits the width chosen.
#include "report/progress_text.h"

#include <cstdio>
#include <limits>
#include <vector>

#include "report/display.h"

namespace {

std::string formatted(const char* format, double value) {
    char text[32];
    snprintf(text, sizeof text, format, value);
    return text;
}

std::string tenths(double seconds) { return formatted("%.1f", seconds); }

// The step's forms, longest first.
std::vector<std::string> forms(const ProgressMoment& moment) {
    using Step = ProgressMoment::Step;
    switch (moment.step) {
        case Step::opening_break: return {"sending the opening break", "opening break"};
        case Step::data: {
            const std::string done = grouped(moment.done), total = grouped(moment.total);
            const double rate = moment.seconds > 0 ? moment.done / moment.seconds : 0;
            if (rate <= 0) return {done + " of " + total + " bytes sent", done + "/" + total + " bytes", done};
            const std::string left = tenths((moment.total - moment.done) / rate) + " s left";
            return {done + " of " + total + " bytes sent, " + formatted("%.1f", rate / 1000) + " KB/s, " + left,
                    done + " of " + total + " bytes, " + left, done + "/" + total + " bytes", done};
        }
        case Step::closing_break: return {"sending the closing break", "closing break"};
        case Step::waiting: {
            const std::string wait = tenths(moment.seconds) + " of " + formatted("%g", moment.wait_limit) + " s";
            return {"waiting for the result: " + wait, "result: " + wait, tenths(moment.seconds) + " s"};
        }
        case Step::finished: {
            const std::string waited = tenths(moment.seconds) + " s";
            return {"result after the closing break: " + waited, "result after break: " + waited, "result"};
        }
    }
    return {""};
}

}  // namespace

size_t progress_room(int columns) {
    return columns > 0 ? static_cast<size_t>(columns - 1) : std::numeric_limits<size_t>::max();
}

std::string progress_text(const std::string& what, const ProgressMoment& moment, int columns) {
    const size_t room = progress_room(columns);
    const std::vector<std::string> words = forms(moment);
    for (const std::string& form : words) {
        const std::string line = what + ": " + form;
        if (line.size() <= room) return line;
    }
    return (what + ": " + words.back()).substr(0, room);
}

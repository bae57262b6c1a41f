// The run's record: each set's computations in the order the stages made them, each with its own time.
#include "report/run_record.h"

namespace {

double seconds_between(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

}  // namespace

// The wall clock gives the report's timestamp; durations come from the steady clock, which a
// change of the system time cannot bend.
RunRecord::RunRecord()
    : started_at_(std::time(nullptr)), started_(std::chrono::steady_clock::now()), last_(started_) {
    for (const Computation& set : run_computations()) add(set);
}

void RunRecord::add(const Computation& set) {
    sets_.push_back(set);
    // Replaces whatever id the caller's set carried: the third set gets 2, which also indexes its
    // row in computed_.
    sets_.back().id = static_cast<int>(sets_.size()) - 1;
    computed_.emplace_back();
}

void RunRecord::computed(Stage stage, int set, const CrcOutcome& outcome, uint32_t value) {
    const auto now = std::chrono::steady_clock::now();
    computed_.at(static_cast<size_t>(set))[static_cast<int>(stage)] =
        Computed{true, outcome, outcome.produced ? value : 0, seconds_between(last_, now)};
    // The next computation is timed from here: ends at 2.0 s and 5.5 s after the start give 2.0
    // and 3.5.
    last_ = now;
}

const RunRecord::Computed& RunRecord::at(Stage stage, int set) const {
    return computed_.at(static_cast<size_t>(set))[static_cast<int>(stage)];
}

double RunRecord::seconds_so_far() const { return seconds_between(started_, std::chrono::steady_clock::now()); }

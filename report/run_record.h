// The run's record: for each parameter set and stage what its computation gave, its value and its time.
#ifndef REPORT_RUN_RECORD_H_
#define REPORT_RUN_RECORD_H_

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "crc/computations.h"
#include "crc/crc_outcome.h"

// Everything the reports say about the run, kept once: the verdict, the JUnit report and the failure report read
// it, and the run writes each computation into it through one call (computed).
class RunRecord {
  public:
    // One computation as it was made.
    struct Computed {
        bool made = false;    // false for a computation never made (the run ended before it)
        CrcOutcome outcome;   // its result's byte count, or its failure line and cause
        uint32_t value = 0;   // the register it gave, where it gave one
        double seconds = 0;   // the time since the computation before it (or since the run started)
    };
    // What +locate found for a stage's pair of a set.
    struct Finding {
        Stage stage;
        int set;
        std::string words;
    };

    // The run's own two sets, CRC32 and CRC16; the run's clock starts.
    RunRecord();
    // A further set, after those before it: its id is its place.
    void add(const Computation& set);
    const std::vector<Computation>& sets() const { return sets_; }
    const Computation& set(int id) const { return sets_.at(static_cast<size_t>(id)); }

    // How many bytes of the data file the model stage covered: with fewer than the byte limit it covers only
    // those, while the other stages count each missing byte as FF.
    void model_covered(int bytes) { model_bytes_ = bytes; }
    int model_bytes() const { return model_bytes_; }

    // What stage's computation of set gave: value holds its register where the outcome has a result. It took the
    // time since the computation before.
    void computed(Stage stage, int set, const CrcOutcome& outcome, uint32_t value);
    void computed(Stage stage, Crc crc, const CrcOutcome& outcome, uint32_t value) {
        computed(stage, static_cast<int>(crc), outcome, value);
    }
    // A computation of a set, never made where the run has not come to it.
    const Computed& at(Stage stage, int set) const;
    const Computed& at(Stage stage, Crc crc) const { return at(stage, static_cast<int>(crc)); }

    void located(Stage stage, int set, const std::string& words) { findings_.push_back(Finding{stage, set, words}); }
    const std::vector<Finding>& findings() const { return findings_; }

    // When the run started (UTC), and how long it has taken so far in seconds.
    std::time_t started_at() const { return started_at_; }
    double seconds_so_far() const;

  private:
    std::vector<Computation> sets_;
    std::vector<std::array<Computed, 3>> computed_;
    std::vector<Finding> findings_;
    int model_bytes_ = 0;
    std::time_t started_at_;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point last_;
};

#endif  // REPORT_RUN_RECORD_H_

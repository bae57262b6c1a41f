// The run's verdict: what each computation gave, held against the others, as an exit status and one line.
#ifndef REPORT_VERDICT_H_
#define REPORT_VERDICT_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "computations.h"
#include "crc_outcome.h"
#include "exit_status.h"
#include "report/display.h"

class Verdict {
  public:
    // The run's own two sets, CRC32 and CRC16.
    Verdict();
    // A further set, after those before it: its id is its place.
    void add(const Computation& set);
    const std::vector<Computation>& sets() const { return sets_; }

    // How many bytes of the data file the model stage covered: with fewer than the byte limit it covers only
    // those, while the other stages count each missing byte as FF, so its pairs differ by design.
    void model_covered(int bytes) { model_bytes_ = bytes; }

    // A computation's outcome: its value, or the failure line that left it without one.
    void result(Stage stage, int set, uint32_t value);
    void no_result(Stage stage, int set, FailureLine failure);
    void result(Stage stage, Crc crc, uint32_t value) { result(stage, static_cast<int>(crc), value); }
    void no_result(Stage stage, Crc crc, FailureLine failure) { no_result(stage, static_cast<int>(crc), failure); }

    // Whether stage's value of set was held against the reference's and differs: then both values.
    bool differs(Stage stage, int set, uint32_t* value, uint32_t* reference) const;
    bool differs(Stage stage, Crc crc, uint32_t* value, uint32_t* reference) const {
        return differs(stage, static_cast<int>(crc), value, reference);
    }
    // Whether every computation of set gave a value and every pair of it that is compared agrees.
    bool agrees(int set) const;
    // The sets +locate searches: the run's own two where either differs, else the first further set that does.
    std::vector<Computation> sets_to_locate() const;

    // The verdict's words for one pair that differs ("the FPGA stage's CRC32 12345678 differs from the
    // reference's 022CE588"), "" for one that agrees or was not compared.
    std::string difference_words(Stage stage, int set) const;
    std::string difference_words(Stage stage, Crc crc) const { return difference_words(stage, static_cast<int>(crc)); }
    // Whether the model's pairs are held against the reference, and the words that say why not when they are not.
    bool model_compared() const { return model_is_compared(); }
    std::string model_by_design() const;

    int status() const;
    // "all three stages agree: ...", or what differs from what and which computations gave no result, over every
    // set. All 32 bits of each register are compared; where the shown CRC agrees, the whole register is named
    // ("the FPGA stage's CRC16 register 05180001 differs from the reference's 05180000").
    std::string line() const;

  private:
    struct Outcome {
        bool known = false;
        bool produced = false;
        uint32_t value = 0;
        FailureLine failure = FailureLine::none;
    };
    Outcome& at(Stage stage, int set) { return outcomes_.at(static_cast<size_t>(set))[static_cast<int>(stage)]; }
    const Outcome& at(Stage stage, int set) const {
        return outcomes_.at(static_cast<size_t>(set))[static_cast<int>(stage)];
    }
    bool model_is_compared() const;
    // The comparisons that could be made and failed, and the computations without a result.
    std::string mismatches(int set) const;
    std::string missing(int set) const;
    std::string all_mismatches() const;
    std::string all_missing() const;

    std::vector<Computation> sets_;
    std::vector<std::array<Outcome, 3>> outcomes_;
    int model_bytes_ = 0;
};

#endif  // REPORT_VERDICT_H_

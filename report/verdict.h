// The run's verdict: what each computation gave, held against the others, as an exit status and one line.
#ifndef REPORT_VERDICT_H_
#define REPORT_VERDICT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "crc/computations.h"
#include "report/display.h"
#include "report/exit_status.h"
#include "report/run_record.h"

// What the record holds, read as a verdict; it reads the record as it stands at each call.
class Verdict {
  public:
    explicit Verdict(const RunRecord& record) : record_(record) {}
    const RunRecord& record() const { return record_; }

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
    // Whether the model's pairs are held against the reference (on a data file of the byte limit or more: on a
    // shorter one the model covers only its bytes while the others count each missing byte as FF, so its pairs
    // differ by design), and the words that say why not when they are not.
    bool model_compared() const;
    std::string model_by_design() const;

    int status() const;
    // "all three stages agree: ...", or what differs from what and which computations gave no result, over every
    // set. All 32 bits of each register are compared; where the shown CRC agrees, the whole register is named
    // ("the FPGA stage's CRC16 register 05180001 differs from the reference's 05180000").
    std::string line() const;

  private:
    // The comparisons that could be made and failed, and the computations without a result.
    std::string mismatches(int set) const;
    std::string missing(int set) const;
    std::string all_mismatches() const;
    std::string all_missing() const;
    std::string missing_one(Stage stage, int set) const;

    const RunRecord& record_;
};

#endif  // REPORT_VERDICT_H_

// The run's verdict: what each computation gave, held against the others, as an exit status and one line.
#ifndef REPORT_VERDICT_H_
#define REPORT_VERDICT_H_

#include <cstdint>
#include <string>

#include "crc_outcome.h"
#include "report/display.h"

// Exit statuses a script can check.
constexpr int status_agreement = 0;       // every stage gave its results and those that must agree do
constexpr int status_no_result = 1;       // a computation of the reference or FPGA stage gave no result
constexpr int status_data_changed = 1;    // the data file changed during the run: no stage blamed, nothing compared
constexpr int status_mismatch = 2;        // stages that must agree do not (this wins over no_result)
constexpr int status_output_failed = 3;   // standard output could not be written, in a run that was otherwise 0
// The run never started as asked: a bad runtime option or plusarg, or a trace that cannot be made or written (a
// failed write ends the model stage). Nothing compared. 4, the first free: 2, a shell's usage status, is taken.
constexpr int status_not_started = 4;
// The model stage could not open the data file: -1, which Windows shows as ERRORLEVEL -1 and a POSIX shell as 255.
constexpr int status_no_data_file = -1;

enum class Stage { model, reference, fpga };

class Verdict {
  public:
    // How many bytes of the data file the model stage covered: with fewer than the byte limit it covers only
    // those, while the other stages count each missing byte as FF, so its pair differs by design.
    void model_covered(int bytes) { model_bytes_ = bytes; }

    // A computation's outcome: its value, or the failure line that left it without one.
    void result(Stage stage, Crc crc, uint32_t value);
    void no_result(Stage stage, Crc crc, FailureLine failure);

    // Whether stage's crc was held against the reference's and differs: then both values.
    bool differs(Stage stage, Crc crc, uint32_t* value, uint32_t* reference) const;

    // The verdict's words for one pair that differs ("the FPGA stage's CRC32 12345678 differs from the
    // reference's 022CE588"), "" for one that agrees or was not compared.
    std::string difference_words(Stage stage, Crc crc) const;
    // Whether the model's pairs are held against the reference, and the words that say why not when they are not.
    bool model_compared() const { return model_is_compared(); }
    std::string model_by_design() const;

    int status() const;
    // "all three stages agree: ...", or what differs from what and which computations gave no result. All 32
    // bits of each register are compared; where the CRC-16's reported upper half agrees, the whole register is
    // named ("the FPGA stage's CRC16 register 05180001 differs from the reference's 05180000").
    std::string line() const;

  private:
    struct Outcome {
        bool known = false;
        bool produced = false;
        uint32_t value = 0;
        FailureLine failure = FailureLine::none;
    };
    Outcome& at(Stage stage, Crc crc) { return outcomes_[static_cast<int>(stage)][static_cast<int>(crc)]; }
    const Outcome& at(Stage stage, Crc crc) const { return outcomes_[static_cast<int>(stage)][static_cast<int>(crc)]; }
    bool model_is_compared() const;
    // The comparisons that could be made and failed, and the computations without a result.
    std::string mismatches() const;
    std::string missing() const;

    Outcome outcomes_[3][2];
    int model_bytes_ = 0;
};

#endif  // REPORT_VERDICT_H_

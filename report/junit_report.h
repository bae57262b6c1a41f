// +junit: the run as a JUnit XML report, which CI systems show test by test: one case for each pair that must agree.
#ifndef REPORT_JUNIT_REPORT_H_
#define REPORT_JUNIT_REPORT_H_

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "crc_outcome.h"
#include "report/report_file.h"
#include "report/verdict.h"

// The pairs (the model and the FPGA stage each against the reference, for the CRC-32, the CRC-16 and each further
// set) as test cases of one suite: a pair that differs fails with the verdict's words, a pair of which a computation
// gave no result is an error with its cause, the model's pairs on a short data file are no cases (they differ by
// design, which the report's standard output says), and each case takes the time of its two computations, in
// seconds. The suite says when (UTC) and where it ran; its standard output holds the verdict, its standard error
// what +locate found.
class JunitReport {
  public:
    JunitReport();

    // Takes the report's name before the run (ReportFile::prepare).
    bool prepare(const std::string& path, std::string* error) { return file_.prepare(path, error); }
    // What a computation gave; it took the time since the computation before (or since the report was made).
    void computed(Stage stage, int set, const CrcOutcome& outcome);
    void computed(Stage stage, Crc crc, const CrcOutcome& outcome) { computed(stage, static_cast<int>(crc), outcome); }
    // What +locate found for stage's pair of set: its failure's text carries it, and the report's standard error.
    void located(Stage stage, int set, const std::string& finding);
    // The report's text. unmade says why computations that were never made were not ("interrupted by SIGINT in
    // the FPGA stage; nothing compared"); their pairs are errors with those words.
    std::string xml(const Verdict& verdict, const std::string& unmade) const;
    // Puts the report in place (ReportFile::write).
    bool write(const Verdict& verdict, const std::string& unmade, std::string* error) {
        return file_.write(xml(verdict, unmade), error);
    }

  private:
    struct Made {
        bool made = false;
        CrcOutcome outcome;
        double seconds = 0;
    };
    // A set never computed has computations that were never made.
    Made at(Stage stage, int set) const {
        const size_t index = static_cast<size_t>(set);
        return index < made_.size() ? made_[index][static_cast<int>(stage)] : Made{};
    }
    struct Finding {
        Stage stage;
        int set;
        std::string words;
    };
    bool is_case(const Verdict& verdict, Stage stage, const Computation& set) const;
    std::string findings_of(Stage stage, int set) const;
    std::string test_case(const Verdict& verdict, Stage stage, const Computation& set, const std::string& unmade,
                          int* failures, int* errors) const;

    ReportFile file_;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point last_;
    std::vector<std::array<Made, 3>> made_;
    std::vector<Finding> findings_;
    std::string timestamp_;  // when the run started
};

// text with the characters that XML gives a meaning in an element or a double-quoted attribute escaped, and each
// byte of what XML cannot hold as '?' (control characters but tab and newline, DEL, bytes that are not UTF-8,
// overlong forms, surrogates, U+FFFE and U+FFFF, code points past U+10FFFF), so that any path or cause makes
// well-formed XML.
std::string xml_escaped(const std::string& text);

#endif  // REPORT_JUNIT_REPORT_H_

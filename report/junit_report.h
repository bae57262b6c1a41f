// +junit: the run as a JUnit XML report, which CI systems show test by test: one case for each pair that must agree.
#ifndef REPORT_JUNIT_REPORT_H_
#define REPORT_JUNIT_REPORT_H_

#include <string>

#include "report/report_file.h"
#include "report/run_record.h"

// The pairs (the model and the FPGA stage each against the reference, for the CRC-32, the CRC-16 and each further
// set) as test cases of one suite: a pair that differs fails with the verdict's words, a pair of which a computation
// gave no result is an error with its cause, the model's pairs on a short data file are no cases (they differ by
// design, which the report's standard output says), and each case takes the time of its two computations, in
// seconds. The suite says when (UTC) and where it ran; its standard output holds the verdict, its standard error
// what +locate found.
class JunitReport {
  public:
    // Takes the report's name before the run (ReportFile::prepare).
    bool prepare(const std::string& path, std::string* error) { return file_.prepare(path, error); }
    // The report's text of what record holds. unmade says why computations that were never made were not
    // ("interrupted by SIGINT in the FPGA stage; nothing compared"); their pairs are errors with those words.
    std::string xml(const RunRecord& record, const std::string& unmade) const;
    // Puts the report in place (ReportFile::write).
    bool write(const RunRecord& record, const std::string& unmade, std::string* error) {
        return file_.write(xml(record, unmade), error);
    }

  private:
    ReportFile file_;
};

// text with the characters that XML gives a meaning in an element or a double-quoted attribute escaped, and each
// byte of what XML cannot hold as '?' (control characters but tab and newline, DEL, bytes that are not UTF-8,
// overlong forms, surrogates, U+FFFE and U+FFFF, code points past U+10FFFF), so that any path or cause makes
// well-formed XML.
std::string xml_escaped(const std::string& text);

#endif  // REPORT_JUNIT_REPORT_H_

// A report file that appears whole or not at all, by the output files' rule (OutputFile).
#ifndef REPORT_REPORT_FILE_H_
#define REPORT_REPORT_FILE_H_

#include <string>

#include "platform/output_file.h"

// Written under a new name in a private directory beside its name, then renamed into place: an earlier report
// stays until the new one replaces it, a run killed before that leaves it as it was, and a link, a directory or
// a device at the name is refused before the run and again when the report is put in place.
class ReportFile {
  public:
    // Makes path's folder when missing and the private directory in it, so that a name the report cannot take
    // is known before the run. False with *error ("PATH: REASON") when it cannot.
    bool prepare(const std::string& path, std::string* error) { return file_.prepare(path, ".sim_crc32-", true, error); }
    // Writes text under the new name and puts it at the path. False with *error when it cannot, or when
    // something other than a regular file stands at the path by then.
    bool write(const std::string& text, std::string* error);

  private:
    OutputFile file_;
};

#endif  // REPORT_REPORT_FILE_H_

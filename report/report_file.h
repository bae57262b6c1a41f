// A report file that appears whole or not at all: written in a private directory beside its name, then renamed.
#ifndef REPORT_REPORT_FILE_H_
#define REPORT_REPORT_FILE_H_

#include <string>

#include "private_directory.h"

// A rename replaces a link at the name, never the link's target, so nothing is ever written through a link
// that someone plants there; a link or anything but a regular file already at the name is refused outright.
class ReportFile {
  public:
    // The private directory goes with the object, with whatever is left in it.
    ReportFile() = default;
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    // Makes path's folder when missing and a private directory in it, and puts an empty file at path, so that a
    // name the report cannot take is known before the run. False with *error ("PATH: REASON") when it cannot.
    bool prepare(const std::string& path, std::string* error);
    // Writes text in the private directory and renames it to the path, then removes the directory. False with
    // *error when it cannot, or when something other than a regular file stands at the path by then.
    bool write(const std::string& text, std::string* error);

  private:
    bool refused_at_path(std::string* error) const;

    std::string path_;
    PrivateDirectory directory_;
};

#endif  // REPORT_REPORT_FILE_H_

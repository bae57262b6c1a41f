// The board's waveform file: written under a new name beside its own, put in place when whole (OutputFile).
#ifndef VIRTUAL_BOARD_TRACE_FILE_H_
#define VIRTUAL_BOARD_TRACE_FILE_H_

#include <string>

#include "platform/output_file.h"

// The waveform writer opens names of its own beside its file (FILE.hier) and unlinks and reopens them,
// following any link that someone puts there in between. So it writes only in the output file's private
// directory (mode 0700) beside the name asked for, and the finished trace is renamed to that name by the output
// files' rule: only nothing or a regular file may stand there. Its save file (board_view_path) is written by the
// same rule once the trace is in place. No other name beside them is ever made or removed.
class TraceFile {
  public:
    // Makes the private directory beside path, so that a name the trace could not take is known before the
    // board serves anything, and looks at the save file's name too. False, with the cause in *error, when it
    // cannot.
    bool prepare(const std::string& path, std::string* error);
    // Where the writer writes meanwhile, inside the private directory.
    const std::string& working_path() const { return file_.working_path(); }
    // Puts the written trace at the path asked for, then its save file beside it, and removes the private
    // directories. False, with the cause in *error, when the trace is not there or not whole (a write failed: a
    // full disk), when something other than a regular file took either name meanwhile, or when a rename or the
    // save file's write fails.
    bool finish(std::string* error);

  private:
    OutputFile file_;
    OutputFile view_;
};

#endif  // VIRTUAL_BOARD_TRACE_FILE_H_

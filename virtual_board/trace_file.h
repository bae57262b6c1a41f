// The board's waveform file: written in a directory of the board's own, then renamed to the name it was given.
#ifndef VIRTUAL_BOARD_TRACE_FILE_H_
#define VIRTUAL_BOARD_TRACE_FILE_H_

#include <string>

#include "private_directory.h"

// The waveform writer opens names of its own beside its file (FILE.hier) and unlinks and reopens them,
// following any link that someone puts there in between. So it writes only in a private directory (mode 0700)
// made beside the name asked for, on the same file system, and the finished trace is renamed to that name: a
// rename replaces a link, never the link's target. No other name beside it is ever made or removed, and nothing
// but a regular file or a link is ever replaced: a device, a FIFO or a socket at the name is refused.
class TraceFile {
  public:
    // The private directory goes with the object, with whatever the writer left in it.
    TraceFile() = default;
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    // Makes the private directory beside path and puts an empty file at path, so that a name the trace could
    // not take is known before the board serves anything. False, with the cause in *error, when it cannot.
    bool prepare(const std::string& path, std::string* error);
    // Where the writer writes meanwhile, inside the private directory.
    const std::string& working_path() const { return working_path_; }
    // Renames the written trace to the path asked for and removes the private directory. False, with the
    // cause in *error, when the trace is not there or not whole (a write failed: a full disk), when something
    // other than a file or a link took the name meanwhile, or when the rename fails.
    bool finish(std::string* error);

  private:
    std::string path_;
    PrivateDirectory directory_;
    std::string working_path_;
};

#endif  // VIRTUAL_BOARD_TRACE_FILE_H_

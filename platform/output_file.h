// The one rule for every file the programs write: made new in a private directory beside its name, then renamed.
#ifndef PLATFORM_OUTPUT_FILE_H_
#define PLATFORM_OUTPUT_FILE_H_

#include <string>

#include "platform/private_directory.h"

// An output file (the model's trace, the JUnit report, the virtual board's trace) appears at its name whole or
// not at all. It is written under a new name in a private directory beside its name, and renamed into place
// only when whole; until then whatever stood at the name (an earlier trace or report) stays as it was, and a
// process killed meanwhile leaves it so: its private directory is removed by the next output made in that
// folder. Only nothing or a regular file may stand at the name: a link (which could point anywhere the user may
// write), a directory, a FIFO, a socket or a device is refused, before the output is written and again, in one
// step with the rename, when it is put in place. A rename replaces a name, never what a link points to.
// Never copied: the private directory it holds is its own (PrivateDirectory refuses copies).
class OutputFile {
  public:
    // Makes the private directory in path's folder (with make_folder, the folder too when missing), after
    // looking at what stands at path. prefix names the private directory (".sim_crc32-"). False with *error
    // ("PATH: REASON", or "FOLDER: REASON") when it cannot.
    bool prepare(const std::string& path, const std::string& prefix, bool make_folder, std::string* error);
    // Where the output is written meanwhile, in the private directory, under path's own file name.
    const std::string& working_path() const { return working_path_; }
    const std::string& path() const { return path_; }

    // Renames the file at working_path() to path and removes the private directory. False with *error when
    // something other than a regular file stands at path by then (it stays there), or when the rename fails.
    bool commit(std::string* error);
    // Gives the output up: the private directory goes with what was written, whatever stands at path stays.
    void abandon() { directory_.remove(); }

  private:
    std::string path_;
    std::string working_path_;
    PrivateDirectory directory_;
};

// Why an output may not replace what stands at path, in the rule's words ("not a regular file (a symbolic
// link); an output replaces only a regular file"), or "" when nothing or a regular file stands there.
std::string output_name_refusal(const std::string& path);

// Renames from to to in one step when nothing or a regular file stands at to; otherwise leaves both as they were
// and returns false with the refusal or the system's reason in *reason. One file per operating system.
bool output_file_place(const std::string& from, const std::string& to, std::string* reason);

#endif  // PLATFORM_OUTPUT_FILE_H_

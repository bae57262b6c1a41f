// Scratch files and directories for the tests, removed when the test ends.
#ifndef TESTS_SUPPORT_SCRATCH_H_
#define TESTS_SUPPORT_SCRATCH_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/program_run.h"

// A stream of the standard I/O library holding bytes, positioned at its start.
FILE* stream_of(const std::vector<uint8_t>& bytes);

// A file's whole text ("" for a file that cannot be read).
std::string text_of_file(const std::string& path);
// The same as bytes.
std::vector<uint8_t> bytes_of_file(const std::string& path);

// The names in folder, sorted: what a run made or left beside a file.
std::vector<std::string> names_in(const std::string& folder);

// The path of the one private directory (".sim_crc32-XXXXXX") in folder where a run writes an output before it
// puts it in place, "" while there is none; throws when there are more.
std::string private_directory_in(const std::string& folder);

// A fresh directory that is removed with everything in it when the object goes.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const;

  private:
    std::string path_;
};

#endif  // TESTS_SUPPORT_SCRATCH_H_

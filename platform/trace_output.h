// The file a waveform goes to: made new where it cannot touch another file, and written without waiting for ever.
#ifndef PLATFORM_TRACE_OUTPUT_H_
#define PLATFORM_TRACE_OUTPUT_H_

#include <cstddef>
#include <string>

#include "platform/interruption.h"
#include "platform/output_file.h"

// A trace file of the run's own, made by the output files' rule (OutputFile): written new in a private directory
// beside the name asked for and renamed to that name only when whole, so that nothing at the name is ever
// opened and an earlier trace stays until the new one replaces it. Writes wait as long as the file takes (never
// a busy retry), and none starts once the run is interrupted.
class TraceOutput {
  public:
    TraceOutput() = default;
    ~TraceOutput();
    TraceOutput(const TraceOutput&) = delete;
    TraceOutput& operator=(const TraceOutput&) = delete;

    // Makes the new file for path (and path's folder when missing). False, with "PATH: REASON" in *error, when
    // it cannot.
    bool create(const std::string& path, std::string* error);
    bool is_open() const;

    // Writes all count bytes. False when the run is interrupted (what is left goes unwritten: the run ends as
    // the signal says), or once a write failed: then failure() says why ("PATH: No space left on device") and
    // nothing more is written.
    bool write(const char* bytes, size_t count);
    const std::string& failure() const { return failure_; }

    // Closes the file being written; it is not in place yet.
    void close();
    // Closes it and puts it at its name when it is whole: every write went out and the run was not interrupted.
    // False when it was not put there, with failure() saying why unless the run was interrupted.
    bool commit() {
        close();
        std::string error;
        if (!failure_.empty() || interruption_requested() || path_.empty()) {
            file_.abandon();
            return false;
        }
        if (file_.commit(&error)) return true;
        failure_ = error;
        return false;
    }

  private:
    // The system's part, one file per system: a new file's descriptor (-1 with errno), a write of up to count
    // bytes (how many went, -1 with errno), and its close (0, or -1 with errno).
    static int open_new(const std::string& path);
    static long write_part(int fd, const char* bytes, size_t count);
    static int close_descriptor(int fd);

    OutputFile file_;
    std::string path_;
    std::string failure_;
    int fd_ = -1;
};

#endif  // PLATFORM_TRACE_OUTPUT_H_

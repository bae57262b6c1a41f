// The file a waveform goes to: made new where it cannot touch another file, and written without waiting for ever.
#ifndef PLATFORM_TRACE_OUTPUT_H_
#define PLATFORM_TRACE_OUTPUT_H_

#include <cstddef>
#include <string>

// A trace file of the run's own. On POSIX systems it is made new in a private directory beside the name asked
// for and renamed to that name at once, so that no link, device, FIFO or other user's file at the name is ever
// opened: a rename replaces a name, never what a link points to. Only a regular file at the name (an earlier
// trace) is replaced; anything else there is refused. Writes wait as long as the file takes (never a busy
// retry), and none starts once the run is interrupted.
class TraceOutput {
  public:
    TraceOutput() = default;
    ~TraceOutput();
    TraceOutput(const TraceOutput&) = delete;
    TraceOutput& operator=(const TraceOutput&) = delete;

    // Makes the empty file at path (its folder must exist). False, with "PATH: REASON" in *error, when it cannot.
    bool create(const std::string& path, std::string* error);
    bool is_open() const;

    // Writes all count bytes. False when the run is interrupted (what is left goes unwritten: the run ends as
    // the signal says), or once a write failed: then failure() says why ("PATH: No space left on device") and
    // nothing more is written.
    bool write(const char* bytes, size_t count);
    const std::string& failure() const { return failure_; }

    void close();

  private:
    std::string path_;
    std::string failure_;
    int fd_ = -1;
};

#endif  // PLATFORM_TRACE_OUTPUT_H_

// +trace: a waveform of the model stage, written by the Verilator runtime's VCD writer from the model's trace().
#ifndef DIAGNOSIS_MODEL_TRACE_H_
#define DIAGNOSIS_MODEL_TRACE_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "crc/crc_outcome.h"

class TraceOutput;
class TraceFileWriter;
class VerilatedVcdC;

// The VCD file of top's evaluations, one time unit for each step of main_time.
class ModelTrace {
  public:
    ModelTrace();
    ~ModelTrace();
    ModelTrace(const ModelTrace&) = delete;
    ModelTrace& operator=(const ModelTrace&) = delete;

    // Makes a new file for path (and its folder when missing) for top's signals; a link or anything but a
    // regular file at path is refused (TraceOutput). False with *error ("PATH: REASON") when it cannot.
    bool open(const std::string& path, std::string* error);
    bool is_open() const;

    // Whether a write of the trace failed, and why: "PATH: REASON". From then on nothing more is written, and
    // the trace never reaches its name. Once the run is interrupted nothing more is written either.
    bool failed() const;
    std::string failure() const;
    // Writes what is left, closes the file and puts it at its name, and where windows marked a byte, writes the
    // save file beside it (trace_view.h): false when the trace failed, at any time, or could not be put there
    // (failure() says why), or the run was interrupted. Without a close the trace never reaches its name, and
    // whatever stood there stays.
    bool close();

    // crc_file_calc, with every evaluation of its load and of its first traced_bytes bytes recorded, at the
    // time main_time gives it; the rest goes through crc_file_calc's own loop (model_pass_calc), which prints the
    // same line and fails alike (a read error, an interruption). It also gives no result once the trace failed
    // (failed()), seen where the loop looks at the interruption and at the end, and then prints nothing.
    CrcOutcome crc_file_calc(FILE* stream, uint32_t init, uint32_t poly, uint32_t* result, int traced_bytes);

    // The model fed the first from + count bytes of the data file, read already: the first file_bytes of data
    // (none past the file's end, as the model stage reads it), with the bytes from from on recorded: the bytes
    // around a byte where stages part. Returns the time of the first evaluation of byte marked, which close()
    // puts a marker on in the save file beside the trace; 0 where that byte is not in the window.
    uint64_t trace_window(const std::vector<uint8_t>& data, size_t file_bytes, uint32_t init, uint32_t poly, int from,
                          int count, int marked);
    // The trace's name, as open() was given it.
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    std::vector<uint64_t> marks_;
    std::string view_failure_;
    // The writer writes through file_ into output_, so the three go in this order and end in the other.
    std::unique_ptr<TraceOutput> output_;
    std::unique_ptr<TraceFileWriter> file_;
    std::unique_ptr<VerilatedVcdC> vcd_;
};

#endif  // DIAGNOSIS_MODEL_TRACE_H_

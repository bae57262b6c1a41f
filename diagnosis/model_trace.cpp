// The model stage under a VCD writer: the byte protocol on the model through a view that dumps after each evaluation.
#include "diagnosis/model_trace.h"

#include <algorithm>

#include "diagnosis/trace_view.h"
#include "engine/engine_protocol.h"
#include "platform/trace_output.h"
#include "stages/sim_driver.h"
#include "verilated_vcd_c.h"

// The VCD writer's file, in place of the runtime's own: that one opens whatever is at the name (a link, a FIFO)
// and retries a write that would block at once, for ever; and on a failed write the runtime's fatal error waits
// for the trace's lock, which the writer holds, for ever. So a failure is kept by the output and the writer told
// that all went out: it then goes on, and the model stage stops at the next byte, when it sees failed().
class TraceFileWriter final : public VerilatedVcdFile {
  public:
    explicit TraceFileWriter(TraceOutput& output) : output_(output) {}
    bool open(const std::string&) override { return output_.is_open(); }
    void close() override { output_.close(); }
    ssize_t write(const char* bytes, ssize_t count) override {
        if (count > 0) output_.write(bytes, static_cast<size_t>(count));
        return count;
    }

  private:
    TraceOutput& output_;
};

namespace {

// top's ports, for the byte protocol, with a dump after every evaluation at the time main_time will say.
struct TracedEngine {
    Vcrc32_sync8& model;
    VerilatedVcdC& vcd;
    uint32_t time;
    CData& rst;
    CData& clk;
    IData& poly;
    IData& init;
    CData& data;
    CData& valid;
    CData& load;
    IData& crc;
    CData& ready;

    TracedEngine(Vcrc32_sync8& m, VerilatedVcdC& v)
        : model(m), vcd(v), time(main_time), rst(m.rst), clk(m.clk), poly(m.poly), init(m.init), data(m.data),
          valid(m.valid), load(m.load), crc(m.crc), ready(m.ready) {}

    void eval() {
        model.eval();
        vcd.dump(static_cast<uint64_t>(++time));
    }
};

}  // namespace

ModelTrace::ModelTrace() = default;
// A run that ends early (interrupted, its data file missing) never puts its trace in place: it is not whole.
ModelTrace::~ModelTrace() {
    if (vcd_) vcd_->close();
}

bool ModelTrace::open(const std::string& path, std::string* error) {
    path_ = path;
    output_.reset(new TraceOutput);
    if (!output_->create(path, error)) {
        output_.reset();
        return false;
    }
    file_.reset(new TraceFileWriter(*output_));
    vcd_.reset(new VerilatedVcdC(file_.get()));
    top->trace(vcd_.get(), 99);
    vcd_->set_time_unit("1ns");
    vcd_->set_time_resolution("1ns");
    vcd_->open(path.c_str());
    return true;
}

bool ModelTrace::is_open() const { return vcd_ != nullptr; }

bool ModelTrace::failed() const {
    return (output_ != nullptr && !output_->failure().empty()) || !view_failure_.empty();
}

std::string ModelTrace::failure() const {
    if (output_ != nullptr && !output_->failure().empty()) return output_->failure();
    return view_failure_;
}

bool ModelTrace::close() {
    if (vcd_) vcd_->close();
    if (output_) output_->commit();
    if (!failed() && !marks_.empty() && !write_trace_view(path_, marks_, &view_failure_)) {
        view_failure_ = "the save file " + view_failure_;
    }
    marks_.clear();
    return !failed();
}

namespace {

// The model stage's pass with the load and the first traced_bytes bytes recorded; a failed write ends it.
class TracedPass final : public ModelPass {
  public:
    TracedPass(ModelTrace& trace, VerilatedVcdC& vcd, int traced_bytes)
        : trace_(trace), vcd_(vcd), traced_(*top, vcd), traced_bytes_(traced_bytes) {}

    void load(uint32_t init, uint32_t poly) override { engine_load(traced_, init, poly, main_time); }
    int feed(FILE* stream, int from, int count) override {
        for (int n = from; n < from + count; ++n) {
            const int c = fgetc(stream);
            if (c < 0) return n - from;
            if (n < traced_bytes_) {
                engine_byte_out(traced_, c, main_time);
            } else {
                crc32_byte_out(c);
            }
        }
        return count;
    }
    // What is left of the trace goes to its file before the last look at a failed write.
    void finish() override { vcd_.flush(); }
    bool failed(CrcOutcome* why) override {
        if (!trace_.failed()) return false;
        *why = CrcOutcome::failure(FailureLine::none, Cause(CauseKind::write_error, trace_.failure()));
        return true;
    }

  private:
    ModelTrace& trace_;
    VerilatedVcdC& vcd_;
    TracedEngine traced_;
    const int traced_bytes_;
};

}  // namespace

CrcOutcome ModelTrace::crc_file_calc(FILE* stream, uint32_t init, uint32_t poly, uint32_t* result,
                                     int traced_bytes) {
    TracedPass pass(*this, *vcd_, traced_bytes);
    return model_pass_calc(stream, init, poly, result, pass);
}

uint64_t ModelTrace::trace_window(const std::vector<uint8_t>& data, size_t file_bytes, uint32_t init, uint32_t poly,
                                  int from, int count, int marked) {
    engine_load(*top, init, poly, main_time);
    const size_t end = std::min({static_cast<size_t>(from + count), file_bytes, data.size()});
    uint64_t mark = 0;
    for (size_t n = 0; n < end; ++n) {
        if (n < static_cast<size_t>(from)) {
            crc32_byte_out(data[n]);
        } else {
            // The byte's first dump comes at the next step of main_time.
            if (static_cast<int>(n) == marked) mark = static_cast<uint64_t>(main_time) + 1;
            TracedEngine traced(*top, *vcd_);
            engine_byte_out(traced, data[n], main_time);
        }
    }
    vcd_->flush();
    if (mark != 0) marks_.push_back(mark);
    return mark;
}

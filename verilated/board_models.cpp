// The verilated crc_board at each of its settings, plain and traced, behind the simulated line.
#include <stdexcept>

#include "Vcrc_board_104.h"
#include "Vcrc_board_104_traced.h"
#include "Vcrc_board_3.h"
#include "Vcrc_board_3_traced.h"
#include "board_simulation.h"
#include "own_context.h"
#include "verilated_fst_c.h"

namespace {

template <class Model>
class SimulationOf final : public BoardSimulation {
  public:
    explicit SimulationOf(int clocks_per_bit) : BoardSimulation(clocks_per_bit), model_(context_.get(), "TOP") {
        model_.rx = 1;
        model_.rts_n = 0;
        model_.clk = 0;
        model_.eval();
    }

  private:
    void run_to(uint64_t until, bool rx) override {
        model_.rx = rx;
        model_.rts_n = rts_n();
        for (uint64_t now = clocks(); now < until; ++now) {
            model_.clk = 1;
            model_.eval();
            decode_tx(model_.tx != 0);
            model_.clk = 0;
            model_.eval();
        }
    }
    bool cts_n() const override { return model_.cts_n != 0; }

    OwnContext context_;
    Model model_;
};

// The same, with every half clock written to an FST waveform.
template <class Model>
class TracedSimulationOf final : public BoardSimulation {
  public:
    TracedSimulationOf(int clocks_per_bit, const std::string& path)
        : BoardSimulation(clocks_per_bit), context_(true), model_(context_.get(), "TOP") {
        model_.trace(&trace_, 99);
        trace_.open(path.c_str());
        if (!trace_.isOpen()) throw std::runtime_error("cannot write the trace " + path);
        model_.rx = 1;
        model_.rts_n = 0;
        model_.clk = 0;
        model_.eval();
        trace_.dump(0);
    }
    ~TracedSimulationOf() override { trace_.close(); }

  private:
    void run_to(uint64_t until, bool rx) override {
        model_.rx = rx;
        model_.rts_n = rts_n();
        for (uint64_t now = clocks(); now < until; ++now) {
            model_.clk = 1;
            model_.eval();
            trace_.dump(2 * now + 1);
            decode_tx(model_.tx != 0);
            model_.clk = 0;
            model_.eval();
            trace_.dump(2 * now + 2);
        }
    }
    bool cts_n() const override { return model_.cts_n != 0; }

    OwnContext context_;
    Model model_;
    VerilatedFstC trace_;
};

}  // namespace

const std::vector<int>& BoardSimulation::settings() {
    static const std::vector<int> values{3, 104};
    return values;
}

std::unique_ptr<BoardSimulation> BoardSimulation::make(int clocks_per_bit, const std::string& trace_path) {
    const bool traced = !trace_path.empty();
    switch (clocks_per_bit) {
        case 3:
            if (traced) return std::make_unique<TracedSimulationOf<Vcrc_board_3_traced>>(3, trace_path);
            return std::make_unique<SimulationOf<Vcrc_board_3>>(3);
        case 104:
            if (traced) return std::make_unique<TracedSimulationOf<Vcrc_board_104_traced>>(104, trace_path);
            return std::make_unique<SimulationOf<Vcrc_board_104>>(104);
        default: return nullptr;
    }
}

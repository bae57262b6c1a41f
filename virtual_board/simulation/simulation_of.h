// A verilated model of the board behind the simulated line; a traced one also writes every half clock to an FST
// waveform. The model needs the board's ports: clk, rx, rts_n in, tx, cts_n out. An untraced one may evaluate the
// rising edges alone (rising_edge.h), where its design has no other.
#ifndef VIRTUAL_BOARD_SIMULATION_SIMULATION_OF_H_
#define VIRTUAL_BOARD_SIMULATION_SIMULATION_OF_H_

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "verilator_runtime/own_context.h"
#include "virtual_board/simulation/board_simulation.h"
#include "virtual_board/simulation/rising_edge.h"
#include "verilated_fst_c.h"

template <class Model, bool traced, Edges edges = Edges::both>
class SimulationOf final : public BoardSimulation {
    static_assert(!traced || edges == Edges::both, "a trace shows both edges of every clock");

  public:
    SimulationOf(int clocks_per_bit, const std::string& trace_path)
        : BoardSimulation(clocks_per_bit), context_(traced), model_(context_.get(), "TOP") {
        if constexpr (traced) {
            model_.trace(&trace_, 99);
            trace_.open(trace_path.c_str());
            if (!trace_.isOpen()) throw std::runtime_error("cannot write the trace " + trace_path);
        }
        model_.rx = 1;
        model_.rts_n = 0;
        model_.clk = 0;
        model_.eval();
        dump(0);
    }
    ~SimulationOf() override {
        if constexpr (traced) trace_.close();
        context_.model_ends();
    }

  private:
    void run_to(uint64_t until, bool rx) override {
        model_.rx = rx;
        model_.rts_n = rts_n();
        if constexpr (edges == Edges::rising_only) {
            for (uint64_t now = clocks(); now < until; ++now) {
                rising_edge(model_);
                decode_tx(model_.tx != 0);
            }
            return;
        }
        for (uint64_t now = clocks(); now < until; ++now) {
            model_.clk = 1;
            model_.eval();
            dump(2 * now + 1);
            decode_tx(model_.tx != 0);
            model_.clk = 0;
            model_.eval();
            dump(2 * now + 2);
        }
    }
    bool cts_n() const override { return model_.cts_n != 0; }

    void dump(uint64_t time) {
        if constexpr (traced) trace_.dump(time);
    }

    struct NoTrace {};
    OwnContext context_;
    Model model_;
    std::conditional_t<traced, VerilatedFstC, NoTrace> trace_;
};


#endif  // VIRTUAL_BOARD_SIMULATION_SIMULATION_OF_H_

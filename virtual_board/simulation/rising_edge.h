// Clocking a verilated model of the board by its rising edges alone, where its design has no other: the falling
// edge's evaluation, half of the clock's cost, would only tell the model that clk went low.
#ifndef VIRTUAL_BOARD_SIMULATION_RISING_EDGE_H_
#define VIRTUAL_BOARD_SIMULATION_RISING_EDGE_H_

#include <type_traits>
#include <utility>

// Which edges of clk a simulation evaluates.
enum class Edges { both, rising_only };

// Verilator's model finds an edge by comparing clk with the value it saw at its last evaluation, which it keeps
// in its root (Verilator 5.006: __Vtrigrprev__TOP__clk); a build whose Verilator keeps it elsewhere stops at the
// static_assert below. The falling edge's evaluation does nothing else in a design whose every process waits on
// posedge clk: tests/gateware/gateware_edges_test.cpp checks that on each build's models (no signal changes on a falling
// edge; the design clocked so runs clock for clock as clocked on both).
template <class Root, class = void>
struct KeepsLastClk : std::false_type {};
template <class Root>
struct KeepsLastClk<Root, std::void_t<decltype(std::declval<Root&>().__Vtrigrprev__TOP__clk)>> : std::true_type {};

// One clock: the model takes clk low as if it had been evaluated there, then rises. Leaves clk high.
template <class Model>
void rising_edge(Model& model) {
    using Root = std::remove_pointer_t<decltype(model.rootp)>;
    static_assert(KeepsLastClk<Root>::value,
                  "this Verilator keeps the model's last clk elsewhere than __Vtrigrprev__TOP__clk: the rising "
                  "edge alone cannot be evaluated; find where it keeps it now (the generated eval_triggers__act), "
                  "or clock both edges (SimulationOf's Edges::both in board_models.cpp)");
    model.rootp->__Vtrigrprev__TOP__clk = 0;
    model.clk = 1;
    model.eval();
}

#endif  // VIRTUAL_BOARD_SIMULATION_RISING_EDGE_H_

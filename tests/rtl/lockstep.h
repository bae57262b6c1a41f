// The hand-written engine model and the verilated RTL behind one set of ports, compared after every evaluation.
#ifndef TESTS_RTL_LOCKSTEP_H_
#define TESTS_RTL_LOCKSTEP_H_

#include <cstdint>
#include <string>

#include "Vcrc32_sync8.h"
#include "verilated/rtl_engine.h"

class Lockstep {
  public:
    // Inputs, written by the caller as on an engine and copied to both engines by eval().
    CData rst = 0;
    CData clk = 0;
    IData poly = 0;
    IData init = 0;
    CData data = 0;
    CData valid = 0;
    CData load = 0;
    // The hand model's outputs after the last evaluation; the RTL's are the same while no difference is found.
    IData crc = 0;
    CData ready = 0;

    Lockstep();
    Lockstep(const Lockstep&) = delete;
    Lockstep& operator=(const Lockstep&) = delete;

    // Evaluates both engines with the current inputs, then compares their outputs and registers.
    void eval();

    uint64_t evaluations() const { return evaluations_; }
    bool diverged() const { return !difference_.empty(); }
    // The first difference found: the evaluation, its inputs and both engines' outputs and registers.
    const std::string& difference() const { return difference_; }
    const Vcrc32_sync8& hand() const { return hand_; }

  private:
    void compare(const char* when);
    std::string describe() const;

    Vcrc32_sync8 hand_{"TOP"};
    // With a context of its own that hands the thread back to the default one when it goes.
    RtlEngine rtl_engine_;
    Vcrc32_sync8_rtl& rtl_ = rtl_engine_.model();
    uint64_t evaluations_ = 0;
    std::string difference_;
};

#endif  // TESTS_RTL_LOCKSTEP_H_

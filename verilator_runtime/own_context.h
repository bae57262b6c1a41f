// A simulation context of a verilated model's own, which runs on the caller's thread and hands it back after.
#ifndef VERILATOR_RUNTIME_OWN_CONTEXT_H_
#define VERILATOR_RUNTIME_OWN_CONTEXT_H_

#include <memory>

#include "verilated.h"

// Called, when set, with a model's context just before the model goes (its coverage counts go with it): a
// coverage build writes them there. Each holder of a model and its OwnContext calls it from its destructor.
inline void (*verilated_model_end)(VerilatedContext& context) = nullptr;

// Declare it before the model that it serves, so that it is made first and goes last.
class OwnContext {
  public:
    explicit OwnContext(bool traced = false) : context_(std::make_unique<VerilatedContext>()) {
        // A context starts a pool of one worker thread per processor when a model joins it, unless it is
        // told beforehand that the model runs on one thread; these models need none.
        context_->threads(1);
        if (traced) context_->traceEverOn(true);
    }
    // A new context becomes the thread's current one, and stays so after it is destroyed; the runtime's later
    // calls on this thread (the hand model's power-on values, commandArgs) would then reach freed memory.
    ~OwnContext() {
        context_.reset();
        Verilated::threadContextp(Verilated::defaultContextp());
    }
    OwnContext(const OwnContext&) = delete;
    OwnContext& operator=(const OwnContext&) = delete;

    VerilatedContext* get() const { return context_.get(); }
    // The model is about to go.
    void model_ends() const {
        if (verilated_model_end) verilated_model_end(*context_);
    }

  private:
    std::unique_ptr<VerilatedContext> context_;
};

#endif  // VERILATOR_RUNTIME_OWN_CONTEXT_H_

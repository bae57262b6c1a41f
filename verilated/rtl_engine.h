// The verilated RTL engine together with a simulation context of its own that runs on the caller's thread.
#ifndef RTL_RTL_ENGINE_H_
#define RTL_RTL_ENGINE_H_

#include <memory>

#include "Vcrc32_sync8_rtl.h"
#include "verilated.h"

class RtlEngine {
  public:
    RtlEngine() : context_(single_threaded_context()), model_(context_.get(), "TOP") {}
    RtlEngine(const RtlEngine&) = delete;
    RtlEngine& operator=(const RtlEngine&) = delete;

    Vcrc32_sync8_rtl& model() { return model_; }
    const Vcrc32_sync8_rtl& model() const { return model_; }

  private:
    // A context starts a pool of one worker thread per processor when a model joins it, unless it is
    // told beforehand that the model runs on one thread; this engine needs none.
    static std::unique_ptr<VerilatedContext> single_threaded_context() {
        auto context = std::make_unique<VerilatedContext>();
        context->threads(1);
        return context;
    }

    // A new context becomes the thread's current one, and stays so after it is destroyed; the runtime's
    // later calls on this thread (the hand model's power-on values, commandArgs) would then reach freed
    // memory. Declared first so that it runs last, this hands the thread back to the default context.
    struct DefaultContextAfterwards {
        ~DefaultContextAfterwards() { Verilated::threadContextp(Verilated::defaultContextp()); }
    };

    DefaultContextAfterwards default_context_afterwards_;
    std::unique_ptr<VerilatedContext> context_;
    Vcrc32_sync8_rtl model_;
};

#endif  // RTL_RTL_ENGINE_H_

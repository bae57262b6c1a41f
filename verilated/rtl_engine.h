// The verilated RTL engine together with a simulation context of its own that runs on the caller's thread.
#ifndef VERILATED_RTL_ENGINE_H_
#define VERILATED_RTL_ENGINE_H_

#include "Vcrc32_sync8_rtl.h"
#include "verilator_runtime/own_context.h"

class RtlEngine {
  public:
    RtlEngine() : model_(context_.get(), "TOP") {}
    ~RtlEngine() { context_.model_ends(); }
    RtlEngine(const RtlEngine&) = delete;
    RtlEngine& operator=(const RtlEngine&) = delete;

    Vcrc32_sync8_rtl& model() { return model_; }
    const Vcrc32_sync8_rtl& model() const { return model_; }

  private:
    OwnContext context_;
    Vcrc32_sync8_rtl model_;
};

#endif  // VERILATED_RTL_ENGINE_H_

// Construction and destruction of the CRC engine model and its symbol record.
#include "Vcrc32_sync8.h"

Vcrc32_sync8__Syms::Vcrc32_sync8__Syms(Vcrc32_sync8* modelp, const char* namep)
    : name(namep), did_init(false), model(modelp), trace_base_code(0) {
    modelp->__Vconfigure(this);
}

void Vcrc32_sync8::__Vconfigure(Vcrc32_sync8__Syms* vlSymsp) { syms = vlSymsp; }

Vcrc32_sync8::Vcrc32_sync8(const char* name)
    : VerilatedModule(name), syms(nullptr) {
    // The record attaches itself through __Vconfigure; keeping the pointer here as well makes
    // the ownership plain.
    syms = new Vcrc32_sync8__Syms(this, this->name());
    // Power-on values, in declaration order, under the runtime's reset policy.
    rst = VL_RAND_RESET_I(1);
    clk = VL_RAND_RESET_I(1);
    poly = VL_RAND_RESET_I(32);
    init = VL_RAND_RESET_I(32);
    data = VL_RAND_RESET_I(8);
    valid = VL_RAND_RESET_I(1);
    load = VL_RAND_RESET_I(1);
    crc = VL_RAND_RESET_I(32);
    ready = VL_RAND_RESET_I(1);
    bit_count = VL_RAND_RESET_I(3);
    shift = VL_RAND_RESET_I(8);
    crc_reg = VL_RAND_RESET_I(32);
    busy = VL_RAND_RESET_I(1);
    clk_last = VL_RAND_RESET_I(1);
}

Vcrc32_sync8::~Vcrc32_sync8() {
    delete syms;
    syms = nullptr;
}

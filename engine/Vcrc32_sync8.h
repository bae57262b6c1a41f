// Cycle model of the bit-serial CRC engine crc32_sync8, laid out as a Verilator-generated model.
#ifndef VCRC32_SYNC8_H_
#define VCRC32_SYNC8_H_

// The sources that a build on a planted model links unchanged must not see the model (CMakeLists.txt).
#ifdef SIM_CRC32_SEES_NO_ENGINE
#error "this source sees the engine model: list it among sim_crc32_core's own sources"
#endif

#include "verilated.h"

#include "Vcrc32_sync8__Syms.h"
// Found on the include path, not beside this header, so that a test build can put its own first.
#include <engine_fault.h>

class VerilatedVcdC;

class Vcrc32_sync8 final : public VerilatedModule {
  public:
    // Ports
    CData rst;    // in, 1 bit: synchronous reset, active high
    CData clk;    // in, 1 bit: the engine acts on its rising edge
    IData poly;   // in, 32 bits: polynomial without its top term, aligned to bit 31
    IData init;   // in, 32 bits: taken into the register on an idle edge while load is 1
    CData data;   // in, 8 bits: byte to process
    CData valid;  // in, 1 bit: on an idle edge, latch data and start shifting
    CData load;   // in, 1 bit: on an idle edge, load init into the register
    IData crc;    // out, 32 bits: the CRC register
    CData ready;  // out, 1 bit: the engine is idle

    // State
    CData bit_count;  // 3 bits: bits of the current byte already shifted
    CData shift;      // 8 bits: latched byte; bit 7 is the next bit in
    IData crc_reg;    // 32 bits: the CRC register
    CData busy;       // 1 bit: a byte is being shifted
    CData clk_last;   // 1 bit: clk as the previous evaluation saw it

    Vcrc32_sync8__Syms* syms;  // owned

    explicit Vcrc32_sync8(const char* name = "TOP");
    ~Vcrc32_sync8();
    Vcrc32_sync8(const Vcrc32_sync8&) = delete;
    Vcrc32_sync8& operator=(const Vcrc32_sync8&) = delete;

    // Evaluate after the caller changed inputs; the engine reacts to a 0-to-1 change of clk.
    void eval();
    // The engine has no end-of-simulation actions.
    void final() {}
    // Declares the ports and the four registers to tfp, which records them at each of its dumps; before
    // tfp->open(), as for a generated model. The whole model is traced whatever levels and options say.
    void trace(VerilatedVcdC* tfp, int levels, int options = 0);

    // Internal operations, each given the symbol record. They act on this model directly rather
    // than through the record's back pointer, and are defined inline below, so that the compiler
    // sees one object and a clock pulse compiles to a handful of instructions in the caller.
    void _eval_initial_loop(Vcrc32_sync8__Syms* vlSymsp);
    void _eval_initial(Vcrc32_sync8__Syms* vlSymsp);
    void _eval_settle(Vcrc32_sync8__Syms* vlSymsp);
    void _settle__TOP__2(Vcrc32_sync8__Syms* vlSymsp);
    void _eval(Vcrc32_sync8__Syms* vlSymsp);
    void _sequent__TOP__1(Vcrc32_sync8__Syms* vlSymsp);
    bool _change_request(Vcrc32_sync8__Syms* vlSymsp);
    void __Vconfigure(Vcrc32_sync8__Syms* vlSymsp);
};

inline void Vcrc32_sync8::eval() {
    Vcrc32_sync8__Syms* const vlSymsp = syms;
    if (__builtin_expect(!vlSymsp->did_init, 0)) _eval_initial_loop(vlSymsp);
    do {
        _eval(vlSymsp);
    } while (_change_request(vlSymsp));
}

inline void Vcrc32_sync8::_eval_initial_loop(Vcrc32_sync8__Syms* vlSymsp) {
    vlSymsp->did_init = true;
    _eval_initial(vlSymsp);
    _eval_settle(vlSymsp);
    _eval(vlSymsp);
}

inline void Vcrc32_sync8::_eval_initial(Vcrc32_sync8__Syms*) {}  // no initial blocks

inline void Vcrc32_sync8::_eval_settle(Vcrc32_sync8__Syms* vlSymsp) { _settle__TOP__2(vlSymsp); }

inline void Vcrc32_sync8::_settle__TOP__2(Vcrc32_sync8__Syms*) {
    crc = crc_reg;
    ready = !busy;
}

inline void Vcrc32_sync8::_eval(Vcrc32_sync8__Syms* vlSymsp) {
    if (clk && !clk_last) _sequent__TOP__1(vlSymsp);
    clk_last = clk;
}

inline void Vcrc32_sync8::_sequent__TOP__1(Vcrc32_sync8__Syms*) {
    // Next values from the values before the edge. Every register is written back on every
    // edge, which lets the compiler keep them in registers across a run of inlined edges.
    CData next_busy = busy;
    CData next_bit_count = bit_count;
    CData next_shift = shift;
    IData next_crc_reg = crc_reg;
    if (rst) {
        next_busy = 0;
        next_crc_reg = 0xFFFFFFFFu;
        next_bit_count = 0;
        next_shift = 0;
    } else if (busy) {
        // One step of MSB-first division. A mask, not a branch: the feedback bit follows the
        // data and cannot be predicted.
        const IData feedback = ((shift >> 7) ^ (crc_reg >> 31)) & 1u;
        next_crc_reg = (crc_reg << 1) ^ (engine_used_poly(poly) & (0u - feedback));
        next_busy = bit_count != 7;
        next_bit_count = (bit_count + 1) & 7u;
        next_shift = static_cast<CData>(shift << 1);
    } else {
        if (valid) {
            next_busy = 1;
            next_bit_count = 0;
            next_shift = engine_latched_byte(data);
        }
        if (load) next_crc_reg = init;
    }
    busy = next_busy;
    bit_count = next_bit_count;
    shift = next_shift;
    crc_reg = next_crc_reg;
    crc = next_crc_reg;
    ready = !next_busy;
}

// The engine has no combinational feedback, so one pass always settles it.
inline bool Vcrc32_sync8::_change_request(Vcrc32_sync8__Syms*) { return false; }

#endif  // VCRC32_SYNC8_H_

// Cycle model of the bit-serial CRC engine crc32_sync8, laid out as a Verilator-generated model.
#ifndef VCRC32_SYNC8_H_
#define VCRC32_SYNC8_H_

#include "verilated.h"

#include "Vcrc32_sync8__Syms.h"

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

    // Internal operations. They are defined inline below so that a clock pulse compiles to a
    // handful of instructions in the caller.
    static void _eval_initial_loop(Vcrc32_sync8__Syms* vlSymsp);
    static void _eval_initial(Vcrc32_sync8__Syms* vlSymsp);
    static void _eval_settle(Vcrc32_sync8__Syms* vlSymsp);
    static void _settle__TOP__2(Vcrc32_sync8__Syms* vlSymsp);
    static void _eval(Vcrc32_sync8__Syms* vlSymsp);
    static void _sequent__TOP__1(Vcrc32_sync8__Syms* vlSymsp);
    static bool _change_request(Vcrc32_sync8__Syms* vlSymsp);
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

inline void Vcrc32_sync8::_eval_initial(Vcrc32_sync8__Syms*) {}

inline void Vcrc32_sync8::_eval_settle(Vcrc32_sync8__Syms* vlSymsp) { _settle__TOP__2(vlSymsp); }

inline void Vcrc32_sync8::_settle__TOP__2(Vcrc32_sync8__Syms* vlSymsp) {
    Vcrc32_sync8* const self = vlSymsp->model;
    self->crc = self->crc_reg;
    self->ready = !self->busy;
}

inline void Vcrc32_sync8::_eval(Vcrc32_sync8__Syms* vlSymsp) {
    Vcrc32_sync8* const self = vlSymsp->model;
    if (self->clk && !self->clk_last) _sequent__TOP__1(vlSymsp);
    self->clk_last = self->clk;
}

inline void Vcrc32_sync8::_sequent__TOP__1(Vcrc32_sync8__Syms* vlSymsp) {
    Vcrc32_sync8* const self = vlSymsp->model;
    if (self->rst) {
        self->busy = 0;
        self->crc_reg = 0xFFFFFFFFu;
        self->bit_count = 0;
        self->shift = 0;
    } else if (self->busy) {
        // One step of MSB-first division: the bit leaving the register meets the next data bit.
        // Masks instead of branches: the feedback bit follows the data and cannot be predicted.
        const IData feedback = ((self->shift >> 7) ^ (self->crc_reg >> 31)) & 1u;
        self->crc_reg = (self->crc_reg << 1) ^ (self->poly & (0u - feedback));
        self->busy = self->bit_count != 7;
        self->bit_count = (self->bit_count + 1) & 7u;
        self->shift = static_cast<CData>(self->shift << 1);
    } else {
        if (self->valid) {
            self->busy = 1;
            self->bit_count = 0;
            self->shift = self->data;
        }
        if (self->load) self->crc_reg = self->init;
    }
    self->crc = self->crc_reg;
    self->ready = !self->busy;
}

// The engine has no combinational feedback, so one pass always settles it.
inline bool Vcrc32_sync8::_change_request(Vcrc32_sync8__Syms*) { return false; }

#endif  // VCRC32_SYNC8_H_

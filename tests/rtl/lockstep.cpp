// Lockstep of the hand-written engine model and the verilated RTL: same inputs, same evaluations, same state.
#include "rtl/lockstep.h"

#include <cstdio>

#include "Vcrc32_sync8_rtl___024root.h"

namespace {

template <class Engine>
void drive(Engine& engine, const Lockstep& inputs) {
    engine.rst = inputs.rst;
    engine.clk = inputs.clk;
    engine.poly = inputs.poly;
    engine.init = inputs.init;
    engine.data = inputs.data;
    engine.valid = inputs.valid;
    engine.load = inputs.load;
}

}  // namespace

Lockstep::Lockstep() {
    crc = hand_.crc;
    ready = hand_.ready;
    compare("at power-on");
}

void Lockstep::eval() {
    drive(hand_, *this);
    drive(rtl_, *this);
    hand_.eval();
    rtl_.eval();
    ++evaluations_;
    crc = hand_.crc;
    ready = hand_.ready;
    if (difference_.empty()) compare("after evaluation");
}

void Lockstep::compare(const char* when) {
    const Vcrc32_sync8_rtl___024root& r = *rtl_.rootp;
    const bool same = hand_.crc == rtl_.crc && hand_.ready == rtl_.ready &&
                      hand_.crc_reg == r.crc32_sync8__DOT__crc_reg && hand_.busy == r.crc32_sync8__DOT__busy &&
                      hand_.bit_count == r.crc32_sync8__DOT__bit_count &&
                      hand_.shift == r.crc32_sync8__DOT__shift;
    if (!same) difference_ = std::string("engines differ ") + when + " " + std::to_string(evaluations_) + "\n" + describe();
}

std::string Lockstep::describe() const {
    const Vcrc32_sync8_rtl___024root& r = *rtl_.rootp;
    char text[512];
    snprintf(text, sizeof text,
             "inputs: rst=%u clk=%u poly=%08X init=%08X data=%02X valid=%u load=%u\n"
             "hand:   crc=%08X ready=%u crc_reg=%08X busy=%u bit_count=%u shift=%02X\n"
             "rtl:    crc=%08X ready=%u crc_reg=%08X busy=%u bit_count=%u shift=%02X\n",
             rst, clk, poly, init, data, valid, load,
             hand_.crc, hand_.ready, hand_.crc_reg, hand_.busy, hand_.bit_count, hand_.shift,
             rtl_.crc, rtl_.ready, r.crc32_sync8__DOT__crc_reg, r.crc32_sync8__DOT__busy,
             r.crc32_sync8__DOT__bit_count, r.crc32_sync8__DOT__shift);
    return text;
}

// The engine model's waveform, as a generated model gives one: its signals declared to the VCD writer, and dumped.
#include "Vcrc32_sync8.h"
#include "verilated_vcd_c.h"

namespace {

// Each signal's code, counted from the base that the writer gives the model.
enum Code : uint32_t {
    code_rst = 1,
    code_clk,
    code_poly,
    code_init,
    code_data,
    code_valid,
    code_load,
    code_crc,
    code_ready,
    code_bit_count,
    code_shift,
    code_crc_reg,
    code_busy,
};

void declare_ports(VerilatedVcd* tracep, uint32_t base) {
    tracep->declBit(base + code_rst, "rst", false, -1);
    tracep->declBit(base + code_clk, "clk", false, -1);
    tracep->declBus(base + code_poly, "poly", false, -1, 31, 0);
    tracep->declBus(base + code_init, "init", false, -1, 31, 0);
    tracep->declBus(base + code_data, "data", false, -1, 7, 0);
    tracep->declBit(base + code_valid, "valid", false, -1);
    tracep->declBit(base + code_load, "load", false, -1);
    tracep->declBus(base + code_crc, "crc", false, -1, 31, 0);
    tracep->declBit(base + code_ready, "ready", false, -1);
}

// The ports at the top, and the module with its ports and registers beneath, as Verilator lays out crc32_sync8.
void trace_init(void* self, VerilatedVcd* tracep, uint32_t base) {
    Vcrc32_sync8* const model = static_cast<Vcrc32_sync8*>(self);
    model->syms->trace_base_code = base;
    tracep->scopeEscape(' ');
    tracep->pushNamePrefix(std::string(model->name()) + ' ');
    declare_ports(tracep, base);
    tracep->pushNamePrefix("crc32_sync8 ");
    declare_ports(tracep, base);
    tracep->declBus(base + code_bit_count, "bit_count", false, -1, 2, 0);
    tracep->declBus(base + code_shift, "shift", false, -1, 7, 0);
    tracep->declBus(base + code_crc_reg, "crc_reg", false, -1, 31, 0);
    tracep->declBit(base + code_busy, "busy", false, -1);
    tracep->popNamePrefix(2);
    tracep->scopeEscape('.');
}

void trace_full(void* self, VerilatedVcd::Buffer* bufp) {
    const Vcrc32_sync8* const m = static_cast<Vcrc32_sync8*>(self);
    uint32_t* const oldp = bufp->oldp(m->syms->trace_base_code);
    bufp->fullBit(oldp + code_rst, m->rst);
    bufp->fullBit(oldp + code_clk, m->clk);
    bufp->fullIData(oldp + code_poly, m->poly, 32);
    bufp->fullIData(oldp + code_init, m->init, 32);
    bufp->fullCData(oldp + code_data, m->data, 8);
    bufp->fullBit(oldp + code_valid, m->valid);
    bufp->fullBit(oldp + code_load, m->load);
    bufp->fullIData(oldp + code_crc, m->crc, 32);
    bufp->fullBit(oldp + code_ready, m->ready);
    bufp->fullCData(oldp + code_bit_count, m->bit_count, 3);
    bufp->fullCData(oldp + code_shift, m->shift, 8);
    bufp->fullIData(oldp + code_crc_reg, m->crc_reg, 32);
    bufp->fullBit(oldp + code_busy, m->busy);
}

// Only what changed since the last dump goes into the file.
void trace_chg(void* self, VerilatedVcd::Buffer* bufp) {
    const Vcrc32_sync8* const m = static_cast<Vcrc32_sync8*>(self);
    uint32_t* const oldp = bufp->oldp(m->syms->trace_base_code);
    bufp->chgBit(oldp + code_rst, m->rst);
    bufp->chgBit(oldp + code_clk, m->clk);
    bufp->chgIData(oldp + code_poly, m->poly, 32);
    bufp->chgIData(oldp + code_init, m->init, 32);
    bufp->chgCData(oldp + code_data, m->data, 8);
    bufp->chgBit(oldp + code_valid, m->valid);
    bufp->chgBit(oldp + code_load, m->load);
    bufp->chgIData(oldp + code_crc, m->crc, 32);
    bufp->chgBit(oldp + code_ready, m->ready);
    bufp->chgCData(oldp + code_bit_count, m->bit_count, 3);
    bufp->chgCData(oldp + code_shift, m->shift, 8);
    bufp->chgIData(oldp + code_crc_reg, m->crc_reg, 32);
    bufp->chgBit(oldp + code_busy, m->busy);
}

}  // namespace

void Vcrc32_sync8::trace(VerilatedVcdC* tfp, int, int) {
    if (tfp->isOpen()) vl_fatal(__FILE__, __LINE__, name(), "Vcrc32_sync8::trace() comes before VerilatedVcdC::open()");
    tfp->spTrace()->addInitCb(&trace_init, this);
    tfp->spTrace()->addFullCb(&trace_full, this);
    tfp->spTrace()->addChgCb(&trace_chg, this);
}

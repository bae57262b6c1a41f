// Simulation driver: clocks the engine model and feeds it bytes with the ready handshake.
#include <cstdio>

#include "sim_crc32.h"

Vcrc32_sync8* top = nullptr;
uint32_t main_time = 0;

namespace {

// One clock pulse on model. The time is counted in a local while a byte is clocked: a global
// would have to be reloaded and stored after every store to the model's byte-wide members, which
// may alias anything.
inline void pulse(Vcrc32_sync8* model, uint32_t& time) {
    model->eval();  // clk is low: no edge
    ++time;
    model->clk = 1;
    model->eval();  // the rising edge
    ++time;
    model->clk = 0;
}

// The byte handshake on model. Nothing but model reaches the engine meanwhile, which the
// restrict qualifier tells the compiler.
inline void feed_byte(Vcrc32_sync8* __restrict model, int byte, uint32_t& time) {
    model->data = static_cast<CData>(byte & 0xFF);
    model->valid = 1;
    pulse(model, time);
    model->valid = 0;
    while (model->ready != 1) pulse(model, time);
    // The next latching edge reloads the register from init, so init carries the running CRC.
    model->init = model->crc;
}

}  // namespace

// The runtime asks for the current time through this callback.
double sc_time_stamp() { return static_cast<double>(main_time); }

void pulse_clock() {
    uint32_t time = main_time;
    pulse(top, time);
    main_time = time;
}

void reset_engine() {
    Vcrc32_sync8* const model = top;
    model->rst = 1;
    model->clk = 0;
    model->poly = 0;
    model->init = 0;
    model->data = 0;
    model->valid = 0;
    model->load = 0;
    // The first evaluation of the first pulse is the model's first: it settles the outputs.
    pulse_clock();
    pulse_clock();
    model->rst = 0;
}

void crc32_byte_out(int byte) {
    uint32_t time = main_time;
    feed_byte(top, byte, time);
    main_time = time;
}

void crc_file_calc(FILE* stream, uint32_t init, uint32_t poly, uint32_t* result) {
    Vcrc32_sync8* const model = top;
    model->poly = poly;
    model->init = init;
    model->load = 1;
    pulse_clock();
    for (int n = 0; n < crc_byte_limit; ++n) {
        const int c = fgetc(stream);
        if (c < 0) break;
        crc32_byte_out(c);
    }
    *result = model->crc;
    puts("Finish Verilated VerilogHDL CRC calcrate");
}

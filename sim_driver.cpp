// Simulation driver: clocks the engine model and feeds it bytes with the ready handshake.
#include <cstdio>

#include "sim_crc32.h"

Vcrc32_sync8* top = nullptr;
uint32_t main_time = 0;

// The runtime asks for the current time through this callback.
double sc_time_stamp() { return static_cast<double>(main_time); }

void pulse_clock() {
    Vcrc32_sync8* const model = top;
    model->eval();
    ++main_time;
    model->clk = 1;
    model->eval();
    ++main_time;
    model->clk = 0;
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
    Vcrc32_sync8* const model = top;
    model->data = static_cast<CData>(byte & 0xFF);
    model->valid = 1;
    pulse_clock();
    model->valid = 0;
    while (model->ready != 1) pulse_clock();
    // The next latching edge reloads the register from init, so init carries the running CRC.
    model->init = model->crc;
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

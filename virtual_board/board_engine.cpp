// The board's CRC computation on the verilated RTL of the engine, clocked as the board's logic clocks it.
#include "board_engine.h"

#include "rtl_engine.h"

namespace {

// One rising edge, as the board's clock gives it.
void clock_edge(Vcrc32_sync8_rtl& engine) {
    engine.clk = 0;
    engine.eval();
    engine.clk = 1;
    engine.eval();
    engine.clk = 0;
}

}  // namespace

uint32_t engine_crc(uint32_t poly, uint32_t init, const std::vector<uint8_t>& data) {
    // The board runs the register-transfer design itself, so its answers come from a third
    // implementation beside the program's hand-written model and its software reference.
    RtlEngine rtl;
    Vcrc32_sync8_rtl& engine = rtl.model();
    engine.clk = 0;
    engine.rst = 1;
    engine.valid = 0;
    engine.load = 0;
    clock_edge(engine);
    engine.rst = 0;

    // Load init once; with load low afterwards the register carries the CRC from byte to byte itself.
    engine.poly = poly;
    engine.init = init;
    engine.load = 1;
    clock_edge(engine);
    engine.load = 0;

    for (const uint8_t byte : data) {
        engine.data = byte;
        engine.valid = 1;
        clock_edge(engine);
        engine.valid = 0;
        while (!engine.ready) clock_edge(engine);
    }
    return engine.crc;
}

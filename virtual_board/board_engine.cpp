// The board's CRC computation on the engine model, clocked as the board's logic clocks the engine.
#include "board_engine.h"

#include "Vcrc32_sync8.h"

namespace {

// One rising edge, as the board's clock gives it.
void clock_edge(Vcrc32_sync8& engine) {
    engine.clk = 0;
    engine.eval();
    engine.clk = 1;
    engine.eval();
    engine.clk = 0;
}

Vcrc32_sync8& board_engine() {
    static Vcrc32_sync8 engine("BOARD");
    return engine;
}

}  // namespace

uint32_t engine_crc(uint32_t poly, uint32_t init, const std::vector<uint8_t>& data) {
    Vcrc32_sync8& engine = board_engine();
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

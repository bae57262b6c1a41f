// The board's CRC computation on the verilated RTL of the engine, clocked as the board's logic clocks it.
#include "board_engine.h"

#include "engine_protocol.h"
#include "rtl_engine.h"

uint32_t engine_crc(uint32_t poly, uint32_t init, const std::vector<uint8_t>& data) {
    // The board runs the register-transfer design itself, so its answers come from a third
    // implementation beside the program's hand-written model and its software reference.
    RtlEngine rtl;
    Vcrc32_sync8_rtl& engine = rtl.model();
    engine_reset(engine);

    // Load init once; with load low afterwards the register carries the CRC from byte to byte itself,
    // unlike the driver, which reloads the running CRC through init on every byte.
    engine.poly = poly;
    engine.init = init;
    engine.load = 1;
    engine_pulse(engine);
    engine.load = 0;

    for (const uint8_t byte : data) {
        engine.data = byte;
        engine.valid = 1;
        engine_pulse(engine);
        engine.valid = 0;
        while (!engine.ready) engine_pulse(engine);
    }
    return engine.crc;
}

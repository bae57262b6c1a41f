// The board's engine: the verilated RTL, clocked as the board's logic clocks it.
#include "board_engine.h"

#include "engine_protocol.h"

BoardEngine::BoardEngine() { engine_reset(rtl_.model(), evaluations_); }

// Unlike the test bench's driver, which reloads the running CRC through init on every byte, the board loads
// init once and then keeps load low, so that the register carries the CRC from byte to byte itself.
void BoardEngine::start(uint32_t poly, uint32_t init) {
    Vcrc32_sync8_rtl& engine = rtl_.model();
    engine_load(engine, init, poly, evaluations_);
    engine.load = 0;
}

void BoardEngine::feed(uint8_t byte) {
    Vcrc32_sync8_rtl& engine = rtl_.model();
    engine_latch(engine, byte, evaluations_);
    engine_wait_until_ready(engine, evaluations_);
}

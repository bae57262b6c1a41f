// CRC of bytes through a fresh verilated RTL engine.
#include "verilated/rtl_crc.h"

#include "engine/engine_protocol.h"
#include "verilated/rtl_engine.h"

uint32_t rtl_crc_calc(const uint8_t* bytes, size_t count, uint32_t init, uint32_t poly) {
    // An engine of its own keeps every call independent of the program's other models.
    RtlEngine engine;
    uint32_t evaluations = 0;
    engine_reset(engine.model(), evaluations);
    return engine_crc(engine.model(), bytes, count, init, poly, evaluations);
}

// Feeds bytes through one engine, for counting its instructions under callgrind: engine_instructions ENGINE COUNT
// ENGINE is driver (the hand model through the program's driver), stage (the model stage's crc_file_calc, which
// reads each byte from a file as well) or rtl (the verilated RTL through the same byte protocol).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Vcrc32_sync8.h"
#include "engine/engine_protocol.h"
#include "stages/sim_driver.h"
#include "verilated/rtl_engine.h"

namespace {

uint8_t byte_number(long i) { return static_cast<uint8_t>(i * 0x35); }

uint32_t through_driver(long count) {
    top = new Vcrc32_sync8("TOP");
    reset_engine();
    top->poly = crc32_poly;
    top->init = crc32_init;
    top->load = 1;
    pulse_clock();
    for (long i = 0; i < count; ++i) crc32_byte_out(byte_number(i));
    return top->crc;
}

// The bytes come from a temporary file, written and rewound before the count starts.
uint32_t through_stage(long count) {
    top = new Vcrc32_sync8("TOP");
    reset_engine();
    FILE* stream = tmpfile();
    if (stream == nullptr) return 0;
    for (long i = 0; i < count; ++i) fputc(byte_number(i), stream);
    rewind(stream);
    uint32_t crc = 0;
    crc_file_calc(stream, crc32_init, crc32_poly, &crc);
    fclose(stream);
    return crc;
}

template <class Engine>
uint32_t through_protocol(Engine& engine, long count) {
    uint32_t evaluations = 0;
    engine_reset(engine, evaluations);
    engine_load(engine, crc32_init, crc32_poly, evaluations);
    for (long i = 0; i < count; ++i) engine_byte_out(engine, byte_number(i), evaluations);
    return engine.crc;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: engine_instructions driver|stage|rtl COUNT\n");
        return 2;
    }
    const long count = strtol(argv[2], nullptr, 10);
    uint32_t crc = 0;
    if (strcmp(argv[1], "driver") == 0) {
        crc = through_driver(count);
    } else if (strcmp(argv[1], "stage") == 0) {
        crc = through_stage(count);
    } else if (strcmp(argv[1], "rtl") == 0) {
        RtlEngine engine;
        crc = through_protocol(engine.model(), count);
    } else {
        fprintf(stderr, "engine_instructions: unknown engine %s\n", argv[1]);
        return 2;
    }
    printf("%08X\n", crc);
    return 0;
}

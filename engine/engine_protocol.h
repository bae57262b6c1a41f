// The simulation driver's byte protocol on any engine with crc32_sync8's ports: pulses, handshake, CRC of bytes.
#ifndef ENGINE_ENGINE_PROTOCOL_H_
#define ENGINE_ENGINE_PROTOCOL_H_

#include <cstddef>
#include <cstdint>

// A healthy engine is ready again 8 pulses after it latched a byte; a stuck one must not hang its caller.
constexpr int engine_stuck_pulses = 64;

// One clock pulse: evaluate with clk low, raise it and evaluate the rising edge, lower it unevaluated.
template <class Engine>
void engine_pulse(Engine& engine) {
    engine.eval();
    engine.clk = 1;
    engine.eval();
    engine.clk = 0;
}

// Every input low with rst high for two pulses: the engine is left idle at FFFFFFFF.
template <class Engine>
void engine_reset(Engine& engine) {
    engine.rst = 1;
    engine.clk = 0;
    engine.poly = 0;
    engine.init = 0;
    engine.data = 0;
    engine.valid = 0;
    engine.load = 0;
    engine_pulse(engine);
    engine_pulse(engine);
    engine.rst = 0;
}

// Takes the parameter set on one idle edge; load stays 1 so that every latching edge reloads init.
template <class Engine>
void engine_load(Engine& engine, uint32_t init, uint32_t poly) {
    engine.poly = poly;
    engine.init = init;
    engine.load = 1;
    engine_pulse(engine);
}

// Latches one byte, clocks until ready, and carries the running CRC forward in init.
template <class Engine>
void engine_byte_out(Engine& engine, uint8_t byte) {
    engine.data = byte;
    engine.valid = 1;
    engine_pulse(engine);
    engine.valid = 0;
    for (int pulses = 0; engine.ready != 1 && pulses < engine_stuck_pulses; ++pulses) engine_pulse(engine);
    engine.init = engine.crc;
}

// The CRC of count bytes through an engine that has just been reset.
template <class Engine>
uint32_t engine_crc(Engine& engine, const uint8_t* bytes, size_t count, uint32_t init, uint32_t poly) {
    engine_load(engine, init, poly);
    for (size_t i = 0; i < count; ++i) engine_byte_out(engine, bytes[i]);
    return engine.crc;
}

#endif  // ENGINE_ENGINE_PROTOCOL_H_

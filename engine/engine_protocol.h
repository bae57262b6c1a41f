// The test bench's byte protocol on any engine with crc32_sync8's ports: pulses, the handshake, CRCs of bytes.
#ifndef ENGINE_ENGINE_PROTOCOL_H_
#define ENGINE_ENGINE_PROTOCOL_H_

#include <cstddef>
#include <cstdint>

// A healthy engine is ready again 8 pulses after it latched a byte; a stuck one must not hang its caller.
constexpr int engine_stuck_pulses = 64;

// Every routine counts the evaluations it makes in time (two a pulse), which is how the simulation driver
// keeps its main_time; callers without a clock of their own pass a counter they ignore.

// One clock pulse: evaluate with clk low, raise it and evaluate the rising edge, lower it unevaluated.
// Always inlined: the byte's nine pulses are written out below, and a call per pulse would cost more
// than the pulse itself on the hand model.
template <class Engine>
__attribute__((always_inline)) inline void engine_pulse(Engine& engine, uint32_t& time) {
    engine.eval();  // clk is low: no edge
    ++time;
    engine.clk = 1;
    engine.eval();  // the rising edge
    ++time;
    engine.clk = 0;
}

// Every input low with rst high for two pulses: the engine is left idle at FFFFFFFF. The first evaluation
// of a new engine only settles its outputs.
template <class Engine>
void engine_reset(Engine& engine, uint32_t& time) {
    engine.rst = 1;
    engine.clk = 0;
    engine.poly = 0;
    engine.init = 0;
    engine.data = 0;
    engine.valid = 0;
    engine.load = 0;
    engine_pulse(engine, time);
    engine_pulse(engine, time);
    engine.rst = 0;
}

// Takes the parameter set on one idle edge; load stays 1, so that every latching edge reloads init.
template <class Engine>
void engine_load(Engine& engine, uint32_t init, uint32_t poly, uint32_t& time) {
    engine.poly = poly;
    engine.init = init;
    engine.load = 1;
    engine_pulse(engine, time);
}

// Up to n pulses while the engine is not ready, reading ready as the last rising edge left it.
template <int n, class Engine>
inline void engine_pulse_until_ready(Engine& engine, uint32_t& time) {
    if constexpr (n > 0) {
        if (engine.ready == 1) return;
        engine_pulse(engine, time);
        engine_pulse_until_ready<n - 1>(engine, time);
    }
}

// Offers the low 8 bits of byte for one pulse, on which an idle engine latches it.
template <class Engine>
inline void engine_latch(Engine& engine, int byte, uint32_t& time) {
    engine.data = static_cast<uint8_t>(byte & 0xFF);
    engine.valid = 1;
    engine_pulse(engine, time);
    engine.valid = 0;
}

// Clocks a latched byte in: pulses until ready, at most engine_stuck_pulses. The eight waits a healthy
// engine needs are written out, so that the bound costs nothing on the path every byte takes.
template <class Engine>
inline void engine_wait_until_ready(Engine& engine, uint32_t& time) {
    engine_pulse_until_ready<8>(engine, time);
    for (int pulses = 8; pulses < engine_stuck_pulses && engine.ready != 1; ++pulses) engine_pulse(engine, time);
}

// Feeds one byte with the ready handshake and carries the running CRC forward in init, for the next
// latching edge to reload. Returns the pulses it took: 9 for a healthy engine, 1 + engine_stuck_pulses
// when it gave up waiting.
template <class Engine>
inline int engine_byte_out(Engine& engine, int byte, uint32_t& time) {
    // Counted in a local, which stays in a register even where the caller's counter may alias the engine.
    uint32_t now = time;
    engine_latch(engine, byte, now);
    engine_wait_until_ready(engine, now);
    engine.init = engine.crc;
    const int pulses = static_cast<int>((now - time) / 2);
    time = now;
    return pulses;
}

// The CRC of count bytes through an idle engine, reloading init on every byte as the driver does.
template <class Engine>
uint32_t engine_crc(Engine& engine, const uint8_t* bytes, size_t count, uint32_t init, uint32_t poly,
                    uint32_t& time) {
    engine_load(engine, init, poly, time);
    for (size_t i = 0; i < count; ++i) engine_byte_out(engine, bytes[i], time);
    return engine.crc;
}

#endif  // ENGINE_ENGINE_PROTOCOL_H_

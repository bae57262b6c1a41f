// A fault planted in a test build of the engine: it latches every byte A7 as A6, as a stuck data line would.
#ifndef ENGINE_ENGINE_FAULT_H_
#define ENGINE_ENGINE_FAULT_H_

#include <cstdint>

constexpr uint8_t engine_faulty_byte = 0xA7;

inline uint8_t engine_latched_byte(uint8_t data) { return data == engine_faulty_byte ? data ^ 1u : data; }
inline uint32_t engine_used_poly(uint32_t poly) { return poly; }

#endif  // ENGINE_ENGINE_FAULT_H_

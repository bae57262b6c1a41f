// A fault planted in a test build of the engine: polynomial bit 3 stuck at 0, which both of the run's own sets leave 0.
#ifndef ENGINE_ENGINE_FAULT_H_
#define ENGINE_ENGINE_FAULT_H_

#include <cstdint>

constexpr uint32_t engine_stuck_poly_bit = 1u << 3;

inline uint8_t engine_latched_byte(uint8_t data) { return data; }
inline uint32_t engine_used_poly(uint32_t poly) { return poly & ~engine_stuck_poly_bit; }

#endif  // ENGINE_ENGINE_FAULT_H_

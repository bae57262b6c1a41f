// The byte the engine latches, as it comes; a test build plants a fault here by a header of this name of its own.
#ifndef ENGINE_ENGINE_FAULT_H_
#define ENGINE_ENGINE_FAULT_H_

#include <cstdint>

// A test build of the engine puts a directory holding its own engine_fault.h before this one on its include
// path, so that the test bench can be shown a model that parts from the reference. Here it changes nothing,
// and costs nothing once inlined.
inline uint8_t engine_latched_byte(uint8_t data) { return data; }
// The polynomial as the engine's feedback uses it.
inline uint32_t engine_used_poly(uint32_t poly) { return poly; }

#endif  // ENGINE_ENGINE_FAULT_H_

// The board's CRC computation: the engine the board runs (its verilated RTL), clocked over the received bytes.
#ifndef VIRTUAL_BOARD_BOARD_ENGINE_H_
#define VIRTUAL_BOARD_BOARD_ENGINE_H_

#include <cstdint>
#include <vector>

// The engine's register after loading init and shifting in data under poly (all aligned to bit 31).
uint32_t engine_crc(uint32_t poly, uint32_t init, const std::vector<uint8_t>& data);

#endif  // VIRTUAL_BOARD_BOARD_ENGINE_H_

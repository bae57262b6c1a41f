// CRC of bytes computed by the verilated RTL engine, driven with the simulation driver's byte protocol.
#ifndef VERILATED_RTL_CRC_H_
#define VERILATED_RTL_CRC_H_

#include <cstddef>
#include <cstdint>

// Resets a fresh RTL engine, loads init and poly (aligned to bit 31, as the model takes them) and
// feeds it count bytes with the ready handshake; returns the engine's crc output after the last byte.
// Runs on the caller's thread, which is left on Verilator's default context.
uint32_t rtl_crc_calc(const uint8_t* bytes, size_t count, uint32_t init, uint32_t poly);

#endif  // VERILATED_RTL_CRC_H_

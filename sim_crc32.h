// Simulation driver of the test bench: simulation time, clock pulses and feeding bytes to the model.
#ifndef SIM_CRC32_H_
#define SIM_CRC32_H_

#include <cstdint>
#include <cstdio>

#include "Vcrc32_sync8.h"

// At most this many bytes of a stream go into one computation.
constexpr int crc_byte_limit = 51200;

// CRC parameter sets, aligned to bit 31 (the CRC-16 lives in the upper half).
constexpr uint32_t crc32_init = 0xFFFFFFFFu;
constexpr uint32_t crc32_poly = 0x04C11DB7u;
constexpr uint32_t crc16_init = 0xFFFF0000u;
constexpr uint32_t crc16_poly = 0x10210000u;

extern Vcrc32_sync8* top;    // the one engine instance, set up by main
extern uint32_t main_time;   // simulation time: one count per evaluation

double sc_time_stamp();
void pulse_clock();
// Drives every input low with rst high for two clock pulses, leaving the engine idle at FFFFFFFF.
void reset_engine();
void crc32_byte_out(int byte);
void crc_file_calc(FILE* stream, uint32_t init, uint32_t poly, uint32_t* result);

#endif  // SIM_CRC32_H_

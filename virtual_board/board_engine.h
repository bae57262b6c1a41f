// The engine the board runs (its verilated RTL), fed byte by byte as the data come off the line.
#ifndef VIRTUAL_BOARD_BOARD_ENGINE_H_
#define VIRTUAL_BOARD_BOARD_ENGINE_H_

#include <cstdint>

#include "rtl_engine.h"

class BoardEngine {
  public:
    BoardEngine();
    BoardEngine(const BoardEngine&) = delete;
    BoardEngine& operator=(const BoardEngine&) = delete;

    // Loads init under poly (both aligned to bit 31) for a new computation.
    void start(uint32_t poly, uint32_t init);
    // Shifts one data byte in.
    void feed(uint8_t byte);
    // The engine's register.
    uint32_t crc() const { return rtl_.model().crc; }

  private:
    RtlEngine rtl_;
    uint32_t evaluations_ = 0;
};

#endif  // VIRTUAL_BOARD_BOARD_ENGINE_H_

// Symbol record of the CRC engine model: instance name, first-evaluation flag, back pointer, trace codes.
#ifndef VCRC32_SYNC8__SYMS_H_
#define VCRC32_SYNC8__SYMS_H_

#include <cstdint>

class Vcrc32_sync8;

class Vcrc32_sync8__Syms {
  public:
    const char* name;    // the model's own copy of its instance name
    bool did_init;       // set once the first evaluation has settled the outputs
    Vcrc32_sync8* model;
    uint32_t trace_base_code;  // the first code a waveform writer gave the model's signals

    Vcrc32_sync8__Syms(Vcrc32_sync8* modelp, const char* namep);
};

#endif  // VCRC32_SYNC8__SYMS_H_

// Where the model and the reference part: both fed the data byte by byte, in this process.
#ifndef DIAGNOSIS_LOCATE_MODEL_H_
#define DIAGNOSIS_LOCATE_MODEL_H_

#include <cstdint>
#include <vector>

// The first prefix after which two computations differ: its length, its last byte, and the two values.
struct Parting {
    int bytes = 0;
    int last_byte = 0;
    uint32_t value = 0;
    uint32_t reference = 0;
};

// Loads init and poly into the model (top) as the model stage does and feeds it data (the bytes the model stage
// covered) byte by byte, with the reference's running CRC beside it. True with *parting for the first byte after
// which the model's register differs; false when it never does.
bool locate_model_parting(const std::vector<uint8_t>& data, uint32_t init, uint32_t poly, Parting* parting);

#endif  // DIAGNOSIS_LOCATE_MODEL_H_

// Software reference CRC: most significant bit first, no reflection, no final XOR.
#include "stages/cpp_crc32.h"

#include <string>
#include <vector>

#include "stages/data_bytes.h"

CrcOutcome cpp_crc_calc(const char* path, int count, uint32_t init, uint32_t poly, uint32_t* result) {
    std::vector<uint8_t> data;
    Cause cause;
    if (!read_padded_data(path, count, &data, &cause)) return CrcOutcome::failure(FailureLine::data_file, cause);
    *result = cpp_crc_of(data, init, poly);
    return CrcOutcome::result(count);
}

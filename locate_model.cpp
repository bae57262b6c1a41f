// The model against the reference, byte by byte: the driver's byte protocol on top, the reference's arithmetic.
#include "locate_model.h"

#include <cstdio>
#include <string>

#include "cpp_crc32.h"
#include "data_file.h"
#include "engine_protocol.h"
#include "sim_crc32.h"

bool locate_model_parting(const char* path, uint32_t init, uint32_t poly, Parting* parting) {
    std::string cause;  // a file that cannot be read shows no parting
    FILE* in = data_file_open(path, &cause);
    if (in == nullptr) return false;
    engine_load(*top, init, poly, main_time);
    uint32_t reference = init;
    bool parted = false;
    for (int n = 0; n < crc_byte_limit && !parted; ++n) {
        const int c = fgetc(in);
        if (c < 0) break;
        crc32_byte_out(c);
        reference = cpp_crc_byte(reference, c, poly);
        if (top->crc != reference) {
            *parting = Parting{n + 1, c, top->crc, reference};
            parted = true;
        }
    }
    fclose(in);
    return parted;
}

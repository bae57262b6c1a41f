// The run's own two parameter sets, and the words and digits that every report uses for a set.
#include "crc/computations.h"

#include <cstdio>

#include "crc/crc_parameters.h"

namespace {

const Computation run_sets[] = {
    {0, "CRC32", 32, crc32_init, crc32_poly, 0, false},
    {1, "CRC16", 16, crc16_init, crc16_poly, 0, false},
};

uint32_t unaligned(int width, uint32_t value) { return width >= 32 ? value : value >> (32 - width); }

}  // namespace

const char* stage_name(Stage stage) {
    switch (stage) {
        case Stage::model: return "model";
        case Stage::reference: return "reference";
        case Stage::fpga: return "FPGA";
    }
    return "";
}

const Computation& run_computation(Crc crc) { return run_sets[static_cast<int>(crc)]; }

std::vector<Computation> run_computations() { return {run_sets[0], run_sets[1]}; }

std::string width_shown(int width, uint32_t value) {
    char text[16];
    snprintf(text, sizeof text, "%0*X", (width + 3) / 4, static_cast<unsigned>(value));
    return text;
}

std::string value_shown(const Computation& computation, uint32_t value) {
    return width_shown(computation.width, unaligned(computation.width, value));
}

std::string Computation::label() const {
    if (!random) return name;
    return name + " (poly " + width_shown(32, poly) + ", init " + width_shown(32, init) + ")";
}

std::string Computation::parameters() const {
    std::string text = "width " + std::to_string(width) + ", poly " + width_shown(width, unaligned(width, poly)) +
                       ", init " + width_shown(width, unaligned(width, init));
    if (xorout != 0) text += ", final XOR " + width_shown(width, xorout) + " applied on the host";
    return text;
}

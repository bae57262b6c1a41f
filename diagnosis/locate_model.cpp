// The model against the reference, byte by byte: the driver's byte protocol on top, the reference's arithmetic.
#include "diagnosis/locate_model.h"

#include "engine/engine_protocol.h"
#include "stages/cpp_crc32.h"
#include "stages/sim_driver.h"

bool locate_model_parting(const std::vector<uint8_t>& data, uint32_t init, uint32_t poly, Parting* parting) {
    engine_load(*top, init, poly, main_time);
    uint32_t reference = init;
    for (size_t n = 0; n < data.size(); ++n) {
        crc32_byte_out(data[n]);
        reference = cpp_crc_byte(reference, data[n], poly);
        if (top->crc != reference) {
            *parting = Parting{static_cast<int>(n) + 1, data[n], top->crc, reference};
            return true;
        }
    }
    return false;
}

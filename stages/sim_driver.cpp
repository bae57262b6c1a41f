// Simulation driver: clocks the engine model and feeds it bytes with the ready handshake.
#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/engine_protocol.h"
#include "platform/data_file.h"
#include "platform/interruption.h"
#include "stages/sim_driver.h"

Vcrc32_sync8* top = nullptr;
uint32_t main_time = 0;

namespace {

// The byte protocol on the one model, with the time counted in a local while it runs: a global would be
// reloaded and stored after every store to the model's byte-wide members, which may alias anything. And
// nothing but model reaches the engine meanwhile, which the restrict qualifier tells the compiler.
inline void feed_byte(Vcrc32_sync8* __restrict model, int byte) {
    uint32_t time = main_time;
    engine_byte_out(*model, byte, time);
    main_time = time;
}

// The model stage's own pass: top's evaluations and nothing more.
class PlainPass final : public ModelPass {
  public:
    void load(uint32_t init, uint32_t poly) override {
        uint32_t time = main_time;
        engine_load(*top, init, poly, time);
        main_time = time;
    }
    int feed(FILE* stream, int, int count) override {
        for (int left = count; left > 0; --left) {
            const int c = fgetc(stream);
            if (c < 0) return count - left;
            feed_byte(top, c);
        }
        return count;
    }
};

}  // namespace

// The runtime asks for the current time through this callback.
double sc_time_stamp() { return static_cast<double>(main_time); }

void pulse_clock() {
    uint32_t time = main_time;
    engine_pulse(*top, time);
    main_time = time;
}

void reset_engine() {
    uint32_t time = main_time;
    engine_reset(*top, time);
    main_time = time;
}

void crc32_byte_out(int byte) { feed_byte(top, byte); }

CrcOutcome crc_file_calc(FILE* stream, uint32_t init, uint32_t poly, uint32_t* result, bool announced) {
    PlainPass pass;
    pass.announced = announced;
    return model_pass_calc(stream, init, poly, result, pass);
}

CrcOutcome model_pass_calc(FILE* stream, uint32_t init, uint32_t poly, uint32_t* result, ModelPass& pass) {
    pass.load(init, poly);
    // A look at the interruption between two blocks leaves the path of every byte as it is.
    int fed = 0;
    CrcOutcome failure;
    while (fed < crc_byte_limit) {
        if (interruption_requested()) {
            return CrcOutcome::failure(FailureLine::none, Cause(CauseKind::interrupted, "interrupted"));
        }
        if (pass.failed(&failure)) return failure;
        const int block = std::min(model_interruption_bytes, crc_byte_limit - fed);
        const int got = pass.feed(stream, fed, block);
        fed += got;
        if (got < block) {
            // The read that came short is looked at before anything else can change errno.
            Cause cause;
            if (data_file_read_failed(stream, data_file_path(), &cause)) {
                return CrcOutcome::failure(FailureLine::model_file, cause);
            }
            break;
        }
    }
    pass.finish();
    if (pass.failed(&failure)) return failure;
    *result = top->crc;
    if (pass.announced) puts("Finish Verilated VerilogHDL CRC calcrate");
    return CrcOutcome::result(fed);
}

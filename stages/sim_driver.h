// Simulation driver of the test bench: simulation time, clock pulses and feeding bytes to the model.
#ifndef STAGES_SIM_DRIVER_H_
#define STAGES_SIM_DRIVER_H_

#include <cstdint>
#include <cstdio>

#include "Vcrc32_sync8.h"
#include "crc/crc_outcome.h"
#include "crc/crc_parameters.h"

// Every routine here acts on top, the one engine instance that main creates. Each evaluation of it
// advances main_time by one (a pulse by two); nothing else changes main_time.
extern Vcrc32_sync8* top;
extern uint32_t main_time;

// The time callback of the Verilator runtime: main_time, zero-extended.
double sc_time_stamp();

// One clock pulse: evaluate with clk as the caller left it (0), raise clk, evaluate the rising edge, lower
// clk without evaluating.
void pulse_clock();

// Drives every input low with rst high for two clock pulses, then lowers rst without evaluating: the
// engine is left idle at FFFFFFFF. Right after construction this leaves main_time at 4.
void reset_engine();

// Feeds the low 8 bits of byte with the ready handshake: one latching pulse with valid high, then pulses
// until ready (8 for this engine, at most a bounded number for one that never becomes ready), then init
// takes crc, which carries the running CRC into the next byte. 18 time steps for this engine.
void crc32_byte_out(int byte);

// The CRC of stream, the data file's, through the model, unlike the other stages' routines in these ways: it
// reads up to crc_byte_limit bytes and stops at the end of the stream (no padding with FF); it takes init and
// poly on one load pulse, leaving load at 1 (every latching edge reloads init), valid at 0 and clk at 0; it
// needs no reset between two calls; it advances main_time by 2 + 18 per byte. With a result it writes *result,
// prints "Finish Verilated VerilogHDL CRC calcrate" (unless announced is false, as for a further set, which its
// own line reports) and gives how many bytes it fed. Without one, having written
// and printed nothing, it gives "Can't open in file" with the cause where a read failed, or no line and a cause
// of the kind interrupted where the run was, which it sees within model_interruption_bytes bytes. The stream is left open.
CrcOutcome crc_file_calc(FILE* stream, uint32_t init, uint32_t poly, uint32_t* result, bool announced = true);
constexpr int model_interruption_bytes = 256;

// How one pass of the model stage reaches the model: crc_file_calc's plain pass, or one that records what it does.
// The loop over the data file, its ends and the line it prints are model_pass_calc's, the same for every pass.
class ModelPass {
  public:
    // Whether a result prints "Finish Verilated VerilogHDL CRC calcrate".
    bool announced = true;
    virtual ~ModelPass() = default;
    // Takes the parameter set on one idle edge, as engine_load does.
    virtual void load(uint32_t init, uint32_t poly) = 0;
    // Feeds the next count bytes of stream, the data file's bytes from on, or those up to its end or a failed
    // read: how many it fed.
    virtual int feed(FILE* stream, int from, int count) = 0;
    // Hands on whatever the pass holds back, once every byte went in.
    virtual void finish() {}
    // Whether the pass can give no result, for a reason of its own beside an interruption or a failed read: then
    // *why says so. Asked where an interruption is looked at, and once more after finish().
    virtual bool failed(CrcOutcome* why) {
        (void)why;
        return false;
    }
};

// crc_file_calc with pass as the way to the model, which ends alike: an interruption looked at before every
// model_interruption_bytes bytes, a failed read, or the pass's own failure.
CrcOutcome model_pass_calc(FILE* stream, uint32_t init, uint32_t poly, uint32_t* result, ModelPass& pass);

#endif  // STAGES_SIM_DRIVER_H_

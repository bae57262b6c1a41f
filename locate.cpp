// +locate: each disagreeing pair searched in turn, and its answer as one line of standard error.
#include "locate.h"

#include <cstdio>
#include <string>

#include "crc_parameters.h"
#include "locate_fpga.h"
#include "locate_model.h"
#include "model_trace.h"

namespace {

struct Computation {
    Crc crc;
    const char* name;
    uint32_t init;
    uint32_t poly;
};

const Computation computations[] = {{Crc::crc32, "CRC32", crc32_init, crc32_poly},
                                    {Crc::crc16, "CRC16", crc16_init, crc16_poly}};

void say(const std::string& line) { fprintf(stderr, "sim_crc32: %s\n", line.c_str()); }

std::string parting_line(const char* stage, const char* answered, const Computation& c, const Parting& p) {
    char byte[8];
    snprintf(byte, sizeof byte, "%02X", p.last_byte & 0xFF);
    return std::string("the ") + stage + " stage's " + c.name + " first differs from the reference's after " +
           grouped_count(p.bytes) + " bytes (byte " + grouped_count(p.bytes - 1) + " is " + byte + "): the " +
           answered + " " + crc_shown(c.crc, p.value) + ", the reference " + crc_shown(c.crc, p.reference);
}

std::string so_far(const FpgaSearch& search) {
    return "so far they agree after " + grouped_count(search.range.agreed) + " bytes and differ after " +
           grouped_count(search.range.differ);
}

// The model's evaluations of count bytes around the last byte of parting.
void trace_around(ModelTrace* trace, int count, const char* path, const Computation& c, const Parting& parting) {
    if (trace == nullptr) return;
    const int from = parting.bytes - 1 - count / 2;
    trace->trace_window(path, c.init, c.poly, from > 0 ? from : 0, count);
}

void locate_model(const char* path, const Computation& c, ModelTrace* trace, int trace_bytes) {
    Parting parting;
    if (locate_model_parting(path, c.init, c.poly, &parting)) {
        say(parting_line("model", "model gave", c, parting));
        trace_around(trace, trace_bytes, path, c, parting);
    } else {
        say(std::string("the model stage's ") + c.name +
            " agrees with the reference's after every byte when the model is fed them again");
    }
}

// False when the run was interrupted.
bool locate_fpga(const char* path, const Computation& c, uint32_t answer, ModelTrace* trace, int trace_bytes) {
    const FpgaSearch search = locate_fpga_parting(path, c.init, c.poly, answer);
    const std::string which = std::string("the FPGA stage's ") + c.name;
    const std::string exchanges = std::to_string(search.exchanges) + (search.exchanges == 1 ? " exchange" : " exchanges");
    switch (search.end) {
        case FpgaSearch::End::found:
            say(parting_line("FPGA", "board answered", c, search.parting));
            trace_around(trace, trace_bytes, path, c, search.parting);
            break;
        case FpgaSearch::End::unsteady:
            say(which + " cannot be located: the board answered " + crc_shown(c.crc, answer) + ", then " +
                crc_shown(c.crc, search.repeated) + ", for the same " + grouped_count(crc_byte_limit) +
                " bytes: the line is unsteady, and a search for where they part would mean nothing");
            break;
        case FpgaSearch::End::failed:
            say("locating " + which + " stopped after " + exchanges + ": " + search.failure + "; " + so_far(search));
            break;
        case FpgaSearch::End::interrupted:
            say("locating " + which + " was interrupted after " + exchanges + "; " + so_far(search));
            return false;
    }
    return true;
}

}  // namespace

bool locate_partings(const char* path, const Verdict& verdict, ModelTrace* trace, int trace_bytes) {
    uint32_t value = 0;
    uint32_t reference = 0;
    for (const Computation& c : computations) {
        if (verdict.differs(Stage::model, c.crc, &value, &reference)) locate_model(path, c, trace, trace_bytes);
    }
    for (const Computation& c : computations) {
        if (verdict.differs(Stage::fpga, c.crc, &value, &reference) && !locate_fpga(path, c, value, trace, trace_bytes)) {
            return false;
        }
    }
    return true;
}

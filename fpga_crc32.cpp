// FPGA CRC exchange: break, header, data, a break that purges before it is lifted, then the board's 4-byte result.
#include "fpga_crc32.h"

#include <cstdio>
#include <string>

#include "com_port.h"
#include "crc_parameters.h"
#include "data_file.h"
#include "failure_report.h"
#include "interruption.h"
#include "progress.h"
#include "wire_format.h"

const char* const fpga_port_name = "COM1";

namespace {

// What the progress line calls a computation.
std::string computation_name(uint32_t poly) {
    if (poly == crc32_poly) return "FPGA CRC32";
    if (poly == crc16_poly) return "FPGA CRC16";
    char text[32];
    snprintf(text, sizeof text, "FPGA CRC %08X", poly);
    return text;
}

// Sends the header and the data. False as soon as a write does not go through.
bool send_computation(com_handle port, FILE* in, int count, uint32_t init, uint32_t poly) {
    const WireHeader header = wire_header(poly, init);
    if (com_write(port, header.data(), static_cast<int>(header.size())) != static_cast<int>(header.size())) {
        return false;
    }
    Progress progress(computation_name(poly), count);
    for (int n = 0; n < count; ++n) {
        // Past the end of the file fgetc gives -1, whose low byte FF goes out.
        const unsigned char byte = static_cast<unsigned char>(fgetc(in) & 0xFF);
        if (com_write(port, &byte, 1) != 1) return false;
        progress.update(n + 1);
    }
    return true;
}

// A computation that gave no result: its failure line, and its cause.
struct Failure {
    const char* line = nullptr;
    std::string cause;
};

Failure failure(const char* line) { return {line, com_last_error()}; }

// Runs the exchange on an open port. Returns the failure, or none with *result written.
Failure exchange(com_handle port, FILE* in, int count, uint32_t init, uint32_t poly, uint32_t* result) {
    if (!com_send_break(port) || !send_computation(port, in, count, init, poly)) return failure("Can't write COM port");
    // Only what comes after the second break can be the result: whatever the board sent before it is lifted
    // (while it received, or an answer that did not wait for the break) is thrown away.
    int early = 0;
    if (!com_send_break_discarding_input(port, &early)) return failure("Can't write COM port");
    uint8_t answer[wire_result_size];
    if (com_read(port, answer, sizeof answer) != static_cast<int>(sizeof answer)) {
        Failure no_answer = failure("Can't read FPGA result");
        if (early > 0) {
            no_answer.cause += " after the break, and " + std::to_string(early) +
                               " before it was lifted: the board answered before the break";
        }
        return no_answer;
    }
    *result = get_big_endian(answer);
    return {};
}

}  // namespace

bool fpga_crc_calc(const char* path, int count, uint32_t init, uint32_t poly, uint32_t* result) {
    FILE* in = data_file_open(path);
    if (in == nullptr) {
        report_failure("Can't open data file", data_file_error());
        return false;
    }
    com_handle port = com_open(fpga_port_name, fpga_baud);
    if (port == nullptr) {
        if (!interruption_requested()) report_failure("Can't open COM port", com_last_error());
        fclose(in);
        return false;
    }
    // The cause is taken before closing, which may record causes of its own.
    const Failure failed = exchange(port, in, count, init, poly, result);
    com_close(port);
    fclose(in);
    if (failed.line != nullptr && !interruption_requested()) report_failure(failed.line, failed.cause);
    return failed.line == nullptr;
}

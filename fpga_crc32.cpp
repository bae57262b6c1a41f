// FPGA CRC exchange: break, header, data, purge, break, then the board's 4-byte result.
#include "fpga_crc32.h"

#include <chrono>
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
bool send_computation(com_handle port, FILE* in, int count, uint32_t init, uint32_t poly, Progress& progress) {
    const WireHeader header = wire_header(poly, init);
    if (com_write(port, header.data(), static_cast<int>(header.size())) != static_cast<int>(header.size())) {
        return false;
    }
    for (int n = 0; n < count; ++n) {
        // Past the end of the file fgetc gives -1, whose low byte FF goes out.
        const unsigned char byte = static_cast<unsigned char>(fgetc(in) & 0xFF);
        if (com_write(port, &byte, 1) != 1) return false;
        progress.update(n + 1);
    }
    return true;
}

// Runs the exchange on an open port. Returns the failure line, or null with *result written.
const char* exchange(com_handle port, FILE* in, int count, uint32_t init, uint32_t poly, uint32_t* result) {
    Progress progress(computation_name(poly), count);
    if (!com_send_break(port)) return "Can't write COM port";
    progress.sending_data();
    if (!send_computation(port, in, count, init, poly, progress)) return "Can't write COM port";
    // Whatever the board sent while it received is not the result.
    com_clear_receive_buffer(port);
    progress.sending_closing_break();
    if (!com_send_break(port)) return "Can't write COM port";
    progress.waiting_for_result(std::chrono::milliseconds(com_timeout_ms));
    uint8_t answer[wire_result_size];
    if (com_read(port, answer, sizeof answer) != static_cast<int>(sizeof answer)) return "Can't read FPGA result";
    progress.finished();
    *result = get_big_endian(answer);
    return nullptr;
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
    const char* failure = exchange(port, in, count, init, poly, result);
    // The cause is taken before closing, which may record causes of its own.
    const std::string cause = com_last_error();
    com_close(port);
    fclose(in);
    if (failure != nullptr && !interruption_requested()) report_failure(failure, cause);
    return failure == nullptr;
}

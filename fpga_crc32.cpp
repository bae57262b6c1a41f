// FPGA CRC exchange: break, header, data, purge, break, then the board's 4-byte result.
#include "fpga_crc32.h"

#include <cstdio>

#include "com_port.h"
#include "wire_format.h"

const char* const fpga_port_name = "COM1";

namespace {

// Sends the header and the data. False as soon as a write does not go through.
bool send_computation(com_handle port, FILE* in, int count, uint32_t init, uint32_t poly) {
    const WireHeader header = wire_header(poly, init);
    if (com_write(port, header.data(), static_cast<int>(header.size())) != static_cast<int>(header.size())) {
        return false;
    }
    for (int n = 0; n < count; ++n) {
        // Past the end of the file fgetc gives -1, whose low byte FF goes out.
        const unsigned char byte = static_cast<unsigned char>(fgetc(in) & 0xFF);
        if (com_write(port, &byte, 1) != 1) return false;
    }
    return true;
}

}  // namespace

void fpga_crc_calc(const char* path, int count, uint32_t init, uint32_t poly, uint32_t* result) {
    FILE* in = fopen(path, "rb");
    if (in == nullptr) {
        puts("Can't open data file");
        return;
    }
    com_handle port = com_open(fpga_port_name, fpga_baud);
    if (port == nullptr) {
        puts("Can't open COM port");
        fclose(in);
        return;
    }

    const char* failure = nullptr;
    uint8_t answer[wire_result_size];
    if (!com_send_break(port) || !send_computation(port, in, count, init, poly)) {
        failure = "Can't write COM port";
    } else {
        // Whatever the board sent while it received is not the result.
        com_clear_receive_buffer(port);
        if (!com_send_break(port)) {
            failure = "Can't write COM port";
        } else if (com_read(port, answer, sizeof answer) != static_cast<int>(sizeof answer)) {
            failure = "Can't read FPGA result";
        }
    }

    if (failure != nullptr) {
        puts(failure);
    } else {
        *result = get_big_endian(answer);
    }
    com_close(port);
    fclose(in);
}

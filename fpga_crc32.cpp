// FPGA CRC exchange: break, header, data, purge, break, then the board's 4-byte result.
#include "fpga_crc32.h"

#include <cstdio>

#include "com_port.h"

const char* const fpga_port_name = "COM1";

namespace {

// The first byte on the line is the most significant.
void put_big_endian(uint32_t value, unsigned char* bytes) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

uint32_t big_endian(const unsigned char* bytes) {
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

// Sends the header and the data. False as soon as a write does not go through.
bool send_computation(com_handle port, FILE* in, int count, uint32_t init, uint32_t poly) {
    unsigned char header[8];
    put_big_endian(poly, header);
    put_big_endian(init, header + 4);
    if (com_write(port, header, sizeof header) != static_cast<int>(sizeof header)) return false;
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
    unsigned char answer[4];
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
        *result = big_endian(answer);
    }
    com_close(port);
    fclose(in);
}

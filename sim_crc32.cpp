// Test bench entry point: resets the engine model, then computes the CRCs of the data file three ways.
#include <cstdint>
#include <cstdio>

#include "cpp_crc32.h"
#include "data_file.h"
#include "fpga_crc32.h"
#include "sim_crc32.h"

namespace {

void print_report(uint32_t crc32_result, uint32_t crc16_result) {
    printf("CRC32 = %08X\n", crc32_result);
    printf("CRC16 = %04X\n", crc16_result >> 16);
}

}  // namespace

int main(int argc, char** argv) {
    top = new Vcrc32_sync8("TOP");
    Verilated::commandArgs(argc, argv);
    Verilated::debug(0);
    reset_engine();

    uint32_t crc32_result = 0;
    uint32_t crc16_result = 0;

    // Model stage: each parameter set reads the data file afresh.
    FILE* in = fopen(data_file_path(), "rb");
    if (in == nullptr) {
        puts("Can't open in file");
        return -1;
    }
    crc_file_calc(in, crc32_init, crc32_poly, &crc32_result);
    fclose(in);
    in = fopen(data_file_path(), "rb");
    if (in == nullptr) {
        puts("Can't open in file");
        return -1;
    }
    crc_file_calc(in, crc16_init, crc16_poly, &crc16_result);
    fclose(in);
    puts("VerilogHDL - CRC32 calcrate");
    print_report(crc32_result, crc16_result);

    // Reference stage: the software CRC of the same bytes.
    cpp_crc_calc(data_file_path(), crc_byte_limit, crc32_init, crc32_poly, &crc32_result);
    puts("Finish C++ CRC32 calcrate");
    cpp_crc_calc(data_file_path(), crc_byte_limit, crc16_init, crc16_poly, &crc16_result);
    puts("Finish C++ CRC16 calcrate");
    print_report(crc32_result, crc16_result);

    // FPGA stage: the board's CRC of the same bytes, sent over the serial line.
    fpga_crc_calc(data_file_path(), crc_byte_limit, crc32_init, crc32_poly, &crc32_result);
    puts("Finish FPGA CRC32 calcrate");
    fpga_crc_calc(data_file_path(), crc_byte_limit, crc16_init, crc16_poly, &crc16_result);
    puts("Finish FPGA CRC16 calcrate");
    print_report(crc32_result, crc16_result);

    return 0;
}

// Where the board and the reference part: the board search (board_search.h) over exchanges with the board.
#ifndef DIAGNOSIS_LOCATE_FPGA_H_
#define DIAGNOSIS_LOCATE_FPGA_H_

#include <cstdint>
#include <string>
#include <vector>

#include "diagnosis/board_search.h"

// The search for the board's answer to data (the data's first crc_byte_limit bytes, as sent), answer, which
// differs from the reference's; reference[n] is the reference's register after the first n bytes. Shows
// "locating FPGA CRC16: exchange 3 of about 19" on the status line, what being "FPGA CRC16".
FpgaSearch locate_fpga_parting(const std::vector<uint8_t>& data, const std::vector<uint32_t>& reference,
                               uint32_t poly, uint32_t answer, const std::string& what);

#endif  // DIAGNOSIS_LOCATE_FPGA_H_

// What a run of sim_crc32 prints, stage by stage, with the values worked out by the CRC oracle.
#ifndef TESTS_SUPPORT_EXPECTED_OUTPUT_H_
#define TESTS_SUPPORT_EXPECTED_OUTPUT_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A result pair as a stage leaves it: the CRC-32, and the CRC-16 in the upper half.
struct Pair {
    uint32_t crc32;
    uint32_t crc16;
};

Pair oracle_pair(const std::vector<uint8_t>& bytes);

// The bytes of a data file that the model stage covers: its first 51200 or fewer.
std::vector<uint8_t> as_modelled(const std::vector<uint8_t>& bytes);
// The first 51200 bytes of a data file as the reference and the board see them: missing bytes read as FF.
std::vector<uint8_t> as_sent(std::vector<uint8_t> bytes);

// The two report lines.
std::string report(uint32_t crc32, uint32_t crc16);
std::string model_stage(Pair model);
std::string reference_stage(Pair reference);
// Each computation's failure line, if any, comes before its "Finish" line.
std::string fpga_stage(Pair fpga, const std::string& failure = "");
std::string fpga_stage(Pair fpga, const std::string& crc32_failure, const std::string& crc16_failure);
std::string complete_run(Pair model, Pair reference, Pair fpga);

// A whole run's output on a data file holding data (none: no data file), with the oracle's values: each
// FPGA computation gives its failure line (and the reference's value stays) or the reference's value with
// the bits flipped that the board flips.
std::string expected_run(const std::optional<std::vector<uint8_t>>& data, const std::string& crc32_failure,
                         const std::string& crc16_failure, uint32_t flipped);

// The hint line that follows the cause of a board that sent nothing back ("received 0 of 4 bytes").
extern const char* const silent_board_hint;

// What a program says of an output's name where something other than a regular file stands (what: "a FIFO"),
// after "PATH: ".
std::string output_name_refused(const std::string& what);

// text with every place of each name in values ("{crc32}") given that name's value.
std::string filled(std::string text, const std::map<std::string, std::string>& values);

// value in a printf format of one unsigned number: hex("%08X", crc).
std::string hex(const char* format, uint32_t value);
// Bytes as a message shows them, each after a space: " 41 0D".
std::string hex_bytes(const std::vector<uint8_t>& bytes);

// A time-out's cause names the time it took, which varies from run to run: "in 2001 ms" becomes "in {ms} ms".
std::string with_times_hidden(std::string text);

#endif  // TESTS_SUPPORT_EXPECTED_OUTPUT_H_

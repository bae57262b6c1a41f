// Data the tests share, worked out by hand and by the CRC oracle rather than by the code under test.
#include "support/test_data.h"

#include <random>

#include "support/crc_oracle.h"

std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> random_bytes(size_t count, uint32_t seed) {
    std::mt19937 generator(seed);
    std::vector<uint8_t> bytes(count);
    for (auto& b : bytes) b = static_cast<uint8_t>(generator());
    return bytes;
}

std::vector<uint8_t> padded(std::vector<uint8_t> bytes, size_t length) {
    bytes.resize(length, 0xFF);
    return bytes;
}

const ParameterSet crc32_set{{"crc32"}, 0xFFFFFFFFu, 0x04C11DB7u, oracle_crc32, 0x0376E6E7u, 0x9B73448Cu,
                             {0x04, 0xC1, 0x1D, 0xB7, 0xFF, 0xFF, 0xFF, 0xFF}};
const ParameterSet crc16_set{{"crc16"}, 0xFFFF0000u, 0x10210000u, oracle_crc16, 0x29B10000u, 0x514A0000u,
                             {0x10, 0x21, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}};

const std::vector<uint8_t> check_bytes = bytes_of("123456789");

const std::vector<UnreadableFile> unreadable_files{
    {{"process_memory_at_0"}, "/proc/self/mem", "Input/output error"},
    {{"write_only_proc_file"}, "/proc/self/clear_refs", "Invalid argument"},
};

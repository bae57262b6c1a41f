// Data the tests share: the check strings and their published values, the parameter sets, random bytes.
#ifndef TESTS_SUPPORT_TEST_DATA_H_
#define TESTS_SUPPORT_TEST_DATA_H_

#include <cstdint>
#include <string>
#include <vector>

#include "crc/wire_format.h"
#include "support/named_case.h"

std::vector<uint8_t> bytes_of(const std::string& text);

// Deterministic pseudo-random bytes, so that a failure can be replayed.
std::vector<uint8_t> random_bytes(size_t count, uint32_t seed);

// bytes cut or padded with FF to length: a file as the reference stage and the board see it.
std::vector<uint8_t> padded(std::vector<uint8_t> bytes, size_t length);

// One of the run's parameter sets, with what is known of it independently of the code under test.
struct ParameterSet : NamedCase {
    uint32_t init;
    uint32_t poly;
    uint32_t (*oracle)(const std::vector<uint8_t>& bytes);  // Boost.CRC, as the engine holds the result
    uint32_t check;      // the published check value of "123456789"
    uint32_t abc;        // and of "abc"
    WireHeader header;   // the header that opens an exchange, as written out by hand
};

extern const ParameterSet crc32_set;
extern const ParameterSet crc16_set;

// "123456789", the string whose CRC the catalogues publish.
extern const std::vector<uint8_t> check_bytes;

// Files that open as a data file does but whose every read fails, with the system's reason.
struct UnreadableFile : NamedCase {
    const char* path;
    const char* reason;
};
extern const std::vector<UnreadableFile> unreadable_files;

#endif  // TESTS_SUPPORT_TEST_DATA_H_

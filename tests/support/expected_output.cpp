// What a run of sim_crc32 prints, stage by stage.
#include "support/expected_output.h"

#include <algorithm>
#include <cstdio>

#include "support/crc_oracle.h"

namespace {

constexpr size_t byte_limit = 51200;

}  // namespace

const char* const silent_board_hint =
    "sim_crc32: hint: the board sent nothing back: check that its bitstream is loaded (iceprog "
    "build/gateware/icestick.bin), that nothing but 115200 baud is set between the two, and that SIM_CRC32_PORT "
    "names the FTDI chip's second channel (usually /dev/ttyUSB1: the first one programs the FPGA); with a virtual "
    "board, read its log\n";

std::string filled(std::string text, const std::map<std::string, std::string>& values) {
    for (const auto& [name, value] : values) {
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size())) {
            text.replace(at, name.size(), value);
        }
    }
    return text;
}

std::string hex(const char* format, uint32_t value) {
    char text[16];
    snprintf(text, sizeof text, format, value);
    return text;
}

std::string hex_bytes(const std::vector<uint8_t>& bytes) {
    std::string text;
    for (const uint8_t b : bytes) text += hex(" %02X", b);
    return text;
}

Pair oracle_pair(const std::vector<uint8_t>& bytes) { return {oracle_crc32(bytes), oracle_crc16(bytes)}; }

std::vector<uint8_t> as_modelled(const std::vector<uint8_t>& bytes) {
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), byte_limit))};
}

std::vector<uint8_t> as_sent(std::vector<uint8_t> bytes) {
    bytes.resize(byte_limit, 0xFF);
    return bytes;
}

std::string report(uint32_t crc32, uint32_t crc16) {
    return "CRC32 = " + hex("%08X", crc32) + "\n" + "CRC16 = " + hex("%04X", crc16 >> 16) + "\n";
}

std::string model_stage(Pair model) {
    return "Finish Verilated VerilogHDL CRC calcrate\n"
           "Finish Verilated VerilogHDL CRC calcrate\n"
           "VerilogHDL - CRC32 calcrate\n" +
           report(model.crc32, model.crc16);
}

std::string reference_stage(Pair reference) {
    return "Finish C++ CRC32 calcrate\n"
           "Finish C++ CRC16 calcrate\n" +
           report(reference.crc32, reference.crc16);
}

std::string fpga_stage(Pair fpga, const std::string& failure) { return fpga_stage(fpga, failure, failure); }

std::string fpga_stage(Pair fpga, const std::string& crc32_failure, const std::string& crc16_failure) {
    return crc32_failure + "Finish FPGA CRC32 calcrate\n" + crc16_failure + "Finish FPGA CRC16 calcrate\n" +
           report(fpga.crc32, fpga.crc16);
}

std::string complete_run(Pair model, Pair reference, Pair fpga) {
    return model_stage(model) + reference_stage(reference) + fpga_stage(fpga);
}

std::string expected_run(const std::optional<std::vector<uint8_t>>& data, const std::string& crc32_failure,
                         const std::string& crc16_failure, uint32_t flipped) {
    if (!data) return "Can't open in file\n";
    const Pair model = oracle_pair(as_modelled(*data));
    const Pair reference = oracle_pair(as_sent(*data));
    const Pair fpga{crc32_failure.empty() ? reference.crc32 ^ flipped : reference.crc32,
                    crc16_failure.empty() ? reference.crc16 ^ flipped : reference.crc16};
    return model_stage(model) + reference_stage(reference) + fpga_stage(fpga, crc32_failure, crc16_failure);
}

// A time-out's cause names the time it took, which varies from run to run: "in 2001 ms" becomes "in {ms} ms".
std::string with_times_hidden(std::string text) {
    for (size_t at = text.find("in "); at != std::string::npos; at = text.find("in ", at + 1)) {
        const size_t digits = text.find_first_not_of("0123456789", at + 3);
        if (digits != std::string::npos && digits > at + 3 && text.compare(digits, 3, " ms") == 0) {
            text.replace(at + 3, digits - at - 3, "{ms}");
        }
    }
    return text;
}

std::string output_name_refused(const std::string& what) {
    return "not a regular file (" + what + "); an output replaces only a regular file";
}

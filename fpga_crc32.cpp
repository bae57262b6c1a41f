// FPGA CRC exchange: break, header, data, a break that purges before it is lifted, then the board's 4-byte result.
#include "fpga_crc32.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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

// The first count bytes of the file at path as they go out: past its end each byte is FF. The whole of them
// is read before the port opens, so that a file that fails to read never leaves the board half an exchange.
// False when the file cannot be opened or read, with the cause in data_file_error().
bool read_data(const char* path, int count, std::vector<uint8_t>* data) {
    FILE* in = data_file_open(path);
    if (in == nullptr) return false;
    data->assign(count > 0 ? static_cast<size_t>(count) : 0, 0xFF);
    bool read = true;
    for (uint8_t& byte : *data) {
        const int c = fgetc(in);
        if (c < 0) {
            read = !data_file_read_failed(in, path);
            break;
        }
        byte = static_cast<uint8_t>(c);
    }
    fclose(in);
    return read;
}

// Sends the header and the data. False as soon as a write does not go through.
bool send_computation(com_handle port, const std::vector<uint8_t>& data, uint32_t init, uint32_t poly,
                      Progress& progress) {
    const WireHeader header = wire_header(poly, init);
    if (com_write(port, header.data(), static_cast<int>(header.size())) != static_cast<int>(header.size())) {
        return false;
    }
    const int count = static_cast<int>(data.size());
    for (int n = 0; n < count; ++n) {
        if (com_write(port, &data[n], 1) != 1) return false;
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

// Runs the exchange on an open port, with its progress line where shown. Returns the failure, or none with
// *result written.
Failure exchange(com_handle port, const std::vector<uint8_t>& data, uint32_t init, uint32_t poly, uint32_t* result,
                 bool shown) {
    Progress progress(computation_name(poly), static_cast<int>(data.size()), shown);
    if (!com_send_break(port)) return failure("Can't write COM port");
    progress.sending_data();
    if (!send_computation(port, data, init, poly, progress)) return failure("Can't write COM port");
    // Only what comes after the second break can be the result: whatever the board sent before it is lifted
    // (while it received, or an answer that did not wait for the break) is thrown away.
    progress.sending_closing_break();
    int early = 0;
    if (!com_send_break_discarding_input(port, &early)) return failure("Can't write COM port");
    progress.waiting_for_result(std::chrono::milliseconds(com_timeout_ms));
    uint8_t answer[wire_result_size];
    if (com_read(port, answer, sizeof answer) != static_cast<int>(sizeof answer)) {
        Failure no_answer = failure("Can't read FPGA result");
        if (early > 0) {
            no_answer.cause += " after the break, and " + std::to_string(early) +
                               " before it was lifted: the board answered before the break";
        }
        return no_answer;
    }
    progress.finished();
    *result = get_big_endian(answer);
    return {};
}

// The exchange, failed when the program was stopped during it: the line was quiet for as long as the program
// was stopped, and a board takes a quiet line for a break, so whatever it answered is not the CRC of the data,
// and not the board's fault.
Failure exchange_unstopped(com_handle port, const std::vector<uint8_t>& data, uint32_t init, uint32_t poly,
                           uint32_t* result, bool shown) {
    const unsigned stops = interruption_stops();
    uint32_t answer = 0;
    Failure failed = exchange(port, data, init, poly, &answer, shown);
    if (interruption_stops() != stops) {
        const std::string stopped =
            "the program was stopped during the exchange (SIGTSTP or SIGSTOP, then SIGCONT), and a board can "
            "take the quiet line for a break, so its answer is not taken";
        if (failed.line == nullptr) {
            failed = {"Can't read FPGA result", stopped};
        } else {
            failed.cause += "; " + stopped;
        }
    }
    if (failed.line == nullptr) *result = answer;
    return failed;
}

}  // namespace

bool fpga_crc_calc(const char* path, int count, uint32_t init, uint32_t poly, uint32_t* result) {
    std::vector<uint8_t> data;
    if (!read_data(path, count, &data)) {
        if (!interruption_requested()) report_failure("Can't open data file", data_file_error());
        return false;
    }
    com_handle port = com_open(fpga_port_name, fpga_baud);
    if (port == nullptr) {
        if (!interruption_requested()) report_failure("Can't open COM port", com_last_error());
        return false;
    }
    // The cause is taken before closing, which may record causes of its own.
    const Failure failed = exchange_unstopped(port, data, init, poly, result, true);
    com_close(port);
    if (failed.line != nullptr && !interruption_requested()) report_failure(failed.line, failed.cause);
    return failed.line == nullptr;
}

bool fpga_crc_exchange(const char* path, int count, uint32_t init, uint32_t poly, uint32_t* result,
                       std::string* failure) {
    std::vector<uint8_t> data;
    if (!read_data(path, count, &data)) {
        *failure = std::string("Can't open data file (") + data_file_error() + ")";
        return false;
    }
    com_handle port = com_open(fpga_port_name, fpga_baud);
    if (port == nullptr) {
        *failure = std::string("Can't open COM port (") + com_last_error() + ")";
        return false;
    }
    const Failure failed = exchange_unstopped(port, data, init, poly, result, false);
    com_close(port);
    if (failed.line != nullptr) *failure = std::string(failed.line) + " (" + failed.cause + ")";
    return failed.line == nullptr;
}

// FPGA CRC exchange: break, header, data, a break that purges before it is lifted, then the board's 4-byte result.
#include "fpga_crc32.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "com_port.h"
#include "computations.h"
#include "crc_parameters.h"
#include "data_bytes.h"
#include "interruption.h"
#include "report/progress.h"
#include "wire_format.h"

const char* const fpga_port_name = "COM1";

namespace {

// Exchanges whose header went out whole from this process: the board's trace counts them the same way.
int headers_sent = 0;

// What the progress line calls a computation.
std::string computation_name(uint32_t poly) {
    for (const Computation& own : run_computations()) {
        if (poly == own.poly) return "FPGA " + own.name;
    }
    char text[32];
    snprintf(text, sizeof text, "FPGA CRC %08X", poly);
    return text;
}

// Sends the header and the data. False as soon as a write does not go through.
bool send_computation(com_handle port, const std::vector<uint8_t>& data, uint32_t init, uint32_t poly,
                      Progress& progress) {
    const WireHeader header = wire_header(poly, init);
    if (com_write(port, header.data(), static_cast<int>(header.size())) != static_cast<int>(header.size())) {
        return false;
    }
    ++headers_sent;
    const int count = static_cast<int>(data.size());
    for (int n = 0; n < count; ++n) {
        if (com_write(port, &data[n], 1) != 1) return false;
        progress.update(n + 1);
    }
    return true;
}

// A computation that gave no result on port: its failure line, and the port's cause.
CrcOutcome failure(com_handle port, FailureLine line) { return CrcOutcome::failure(line, com_failure(port)); }

// Runs the exchange on an open port, with its progress line where shown. Returns the failure, or the result with
// *result written.
CrcOutcome exchange(com_handle port, const std::vector<uint8_t>& data, uint32_t init, uint32_t poly, uint32_t* result,
                    const std::string& what, bool shown) {
    Progress progress(what, static_cast<int>(data.size()), shown);
    if (!com_send_break(port)) return failure(port, FailureLine::com_write);
    progress.sending_data();
    if (!send_computation(port, data, init, poly, progress)) return failure(port, FailureLine::com_write);
    // Only what comes after the second break can be the result: whatever the board sent before it is lifted
    // (while it received, or an answer that did not wait for the break) is thrown away.
    progress.sending_closing_break();
    int early = 0;
    if (!com_send_break_discarding_input(port, &early)) return failure(port, FailureLine::com_write);
    progress.waiting_for_result(std::chrono::milliseconds(com_timeout_ms));
    uint8_t answer[wire_result_size];
    const bool answered = com_read(port, answer, sizeof answer) == static_cast<int>(sizeof answer);
    // Settings that another program changed meanwhile (CR/LF translation, flow control, the speed) change the
    // bytes on their way: whatever came back is not the board's answer to the data.
    if (!com_settings_kept(port)) return failure(port, FailureLine::fpga_result);
    if (!answered) {
        CrcOutcome no_answer = failure(port, FailureLine::fpga_result);
        if (early > 0) {
            // Nothing came after the break because it all came before: the board's fault, not the line's.
            if (no_answer.cause.kind == CauseKind::no_answer) no_answer.cause.kind = CauseKind::answered_early;
            no_answer.cause.text += " after the break, and " + std::to_string(early) +
                                    " before it was lifted: the board answered before the break";
        }
        return no_answer;
    }
    progress.finished();
    *result = get_big_endian(answer);
    return CrcOutcome::result(static_cast<int>(data.size()));
}

// The exchange, failed when the program was stopped during it: the line was quiet for as long as the program
// was stopped, and a board takes a quiet line for a break, so whatever it answered is not the CRC of the data,
// and not the board's fault.
CrcOutcome exchange_unstopped(com_handle port, const std::vector<uint8_t>& data, uint32_t init, uint32_t poly,
                              uint32_t* result, const std::string& what, bool shown) {
    const unsigned stops = interruption_stops();
    uint32_t answer = 0;
    CrcOutcome outcome = exchange(port, data, init, poly, &answer, what, shown);
    if (interruption_stops() != stops) {
        const std::string stopped =
            "the program was stopped during the exchange (SIGTSTP or SIGSTOP, then SIGCONT), and a board can "
            "take the quiet line for a break, so its answer is not taken";
        if (outcome.produced) {
            outcome = CrcOutcome::failure(FailureLine::fpga_result, Cause(CauseKind::stopped, stopped));
        } else {
            // A board that sent nothing back was stopped, not lost; a cause of another kind keeps its remedy.
            if (outcome.cause.kind == CauseKind::no_answer) outcome.cause.kind = CauseKind::stopped;
            outcome.cause.text += "; " + stopped;
        }
    }
    if (outcome.produced) *result = answer;
    return outcome;
}

// The exchange over data: the port opened, the exchange, the port closed.
CrcOutcome data_exchange(const std::vector<uint8_t>& data, uint32_t init, uint32_t poly, uint32_t* result,
                         const std::string& what, bool shown) {
    Cause cause;
    com_handle port = com_open(fpga_port_name, fpga_baud, &cause);
    if (port == nullptr) return CrcOutcome::failure(FailureLine::com_open, cause);
    const CrcOutcome outcome = exchange_unstopped(port, data, init, poly, result, what, shown);
    com_close(port);
    return outcome;
}

}  // namespace

CrcOutcome fpga_crc_calc(const char* path, int count, uint32_t init, uint32_t poly, uint32_t* result) {
    return fpga_crc_calc(path, count, init, poly, result, computation_name(poly));
}

CrcOutcome fpga_crc_calc(const char* path, int count, uint32_t init, uint32_t poly, uint32_t* result,
                         const std::string& what) {
    std::vector<uint8_t> data;
    Cause cause;
    // The whole of the data is read before the port opens, so that a file that fails to read never leaves the
    // board half an exchange.
    if (!read_padded_data(path, count, &data, &cause)) return CrcOutcome::failure(FailureLine::data_file, cause);
    return data_exchange(data, init, poly, result, what, true);
}

CrcOutcome fpga_crc_exchange(const std::vector<uint8_t>& data, uint32_t init, uint32_t poly, uint32_t* result) {
    return data_exchange(data, init, poly, result, computation_name(poly), false);
}

int fpga_headers_sent() { return headers_sent; }

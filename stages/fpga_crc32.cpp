// FPGA CRC exchange: break, header, data, break, then the board's 4-byte result; each break purges the input
// just before it is lifted.
#include "stages/fpga_crc32.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "crc/computations.h"
#include "crc/crc_parameters.h"
#include "crc/wire_format.h"
#include "platform/interruption.h"
#include "report/progress.h"
#include "serial/com_port.h"
#include "stages/data_bytes.h"

const char* const fpga_port_name = "COM1";

namespace {

// Exchanges whose header went out whole from this process: the board's trace counts them the same way.
int headers_sent = 0;

// The words that blame the board for an early or a late answer, which a stop of the program takes back.
const char* const early_blame = ": the board answered before the break";
const char* const late_blame = ": the board answered, late";

// How long an answer that did not come in time is still looked for, to tell a late one from none.
constexpr int late_answer_ms = com_timeout_ms;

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

// "; other programs have the line open: 1234 cat", or nothing when none does.
std::string users_note(com_handle port) {
    const std::string users = com_other_users(port);
    return users.empty() ? "" : "; other programs have the line open: " + users;
}

// A cause told as the line's being shared, with the other programs named, when any has the line open.
void told_as_shared(com_handle port, Cause* cause) {
    const std::string users = users_note(port);
    if (users.empty()) return;
    cause->kind = CauseKind::line_shared;
    cause->text += users;
}

// The cause of an answer that fell short (received bytes of it after the lift, early bytes before it), told with
// what the line showed, so that only a board that sent nothing at all is blamed on the board.
CrcOutcome short_answer(com_handle port, int received, int early) {
    CrcOutcome outcome = failure(port, FailureLine::fpga_result);
    Cause& cause = outcome.cause;
    if (cause.kind != CauseKind::no_answer && cause.kind != CauseKind::timed_out) return outcome;
    if (early > 0) {
        // Nothing came after the break because it all came before: the board's, not the line's.
        if (cause.kind == CauseKind::no_answer) cause.kind = CauseKind::answered_early;
        cause.text += " after the break, and " + std::to_string(early) +
                      " before it was lifted" + early_blame;
        // Another program on the line can have asked for it: a flush of the line's input (pyserial's open) is
        // how a host lifts its break, and what another program writes comes in too.
        told_as_shared(port, &cause);
        return outcome;
    }
    // An answer that comes after the read gave up (a board slowed by load, a long stop) is looked for once more,
    // so that it is told as late, here, rather than as an early answer to the next computation.
    uint8_t late[wire_result_size];
    const int more = com_read_more(port, late, static_cast<int>(sizeof late) - received, late_answer_ms);
    if (more > 0) {
        cause.kind = CauseKind::answered_late;
        cause.text += "; " + std::to_string(more) + " more came within the next " + std::to_string(late_answer_ms) +
                      " ms" + late_blame;
        return outcome;
    }
    // Another program that has the line open can read the answer, or flush it (as pyserial's open does).
    told_as_shared(port, &cause);
    return outcome;
}

// Runs the exchange on an open port, with its progress line where shown. Returns the failure, or the result with
// *result written.
CrcOutcome exchange(com_handle port, const std::vector<uint8_t>& data, uint32_t init, uint32_t poly, uint32_t* result,
                    const std::string& what, bool shown) {
    Progress progress(what, static_cast<int>(data.size()), shown);
    // The opening break purges as the closing one does. What it throws away came before this exchange's header
    // (an earlier host's answer, noise), so it is not counted as an answer before the closing break. A real
    // board never sees a purge, as it is the host's own; a virtual board sees it on its pseudo-terminal, and so
    // knows before the first exchange's data that its host purges in every break: a quiet span in the data (a
    // host held up by load) never ends an exchange there.
    int before_the_header = 0;
    if (!com_send_break_discarding_input(port, &before_the_header)) return failure(port, FailureLine::com_write);
    progress.sending_data();
    if (!send_computation(port, data, init, poly, progress)) return failure(port, FailureLine::com_write);
    // Only what comes after the second break can be the result: whatever the board sent before it is lifted
    // (while it received, or an answer that did not wait for the break) is thrown away.
    progress.sending_closing_break();
    int early = 0;
    if (!com_send_break_discarding_input(port, &early)) return failure(port, FailureLine::com_write);
    progress.waiting_for_result(std::chrono::milliseconds(com_timeout_ms));
    uint8_t answer[wire_result_size];
    const int received = com_read(port, answer, sizeof answer);
    const bool answered = received == static_cast<int>(sizeof answer);
    // Settings that another program changed meanwhile (CR/LF translation, flow control, the speed) change the
    // bytes on their way: whatever came back is not the board's answer to the data.
    if (!com_settings_kept(port)) return failure(port, FailureLine::fpga_result);
    if (!answered) return short_answer(port, received, early);
    // Bytes beyond the answer, there with it: a second answer, a second board, or another program writing.
    const int more = com_pending_input(port);
    if (more > 0) {
        return CrcOutcome::failure(
            FailureLine::fpga_result,
            Cause::at(CauseKind::answered_twice, com_where(port),
                      "received the " + std::to_string(wire_result_size) + " bytes of the answer and " +
                          std::to_string(more) + " more with them: the board answered twice, or a second board or "
                          "another program writes on the line" + users_note(port)));
    }
    progress.finished();
    *result = get_big_endian(answer);
    return CrcOutcome::result(static_cast<int>(data.size()));
}

// The exchange, failed when the program was stopped during it: the line was quiet for as long as the program
// was stopped, and a board that frames by silence (a virtual board behind a program that hides the purges) takes
// a quiet line for a break, so whatever it answered may not be the CRC of the data, and is not the board's fault.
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
            // An answer before the break, or a late one, is what a board does with the quiet a stop leaves: the
            // stop is its cause, not the board.
            const CauseKind kind = outcome.cause.kind;
            if (kind == CauseKind::no_answer || kind == CauseKind::answered_early || kind == CauseKind::answered_late) {
                outcome.cause.kind = CauseKind::stopped;
                for (const char* blame : {early_blame, late_blame}) {
                    const size_t at = outcome.cause.text.rfind(blame);
                    if (at != std::string::npos) outcome.cause.text.erase(at, strlen(blame));
                }
            }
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

// The serial layer's policy, written once over each line's primitives: time-outs, the break, the causes.
#include "serial/com_port.h"

#include <string>

#include "platform/interruption.h"
#include "serial/serial_line.h"

namespace {

constexpr std::chrono::milliseconds line_timeout{com_timeout_ms};
constexpr std::chrono::milliseconds break_step{100};

long elapsed_ms(com_clock::time_point since) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(com_clock::now() - since).count());
}

// A transfer that ended short without a failure of the line: it ran out of time, or was interrupted.
// Nothing moved at all is a kind of its own: a line that let no byte go, a board that sent nothing back.
void record_shortfall(serial_line& port, const char* what, CauseKind none_moved, int done, int count,
                      com_clock::time_point start) {
    if (interruption_requested()) {
        port.record_failure(CauseKind::interrupted, "interrupted");
        return;
    }
    port.record_failure(done == 0 ? none_moved : CauseKind::timed_out,
                        std::string(what) + " " + std::to_string(done) + " of " + std::to_string(count) +
                            " bytes in " + std::to_string(elapsed_ms(start)) + " ms");
}

}  // namespace

com_handle com_open(const char* port_name, int baud, Cause* cause) {
    if (port_name == nullptr) {
        *cause = Cause(CauseKind::other, "no port named");
        return nullptr;
    }
    return com_open_system_port(port_name, baud, cause).release();
}

Cause com_failure(com_handle handle) {
    return handle == nullptr ? Cause(CauseKind::other, "no port open") : handle->failure();
}

int com_write(com_handle handle, const void* buffer, int count) {
    if (handle == nullptr) return -1;
    if (count <= 0) return 0;
    const auto start = com_clock::now();
    const int done = handle->write(static_cast<const unsigned char*>(buffer), count, start + line_timeout);
    if (done < 0) return 0;
    if (done < count) record_shortfall(*handle, "the line took", CauseKind::line_stalled, done, count, start);
    return done;
}

int com_read(com_handle handle, void* buffer, int count) {
    if (handle == nullptr) return -1;
    if (count <= 0) return 0;
    const auto start = com_clock::now();
    const int done = handle->read(static_cast<unsigned char*>(buffer), count, start + line_timeout);
    if (done < 0) return 0;
    if (done < count) record_shortfall(*handle, "received", CauseKind::no_answer, done, count, start);
    return done;
}

bool com_close(com_handle handle) {
    if (handle == nullptr) return false;
    const bool closed = handle->close();
    delete handle;
    return closed;
}

namespace {

// 100 ms quiet, 100 ms break, 100 ms quiet; with discarded, the input is purged just before the break is lifted.
bool send_break(serial_line& port, int* discarded) {
    if (!port.drain(com_clock::now() + line_timeout)) return false;
    bool quiet = interruptible_pause(break_step);
    bool purged = true;
    if (quiet) {
        // The results of setting and clearing the break are not checked: a line without breaks (a
        // pseudo-terminal) still frames the exchange by the quiet around it.
        port.set_break(true);
        quiet = interruptible_pause(break_step);
        if (quiet && discarded != nullptr) {
            *discarded = port.purge_input();
            purged = *discarded >= 0;
        }
        port.set_break(false);  // lifted even when interrupted, so that the line is left usable
    }
    if (quiet && purged) quiet = interruptible_pause(break_step);
    if (!purged) return false;  // the purge recorded its cause
    if (!quiet) port.record_failure(CauseKind::interrupted, "interrupted");
    return quiet;
}

}  // namespace

bool com_send_break(com_handle handle) { return handle != nullptr && send_break(*handle, nullptr); }

bool com_send_break_discarding_input(com_handle handle, int* discarded) {
    *discarded = 0;
    return handle != nullptr && send_break(*handle, discarded);
}

bool com_settings_kept(com_handle handle) {
    if (handle == nullptr) return false;
    const std::string changed = handle->settings_changed();
    if (changed.empty()) return true;
    handle->record_failure(CauseKind::settings_changed,
                           "the line's settings were changed during the exchange (" + changed + ")");
    return false;
}

std::string com_where(com_handle handle) { return handle == nullptr ? "" : handle->where(); }

int com_pending_input(com_handle handle) { return handle == nullptr ? -1 : handle->pending_input(); }

std::string com_other_users(com_handle handle) { return handle == nullptr ? "" : handle->other_users(); }

int com_read_more(com_handle handle, void* buffer, int count, int wait_ms) {
    if (handle == nullptr || count <= 0) return 0;
    const int done = handle->read(static_cast<unsigned char*>(buffer), count,
                                  com_clock::now() + std::chrono::milliseconds(wait_ms));
    return done < 0 ? 0 : done;
}

bool com_clear_receive_buffer(com_handle handle) { return handle != nullptr && handle->purge_input() >= 0; }

// Serial port access on Windows through the communications services of kernel32.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/interruption.h"
#include "serial/serial_line.h"

namespace {

// Each read or write waits at most this long at a time, so that an interruption is seen promptly.
constexpr DWORD wait_step_ms = 100;

// The system's text for error, without its line end.
std::string system_text(DWORD error) {
    char text[512] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        text, sizeof text, nullptr);
    std::string reason(text, length);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) {
        reason.pop_back();
    }
    if (reason.empty()) reason = "error " + std::to_string(error);
    return reason;
}

// Windows' reasons are told as the system words them; none has a remedy the report tells.
Cause system_cause(const std::string& where, const char* doing) {
    const DWORD error = GetLastError();
    return Cause::at(CauseKind::other, where, std::string(doing) + ": " + system_text(error));
}

bool apply_line_settings(HANDLE port, const DCB& found, int baud) {
    DCB line = found;
    line.BaudRate = static_cast<DWORD>(baud);
    line.ByteSize = 8;
    line.Parity = NOPARITY;
    line.StopBits = ONESTOPBIT;
    line.fBinary = 1;
    line.fParity = 0;
    line.fOutxCtsFlow = 1;
    line.fOutxDsrFlow = 0;
    line.fDtrControl = DTR_CONTROL_ENABLE;
    line.fDsrSensitivity = 0;
    line.fTXContinueOnXoff = 0;
    line.fNull = 0;
    line.fRtsControl = RTS_CONTROL_HANDSHAKE;
    // The board's answer is binary: with XON/XOFF left on from an earlier user (or, under Wine, from
    // the Unix device's IXON), result bytes 11 and 13 would be taken as flow control and lost.
    line.fOutX = 0;
    line.fInX = 0;
    return SetCommState(port, &line) != 0;
}

// A read or a write returns after wait_step_ms at most, with what it managed; the caller goes on to its
// deadline, so that a silent board or a CTS that never rises ends the exchange instead of hanging it.
bool apply_timeouts(HANDLE port) {
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = 0;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = wait_step_ms;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = wait_step_ms;
    return SetCommTimeouts(port, &timeouts) != 0;
}

class WindowsPort final : public serial_line {
  public:
    WindowsPort(HANDLE handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    ~WindowsPort() override {
        if (handle_ != INVALID_HANDLE_VALUE) release();
    }

    // The port's settings and time-outs as this program found them, to be given back on close: the next user
    // of the port inherits what the last one left.
    bool keep_settings() {
        if (!GetCommState(handle_, &found_line_)) return fail_system("cannot read the line settings");
        have_found_line_ = true;
        if (!GetCommTimeouts(handle_, &found_timeouts_)) return fail_system("cannot read the time-outs");
        have_found_timeouts_ = true;
        return true;
    }

    bool configure(int baud) {
        if (!apply_line_settings(handle_, found_line_, baud)) return fail_system("cannot apply the line settings");
        if (!apply_timeouts(handle_)) return fail_system("cannot set the time-outs");
        SetCommMask(handle_, EV_TXEMPTY);
        return true;
    }

    const std::string& where() const override { return path_; }

    int write(const unsigned char* bytes, int count, com_clock::time_point deadline) override {
        return transfer(count, deadline, "cannot write", [&](int done, DWORD* moved) {
            return WriteFile(handle_, bytes + done, static_cast<DWORD>(count - done), moved, nullptr);
        });
    }

    int read(unsigned char* bytes, int count, com_clock::time_point deadline) override {
        return transfer(count, deadline, "cannot read", [&](int done, DWORD* moved) {
            return ReadFile(handle_, bytes + done, static_cast<DWORD>(count - done), moved, nullptr);
        });
    }

    // A synchronous write returns only when the driver has sent its bytes or timed out, so no output is
    // left to wait for before the break.
    bool drain(com_clock::time_point) override { return true; }

    bool set_break(bool on) override { return (on ? SetCommBreak(handle_) : ClearCommBreak(handle_)) != 0; }

    // What the port holds is counted before it goes; what arrives in between goes uncounted.
    int purge_input() override {
        DWORD errors = 0;
        COMSTAT status{};
        const int count = ClearCommError(handle_, &errors, &status) ? static_cast<int>(status.cbInQue) : 0;
        if (PurgeComm(handle_, PURGE_RXCLEAR)) return count;
        fail_system("cannot purge the input");
        return -1;
    }

    bool close() override { return release(); }

  private:
    bool fail_system(const char* doing) {
        record_failure(system_cause(path_, doing));
        return false;
    }

    // Bytes the line could not take are dropped, so that the close does not wait for them; then the port's
    // settings and time-outs are put back as they were found.
    bool release() {
        PurgeComm(handle_, PURGE_TXABORT | PURGE_TXCLEAR);
        if (have_found_line_) SetCommState(handle_, &found_line_);
        if (have_found_timeouts_) SetCommTimeouts(handle_, &found_timeouts_);
        const bool closed = CloseHandle(handle_) != 0;
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

    // Repeats a read or a write, each returning after wait_step_ms at most, until count bytes moved, the
    // deadline passed or the run was interrupted.
    template <class Move>
    int transfer(int count, com_clock::time_point deadline, const char* doing, Move move) {
        int done = 0;
        while (done < count && !interruption_requested()) {
            DWORD moved = 0;
            if (!move(done, &moved)) {
                record_failure(system_cause(path_, doing));
                return -1;
            }
            done += static_cast<int>(moved);
            if (done < count && com_clock::now() >= deadline) break;
        }
        return done;
    }

    HANDLE handle_;
    std::string path_;
    DCB found_line_{};
    COMMTIMEOUTS found_timeouts_{};
    bool have_found_line_ = false;
    bool have_found_timeouts_ = false;
};

}  // namespace

std::unique_ptr<serial_line> com_open_system_port(const char* port_name, int baud, Cause* cause) {
    char path[256];
    const int length = snprintf(path, sizeof path, "\\\\.\\%s", port_name);
    if (length < 0 || static_cast<size_t>(length) >= sizeof path) {
        *cause = Cause(CauseKind::other, std::string("the device path of ") + port_name + " is too long");
        return nullptr;
    }
    SECURITY_ATTRIBUTES security{};
    security.nLength = sizeof security;
    security.lpSecurityDescriptor = nullptr;
    security.bInheritHandle = FALSE;  // a child process must not keep the port
    HANDLE handle = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, &security, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *cause = system_cause(path, "cannot open");
        return nullptr;
    }
    auto port = std::make_unique<WindowsPort>(handle, path);
    if (!port->keep_settings() || !port->configure(baud)) {
        *cause = port->failure();
        return nullptr;  // the port releases itself
    }
    return port;
}

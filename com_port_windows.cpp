// Serial port access on Windows through the communications services of kernel32.
#include "com_port.h"

#include <windows.h>

#include <cstdio>

const com_handle com_invalid_handle = reinterpret_cast<com_handle>(INVALID_HANDLE_VALUE);

namespace {

HANDLE system_handle(com_handle handle) { return reinterpret_cast<HANDLE>(handle); }

bool apply_line_settings(HANDLE port, int baud) {
    DCB line;
    if (!GetCommState(port, &line)) return false;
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

// Neither a read nor a write may wait longer than com_timeout_ms in all, so that a silent board or a
// CTS that never rises ends the exchange instead of hanging the program.
bool apply_timeouts(HANDLE port) {
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = 0;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = com_timeout_ms;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = com_timeout_ms;
    return SetCommTimeouts(port, &timeouts) != 0;
}

}  // namespace

com_handle com_open(const char* port_name, int baud) {
    char path[256];
    if (port_name == nullptr) return nullptr;
    const int length = snprintf(path, sizeof path, "\\\\.\\%s", port_name);
    if (length < 0 || static_cast<size_t>(length) >= sizeof path) return nullptr;

    SECURITY_ATTRIBUTES security{};
    security.nLength = sizeof security;
    security.lpSecurityDescriptor = nullptr;
    security.bInheritHandle = FALSE;  // a child process must not keep the port
    HANDLE port = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, &security, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (port == INVALID_HANDLE_VALUE) return nullptr;
    if (!apply_line_settings(port, baud) || !apply_timeouts(port)) {
        CloseHandle(port);
        return nullptr;
    }
    SetCommMask(port, EV_TXEMPTY);
    return reinterpret_cast<com_handle>(port);
}

int com_write(com_handle handle, const void* buffer, int count) {
    if (handle == com_invalid_handle) return -1;
    if (count <= 0) return 0;
    DWORD written = 0;
    if (!WriteFile(system_handle(handle), buffer, static_cast<DWORD>(count), &written, nullptr)) return 0;
    return static_cast<int>(written);
}

int com_read(com_handle handle, void* buffer, int count) {
    if (handle == com_invalid_handle) return -1;
    if (count <= 0) return 0;
    DWORD received = 0;
    if (!ReadFile(system_handle(handle), buffer, static_cast<DWORD>(count), &received, nullptr)) return 0;
    return static_cast<int>(received);
}

bool com_close(com_handle handle) { return CloseHandle(system_handle(handle)) != 0; }

// A synchronous write returns only when the driver has sent its bytes or timed out, so no output is
// left to wait for before the break.
bool com_send_break(com_handle handle) {
    if (handle == nullptr || handle == com_invalid_handle) return false;
    const HANDLE port = system_handle(handle);
    Sleep(100);
    SetCommBreak(port);
    Sleep(100);
    ClearCommBreak(port);
    Sleep(100);
    return true;
}

bool com_clear_receive_buffer(com_handle handle) { return PurgeComm(system_handle(handle), PURGE_RXCLEAR) != 0; }

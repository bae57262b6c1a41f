// Which line a port name opens on POSIX systems: COM1 is what SIM_CRC32_PORT names, a board's server when that is
// an rfc2217:// address and a device otherwise; the other names are devices.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "serial/com_port_device.h"
#include "serial/rfc2217/com_port_rfc2217.h"
#include "serial/serial_line.h"

namespace {

// n for a name "COMn" with n from 1 to 999, otherwise 0.
int com_number(const char* name) {
    if (strncmp(name, "COM", 3) != 0) return 0;
    const char* digits = name + 3;
    const size_t length = strlen(digits);
    if (length == 0 || length > 3 || strspn(digits, "0123456789") != length) return 0;
    return atoi(digits);
}

// "COM1" is the device chosen (by SIM_CRC32_PORT), or /dev/ttyS0 without one; "COMn" is /dev/ttyS(n-1); any
// other name is a device under /dev. False when the path does not fit.
bool device_path(const char* port_name, const char* chosen, char (&path)[256]) {
    const int number = com_number(port_name);
    int length;
    if (number == 1) {
        length = snprintf(path, sizeof path, "%s", chosen != nullptr && *chosen != '\0' ? chosen : "/dev/ttyS0");
    } else if (number > 1) {
        length = snprintf(path, sizeof path, "/dev/ttyS%d", number - 1);
    } else {
        length = snprintf(path, sizeof path, "/dev/%s", port_name);
    }
    return length >= 0 && static_cast<size_t>(length) < sizeof path;
}

}  // namespace

std::unique_ptr<serial_line> com_open_system_port(const char* port_name, int baud, Cause* cause) {
    const char* chosen = com_number(port_name) == 1 ? getenv("SIM_CRC32_PORT") : nullptr;
    // A board on another machine, when COM1 names one as rfc2217://HOST:PORT.
    if (is_rfc2217_address(chosen)) return rfc2217_open(chosen, baud, cause);
    char path[256];
    if (!device_path(port_name, chosen, path)) {
        *cause = Cause(CauseKind::other, std::string("the device path of ") + port_name + " is too long");
        return nullptr;
    }
    return open_device_port(path, baud, cause);
}

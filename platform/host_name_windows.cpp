// The machine's name on Windows: its NetBIOS computer name.
#include "platform/host_name.h"

#include <windows.h>

std::string host_name() {
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    if (!GetComputerNameA(name, &size) || size == 0) return "unknown";
    return std::string(name, size);
}

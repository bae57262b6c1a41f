// The machine's name on POSIX systems: gethostname.
#include "platform/host_name.h"

#include <unistd.h>

std::string host_name() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "unknown";
    return name;
}

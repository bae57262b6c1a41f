// The private directory on POSIX systems: mkdtemp makes it new, mode 0700, in one step.
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "private_directory.h"

bool PrivateDirectory::make(const std::string& folder, const std::string& prefix, std::string* reason) {
    remove();
    const std::string pattern = folder + "/" + prefix + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        *reason = strerror(errno);
        return false;
    }
    path_ = name.data();
    return true;
}

// The machine's name, as a report that says where it was made gives it.
#ifndef PLATFORM_HOST_NAME_H_
#define PLATFORM_HOST_NAME_H_

#include <string>

// The host's name, or "unknown" where the system gives none.
std::string host_name();

#endif  // PLATFORM_HOST_NAME_H_

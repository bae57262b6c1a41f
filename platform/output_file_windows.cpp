// Putting an output in place on Windows: what stands at the name looked at, then a rename that replaces a file.
#include <filesystem>
#include <system_error>

#include "platform/output_file.h"

bool output_file_place(const std::string& from, const std::string& to, std::string* reason) {
    *reason = output_name_refusal(to);
    if (!reason->empty()) return false;
    std::error_code failed;
    std::filesystem::rename(from, to, failed);
    if (!failed) return true;
    *reason = failed.message();
    return false;
}

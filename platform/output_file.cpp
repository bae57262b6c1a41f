// The output file's rule, the same on every system: the name looked at, a private directory beside it, a rename.
#include "platform/output_file.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

// Gets an output to its final name in two steps. prepare checks the name and sets up a private
// directory holding the working path; once the file is written there, commit has it placed at the
// final path. commit relies on the paths that prepare stored, so prepare must have succeeded
// first.
std::string output_name_refusal(const std::string& path) {
    std::error_code error;
    // Looks at the name without following it, so a link is refused even when its target is a
    // regular file or missing.
    const fs::file_status there = fs::symlink_status(path, error);
    // Tested before error, which may also be set for a name that merely does not exist yet.
    if (there.type() == fs::file_type::not_found || fs::is_regular_file(there)) return "";
    if (error) return error.message();
    const char* what = "something else";
    switch (there.type()) {
        case fs::file_type::symlink: what = "a symbolic link"; break;
        case fs::file_type::directory: what = "a directory"; break;
        case fs::file_type::fifo: what = "a FIFO"; break;
        case fs::file_type::socket: what = "a socket"; break;
        case fs::file_type::character:
        case fs::file_type::block: what = "a device"; break;
        default: break;
    }
    return std::string("not a regular file (") + what + "); an output replaces only a regular file";
}

bool OutputFile::prepare(const std::string& path, const std::string& prefix, bool make_folder, std::string* error) {
    abandon();
    path_ = path;
    const fs::path asked(path);
    // A path such as "out/" ends in a separator and names no file.
    if (!asked.has_filename()) {
        *error = path + ": the name of a file is needed";
        return false;
    }
    const std::string refused = output_name_refusal(path);
    if (!refused.empty()) {
        *error = path + ": " + refused;
        return false;
    }
    const fs::path folder = asked.has_parent_path() ? asked.parent_path() : fs::path(".");
    std::error_code failed;
    if (make_folder) fs::create_directories(folder, failed);
    std::string reason;
    // If creating the folder failed, make is not tried, and failed rather than reason holds the
    // message.
    if (failed || !directory_.make(folder.string(), prefix, &reason)) {
        *error = folder.string() + ": " + (failed ? failed.message() : reason);
        return false;
    }
    working_path_ = (fs::path(directory_.path()) / asked.filename()).string();
    return true;
}

bool OutputFile::commit(std::string* error) {
    std::string reason;
    if (!output_file_place(working_path_, path_, &reason)) {
        *error = path_ + ": " + reason;
        return false;
    }
    // Reached only after the placing succeeded; a failure returns with the directory not removed
    // here.
    directory_.remove();
    return true;
}

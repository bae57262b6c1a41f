// The trace's private directory: made with mkdtemp beside the name asked for, emptied and removed at the end.
#include "trace_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

std::string reason() { return strerror(errno); }

}  // namespace

TraceFile::~TraceFile() { remove_directory(); }

bool TraceFile::prepare(const std::string& path, std::string* error) {
    const std::filesystem::path asked(path);
    if (!asked.has_filename()) {
        *error = strerror(EISDIR);
        return false;
    }
    const std::string parent = asked.has_parent_path() ? asked.parent_path().string() : ".";
    std::string pattern = parent + "/.virtual_board-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        *error = parent + ": " + reason();
        return false;
    }
    path_ = path;
    directory_ = name.data();
    working_path_ = directory_ + "/trace.fst";
    // The empty file takes the name at once: whatever keeps a rename to it from working shows now.
    const int placeholder = open(working_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (placeholder < 0) {
        *error = reason();
        return false;
    }
    close(placeholder);
    if (rename(working_path_.c_str(), path_.c_str()) != 0) {
        *error = reason();
        return false;
    }
    return true;
}

bool TraceFile::finish(std::string* error) {
    if (rename(working_path_.c_str(), path_.c_str()) != 0) {
        *error = reason();
        return false;
    }
    remove_directory();
    return true;
}

void TraceFile::remove_directory() {
    if (directory_.empty()) return;
    // Nobody else can make a name in it; remove_all follows no link.
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
    directory_.clear();
}

// Each open and close of the data file held against the run's first open of it, the same on every system.
#include <string>

#include "platform/data_file.h"

namespace {

bool watching = false;
bool first_seen = false;
DataFileIdentity first;

// How now differs from first, in words, or "" when it does not.
std::string difference(const DataFileIdentity& now) {
    if (now.device != first.device || now.file != first.file || now.regular != first.regular) {
        return "it was replaced by another file";
    }
    if (!now.regular) return "";
    if (now.size != first.size) {
        return "its size went from " + std::to_string(first.size) + " to " + std::to_string(now.size) + " bytes";
    }
    if (now.written != first.written) return "it was written to";
    return "";
}

}  // namespace

void data_file_watch_changes() {
    watching = true;
    first_seen = false;
}

bool data_file_unchanged(FILE* stream, const char* path, Cause* cause) {
    if (!watching) return true;
    DataFileIdentity now;
    std::string reason;
    if (!data_file_identity(stream, &now, &reason)) {
        *cause = Cause::at(CauseKind::read_error, path, reason);
        return false;
    }
    if (!first_seen) {
        first = now;
        first_seen = true;
        return true;
    }
    const std::string changed = difference(now);
    if (changed.empty()) return true;
    *cause = Cause::at(CauseKind::data_changed, path, changed);
    return false;
}

bool data_file_close(FILE* stream, const char* path, Cause* cause) {
    const bool unchanged = data_file_unchanged(stream, path, cause);
    fclose(stream);
    return unchanged;
}

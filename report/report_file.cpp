// The report's private directory: a fresh name beside the report, readable by its owner alone, removed at the end.
#include "report/report_file.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool write_whole(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return !out.fail();
}

}  // namespace

bool ReportFile::refused_at_path(std::string* error) const {
    std::error_code ignored;
    const fs::file_status there = fs::symlink_status(path_, ignored);
    if (!fs::exists(there) || fs::is_regular_file(there)) return false;
    *error = path_ + ": " + (fs::is_symlink(there) ? "a link" : "not a regular file") +
             " stands there; the report replaces only a regular file";
    return true;
}

bool ReportFile::prepare(const std::string& path, std::string* error) {
    path_ = path;
    const fs::path asked(path);
    if (!asked.has_filename()) {
        *error = path + ": the name of a file is needed";
        return false;
    }
    if (refused_at_path(error)) return false;
    const fs::path folder = asked.has_parent_path() ? asked.parent_path() : fs::path(".");
    std::error_code failed;
    fs::create_directories(folder, failed);
    std::string reason;
    if (failed || !directory_.make(folder.string(), ".sim_crc32-", &reason)) {
        *error = folder.string() + ": " + (failed ? failed.message() : reason);
        return false;
    }
    // The empty file takes the name at once: whatever keeps a rename to it from working shows now.
    const std::string placeholder = directory_.path() + "/report";
    if (!write_whole(placeholder, "")) {
        *error = placeholder + ": cannot write";
        return false;
    }
    fs::rename(placeholder, path_, failed);
    if (failed) {
        *error = path_ + ": " + failed.message();
        return false;
    }
    return true;
}

bool ReportFile::write(const std::string& text, std::string* error) {
    if (refused_at_path(error)) return false;
    const std::string written = directory_.path() + "/report";
    if (!write_whole(written, text)) {
        *error = path_ + ": cannot write the report in " + directory_.path();
        return false;
    }
    std::error_code failed;
    fs::rename(written, path_, failed);
    if (failed) {
        *error = path_ + ": " + failed.message();
        return false;
    }
    directory_.remove();
    return true;
}

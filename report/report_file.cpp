// The report's private directory: a fresh name beside the report, readable by its owner alone, removed at the end.
#include "report/report_file.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A directory of a name nobody holds yet, beside the report: create_directory fails on a name that exists.
bool make_private_directory(const fs::path& folder, std::string* made, std::error_code& error) {
    std::random_device seed;
    std::mt19937_64 names(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = folder / (".sim_crc32-" + std::to_string(names() % 1000000000u));
        if (fs::create_directory(candidate, error)) {
            fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, error);
            *made = candidate.string();
            return !error;
        }
        if (error) return false;
    }
    error = std::make_error_code(std::errc::file_exists);
    return false;
}

bool write_whole(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return !out.fail();
}

}  // namespace

ReportFile::~ReportFile() { remove_directory(); }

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
    if (failed || !make_private_directory(folder, &directory_, failed)) {
        *error = folder.string() + ": " + failed.message();
        return false;
    }
    // The empty file takes the name at once: whatever keeps a rename to it from working shows now.
    const std::string placeholder = directory_ + "/report";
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
    const std::string written = directory_ + "/report";
    if (!write_whole(written, text)) {
        *error = path_ + ": cannot write the report in " + directory_;
        return false;
    }
    std::error_code failed;
    fs::rename(written, path_, failed);
    if (failed) {
        *error = path_ + ": " + failed.message();
        return false;
    }
    remove_directory();
    return true;
}

void ReportFile::remove_directory() {
    if (directory_.empty()) return;
    // Nobody else can make a name in it; remove_all follows no link.
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
    directory_.clear();
}

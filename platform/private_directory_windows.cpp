// The private directory on Windows: a random name tried until one is free (create_directory fails on one that exists).
#include <random>

#include "private_directory.h"

namespace fs = std::filesystem;

bool PrivateDirectory::make(const std::string& folder, const std::string& prefix, std::string* reason) {
    remove();
    std::random_device seed;
    std::mt19937_64 names(seed());
    std::error_code error;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = fs::path(folder) / (prefix + std::to_string(names() % 1000000000u));
        if (fs::create_directory(candidate, error)) {
            fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, error);
            path_ = candidate.string();
            if (!error) return true;
            *reason = error.message();
            return false;
        }
        if (error) {
            *reason = error.message();
            return false;
        }
    }
    *reason = std::make_error_code(std::errc::file_exists).message();
    return false;
}

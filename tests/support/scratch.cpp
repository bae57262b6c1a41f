// Scratch files and directories for the tests.
#include "support/scratch.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

FILE* stream_of(const std::vector<uint8_t>& bytes) {
    FILE* f = tmpfile();
    if (f == nullptr) throw std::runtime_error("tmpfile failed");
    if (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        throw std::runtime_error("fwrite failed");
    rewind(f);
    return f;
}

std::string text_of_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<uint8_t> bytes_of_file(const std::string& path) {
    const std::string text = text_of_file(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::string private_directory_in(const std::string& folder) {
    std::error_code missing;
    std::string found;
    for (const auto& entry : std::filesystem::directory_iterator(folder, missing)) {
        if (entry.path().filename().string().rfind(".sim_crc32-", 0) != 0) continue;
        if (!found.empty()) throw std::runtime_error("more than one private directory in " + folder);
        found = entry.path().string();
    }
    return found;
}

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sim_crc32.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    FILE* f = fopen(file(name).c_str(), "wb");
    if (f == nullptr) throw std::runtime_error("cannot create " + name);
    const size_t written = bytes.empty() ? 0 : fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    if (written != bytes.size()) throw std::runtime_error("cannot write " + name);
}

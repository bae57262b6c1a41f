// Scratch files and directories for the tests.
#include "scratch.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <stdexcept>

FILE* stream_of(const std::vector<uint8_t>& bytes) {
    FILE* f = tmpfile();
    if (f == nullptr) throw std::runtime_error("tmpfile failed");
    if (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        throw std::runtime_error("fwrite failed");
    rewind(f);
    return f;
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

RunResult run_in(const std::string& dir, const std::string& command) {
    const std::string line = "cd '" + dir + "' && exec " + command;
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("popen failed");
    RunResult result{"", -1};
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

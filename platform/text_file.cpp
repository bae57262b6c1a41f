// A text file written through the C library, its failure named with the system's reason.
#include "platform/text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

bool write_text_file(const std::string& path, const std::string& text, std::string* error) {
    FILE* file = fopen(path.c_str(), "w");
    if (file == nullptr) {
        *error = path + ": " + strerror(errno);
        return false;
    }
    const bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
    const int saved = errno;
    // A full disk may show only at the close.
    if (fclose(file) != 0 || !written) {
        *error = path + ": " + strerror(written ? errno : saved);
        return false;
    }
    return true;
}

std::string save_file_path(const std::string& trace_path) {
    const std::filesystem::path path(trace_path);
    if (path.extension() == ".gtkw") return trace_path + ".gtkw";
    return std::filesystem::path(path).replace_extension(".gtkw").string();
}

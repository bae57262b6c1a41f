// VCD text word by word: declarations up to their $end, times, and changes of a bit or a vector.
#include "support/vcd_reader.h"

#include <cstdio>
#include <fstream>

// Split by hand rather than through a stream: a trace's text is millions of lines, and a stream a line took most
// of a test's time.
void VcdReader::feed(const std::string& line) {
    static const char* const blanks = " \t\r\n\v\f";
    std::string word;
    for (size_t at = line.find_first_not_of(blanks); at != std::string::npos; at = line.find_first_not_of(blanks, at)) {
        const size_t end = line.find_first_of(blanks, at);
        word.assign(line, at, end == std::string::npos ? std::string::npos : end - at);
        take(word);
        if (end == std::string::npos) break;
        at = end;
    }
}

void VcdReader::take(const std::string& word) {
    if (code_follows_) {
        code_follows_ = false;
        if (events_.change) events_.change(word, vector_value_);
        return;
    }
    if (!keyword_.empty()) {
        if (word == "$end") {
            end_of(keyword_);
            keyword_.clear();
            words_.clear();
        } else {
            words_.push_back(word);
        }
        return;
    }
    if (word[0] == '$') {
        // The dump sections hold changes, and their $end closes nothing else.
        if (word != "$dumpvars" && word != "$dumpall" && word != "$dumpon" && word != "$dumpoff" && word != "$end") {
            keyword_ = word;
        }
    } else if (word[0] == '#') {
        if (events_.time) events_.time(std::stoull(word.substr(1)));
    } else if (word[0] == 'b' || word[0] == 'B' || word[0] == 'r' || word[0] == 'R') {
        vector_value_ = word.substr(1);
        code_follows_ = true;
    } else if (events_.change) {
        events_.change(word.substr(1), word.substr(0, 1));
    }
}

void VcdReader::end_of(const std::string& keyword) {
    if (keyword == "$scope" && words_.size() >= 2) {
        scopes_.push_back(words_[1]);
    } else if (keyword == "$upscope") {
        if (!scopes_.empty()) scopes_.pop_back();
    } else if (keyword == "$var" && words_.size() >= 4) {
        std::string whole;
        for (const std::string& scope : scopes_) whole += scope + ".";
        const std::string range = words_.size() >= 5 ? words_[4] : "";
        if (events_.signal) events_.signal(words_[2], whole + words_[3], words_[3], range);
    } else if (keyword == "$timescale") {
        std::string joined;
        for (const std::string& word : words_) joined += word;
        if (events_.timescale) events_.timescale(joined);
    }
}

void read_vcd_file(const std::string& path, const VcdEvents& events) {
    std::ifstream in(path);
    VcdReader reader(events);
    for (std::string line; std::getline(in, line);) reader.feed(line);
}

bool read_vcd_from(const std::string& command, const VcdEvents& events) {
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr) return false;
    VcdReader reader(events);
    std::string line;
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, out) != nullptr) {
        line += buffer;
        if (line.back() != '\n') continue;  // the rest of a long line is still to come
        reader.feed(line);
        line.clear();
    }
    if (!line.empty()) reader.feed(line);
    return pclose(out) == 0;
}

uint64_t vcd_number(const std::string& value) {
    if (value.empty() || value.find_first_not_of("01") != std::string::npos) return UINT64_MAX;
    return std::stoull(value, nullptr, 2);
}

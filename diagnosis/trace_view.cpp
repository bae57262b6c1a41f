// The save file beside a trace of +locate's windows, from the model's checked-in view.
#include "diagnosis/trace_view.h"

#include <cstdio>
#include <sstream>

#include "diagnosis/model_view.h"
#include "platform/output_file.h"
#include "platform/text_file.h"

namespace {

// Evaluations shown before the first mark: the byte before it, a byte being 18.
constexpr uint64_t shown_before = 18;

// GTKWave's line of zoom and markers: "*ZOOM MARKER A B ...", unset markers -1. The template's zoom is kept.
std::string marker_line(const std::string& line, const std::vector<uint64_t>& marks) {
    std::istringstream fields(line.substr(1));
    std::string zoom;
    fields >> zoom;
    std::vector<std::string> rest;
    for (std::string field; fields >> field;) rest.push_back(field);
    if (rest.empty()) rest.push_back("-1");
    rest[0] = std::to_string(marks[0]);
    for (size_t n = 0; n < marks.size(); ++n) {
        if (n + 1 >= rest.size()) rest.push_back("-1");
        rest[n + 1] = std::to_string(marks[n]);
    }
    std::string made = "*" + zoom;
    for (const std::string& field : rest) made += " " + field;
    return made;
}

}  // namespace

std::string trace_view_path(const std::string& trace_path) { return save_file_path(trace_path); }

std::string trace_view(const std::string& view_template, const std::string& trace_path,
                       const std::vector<uint64_t>& marks) {
    std::istringstream lines(view_template);
    std::string made;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("[dumpfile]", 0) == 0) {
            line = "[dumpfile] \"" + trace_path + "\"";
        } else if (line.rfind("[timestart]", 0) == 0 && !marks.empty()) {
            line = "[timestart] " + std::to_string(marks[0] > shown_before ? marks[0] - shown_before : 0);
        } else if (line.rfind("*", 0) == 0 && !marks.empty()) {
            line = marker_line(line, marks);
        } else if (line.rfind("[*] GTKWave save file", 0) == 0) {
            line = "[*] GTKWave save file written by sim_crc32 +locate for " + trace_path +
                   ": its marker on the first byte found";
        }
        made += line + "\n";
    }
    return made;
}

bool write_trace_view(const std::string& trace_path, const std::vector<uint64_t>& marks, std::string* error) {
    OutputFile view;
    if (!view.prepare(trace_view_path(trace_path), ".sim_crc32-", false, error)) return false;
    if (!write_text_file(view.working_path(), trace_view(model_view_template, trace_path, marks), error)) {
        view.abandon();
        return false;
    }
    return view.commit(error);
}

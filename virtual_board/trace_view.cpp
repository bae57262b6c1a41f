// The board's save file beside its trace, from the board's checked-in view.
#include "virtual_board/trace_view.h"

#include <filesystem>
#include <sstream>

#include "platform/text_file.h"

std::string board_view_path(const std::string& trace_path) { return save_file_path(trace_path); }

std::string board_view(const std::string& view_template, const std::string& trace_path) {
    const std::string dumpfile = "[dumpfile] \"" + std::filesystem::absolute(trace_path).string() + "\"";
    std::istringstream lines(view_template);
    std::string made;
    bool placed = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("[dumpfile]", 0) == 0) {
            if (placed) continue;
            line = dumpfile;
            placed = true;
        } else if (line.rfind("[*] GTKWave save file", 0) == 0) {
            line = "[*] GTKWave save file written by virtual_board --trace for " + trace_path +
                   " (gtkwave " + board_view_path(trace_path) + ")";
        } else if (!placed && line.rfind("[*]", 0) != 0) {
            // GTKWave reads the trace's name before any other setting: after the comments, before the rest.
            made += dumpfile + "\n";
            placed = true;
        }
        made += line + "\n";
    }
    return made;
}

// The board's trace by the output files' rule, checked whole before it is put in place, then its save file.
#include "virtual_board/trace_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "virtual_board/board_view.h"
#include "virtual_board/trace_check.h"
#include "virtual_board/trace_view.h"

namespace {

// Writes text at path; false with *error ("PATH: REASON").
bool write_text(const std::string& path, const std::string& text, std::string* error) {
    FILE* file = fopen(path.c_str(), "w");
    if (file == nullptr) {
        *error = path + ": " + strerror(errno);
        return false;
    }
    const bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
    const int saved = errno;
    if (fclose(file) != 0 || !written) {
        *error = path + ": " + strerror(written ? errno : saved);
        return false;
    }
    return true;
}

}  // namespace

bool TraceFile::prepare(const std::string& path, std::string* error) {
    return file_.prepare(path, ".virtual_board-", false, error) &&
           view_.prepare(board_view_path(path), ".virtual_board-", false, error);
}

bool TraceFile::finish(std::string* error) {
    if (!trace_is_whole(working_path(), error)) {
        file_.abandon();
        view_.abandon();
        return false;
    }
    if (!file_.commit(error)) {
        view_.abandon();
        return false;
    }
    if (!write_text(view_.working_path(), board_view(board_view_template, file_.path()), error)) {
        view_.abandon();
        return false;
    }
    return view_.commit(error);
}

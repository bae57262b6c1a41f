// The board's trace by the output files' rule, checked whole before it is put in place, then its save file.
#include "virtual_board/trace_file.h"

#include "platform/text_file.h"
#include "virtual_board/board_view.h"
#include "virtual_board/trace_check.h"
#include "virtual_board/trace_view.h"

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
    if (!write_text_file(view_.working_path(), board_view(board_view_template, file_.path()), error)) {
        view_.abandon();
        return false;
    }
    return view_.commit(error);
}

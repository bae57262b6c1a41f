// The board's trace by the output files' rule, checked whole before it is put in place.
#include "trace_file.h"
#include "trace_check.h"

bool TraceFile::prepare(const std::string& path, std::string* error) {
    return file_.prepare(path, ".virtual_board-", false, error);
}

bool TraceFile::finish(std::string* error) {
    if (!trace_is_whole(working_path(), error)) {
        file_.abandon();
        return false;
    }
    return file_.commit(error);
}

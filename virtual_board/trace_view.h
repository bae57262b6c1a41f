// The save file the board writes beside its trace: the board's view, opening that trace with its counters shown.
#ifndef VIRTUAL_BOARD_TRACE_VIEW_H_
#define VIRTUAL_BOARD_TRACE_VIEW_H_

#include <string>

// Where the save file of the trace at trace_path goes: beside it, its extension .gtkw ("logs/board.gtkw" for
// "logs/board.fst"; "board.gtkw.gtkw" for a trace named "board.gtkw").
std::string board_view_path(const std::string& trace_path);

// view_template (a GTKWave save file) made to open the trace at trace_path (its absolute path, so that the save
// file opens it from any folder): its [dumpfile] line given or replaced, its first comment line saying so.
std::string board_view(const std::string& view_template, const std::string& trace_path);

#endif  // VIRTUAL_BOARD_TRACE_VIEW_H_

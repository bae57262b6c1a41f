// The save file written beside a trace of +locate's windows: the model's view, opened at the first byte found.
#ifndef DIAGNOSIS_TRACE_VIEW_H_
#define DIAGNOSIS_TRACE_VIEW_H_

#include <cstdint>
#include <string>
#include <vector>

// Where the save file of the trace at trace_path goes: beside it, its extension .gtkw ("logs/model.gtkw"; a trace
// named .gtkw itself keeps its name and the save file adds .gtkw).
std::string trace_view_path(const std::string& trace_path);

// The model's view (its signals and zoom) for the trace at trace_path, opening a little before marks[0] with the
// marker there and each mark a named marker (A, B, ...) as well.
std::string trace_view(const std::string& view_template, const std::string& trace_path,
                       const std::vector<uint64_t>& marks);

// Writes trace_view at trace_view_path by the output files' rule (platform/output_file.h); false with *error
// ("PATH: REASON").
bool write_trace_view(const std::string& trace_path, const std::vector<uint64_t>& marks, std::string* error);

#endif  // DIAGNOSIS_TRACE_VIEW_H_

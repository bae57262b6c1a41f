// A small text file written at once, for the save files beside the traces.
#ifndef PLATFORM_TEXT_FILE_H_
#define PLATFORM_TEXT_FILE_H_

#include <string>

// Writes text at path, made or emptied. False with *error ("PATH: REASON") when it cannot be opened, or when a
// write or the close fails: what was written then stays for the caller to remove.
bool write_text_file(const std::string& path, const std::string& text, std::string* error);

// GTKWave's save file beside a trace: the trace's name with .gtkw for its extension, or with .gtkw added when the
// trace is itself named .gtkw, so that the save file never takes the trace's own name.
std::string save_file_path(const std::string& trace_path);

#endif  // PLATFORM_TEXT_FILE_H_

// A small text file written at once, for the save files beside the traces.
#ifndef PLATFORM_TEXT_FILE_H_
#define PLATFORM_TEXT_FILE_H_

#include <string>

// Writes text at path, made or emptied. False with *error ("PATH: REASON") when it cannot be opened, or when a
// write or the close fails: what was written then stays for the caller to remove.
bool write_text_file(const std::string& path, const std::string& text, std::string* error);

#endif  // PLATFORM_TEXT_FILE_H_

// Whether a written FST waveform is whole: the writer does not check its writes, so a full disk leaves a cut file.
#ifndef VIRTUAL_BOARD_TRACE_CHECK_H_
#define VIRTUAL_BOARD_TRACE_CHECK_H_

#include <string>

// True when the FST file at path is whole: its blocks (a type byte, then a length that counts itself, most
// significant byte first) follow one another from its header block to its very end, with the geometry and the
// hierarchy, which the writer puts last. Otherwise false, with what is wrong in *error ("cut short at N bytes:
// No space left on device", the reason being that of a write at its end, tried once).
bool trace_is_whole(const std::string& path, std::string* error);

#endif  // VIRTUAL_BOARD_TRACE_CHECK_H_

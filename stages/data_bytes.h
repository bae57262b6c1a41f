// The data as the reference and the board take it: the data file's first bytes, padded with FF past its end.
#ifndef STAGES_DATA_BYTES_H_
#define STAGES_DATA_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/cause.h"

// The first count bytes of the file at path, each byte past its end FF (as the board sees a missing byte over
// the serial line: a line held high). False when the file cannot be opened or read, with the cause in *cause;
// a read error is no end of the file, and a file that changed while it was read (data_file_close) is no file
// read. *file_bytes, when given, is how many of them the file held.
bool read_padded_data(const char* path, int count, std::vector<uint8_t>* data, Cause* cause,
                      size_t* file_bytes = nullptr);

#endif  // STAGES_DATA_BYTES_H_

// Where the test bench finds its data file on this system, and how it opens it.
#ifndef PLATFORM_DATA_FILE_H_
#define PLATFORM_DATA_FILE_H_

#include <cstdio>

#include "cause.h"

// The fixed path of the data file; nothing at run time changes it.
const char* data_file_path();

// Opens path for reading ("rb"), refusing what would not read as the bytes of a file: a directory, and
// anything that could block the run for ever (a FIFO, a socket, a terminal with nothing to read); devices
// that always give bytes at once, such as /dev/zero, are fine. On POSIX systems reads never wait: a device
// that has nothing more to give fails the read instead. Returns null on failure, with its cause (path and reason)
// in *cause, of kind file_missing where nothing is at path and read_error otherwise. The file is never written.
FILE* data_file_open(const char* path, Cause* cause);

// After fgetc on the stream of path gave a negative value: whether that was a read error rather than the
// end of the file, with its cause (path and reason, of kind read_error) in *cause. Call it at once, before
// anything else can change errno.
bool data_file_read_failed(FILE* stream, const char* path, Cause* cause);

#endif  // PLATFORM_DATA_FILE_H_

// Where the test bench finds its data file on this system, and how it opens it.
#ifndef PLATFORM_DATA_FILE_H_
#define PLATFORM_DATA_FILE_H_

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/cause.h"

// The fixed path of the data file; nothing at run time changes it.
const char* data_file_path();

// Opens path for reading ("rb"), refusing what would not read as the bytes of a file: a directory, and
// anything that could block the run for ever (a FIFO, a socket, a terminal with nothing to read); devices
// that always give bytes at once, such as /dev/zero, are fine. On POSIX systems reads never wait: a device
// that has nothing more to give fails the read instead. Returns null on failure, with its cause (path and reason)
// in *cause, of kind file_missing where nothing is at path, data_changed where it is not the file of the run's
// first open (data_file_unchanged) and read_error otherwise. The file is never written.
FILE* data_file_open(const char* path, Cause* cause);

// What the system tells of a file without reading it, enough to see that it is no longer the file it was, or
// that it was written: the file itself (its device, or volume, and its number there), and for a regular file its
// size and the time it was last written.
struct DataFileIdentity {
    uint64_t device = 0;
    uint64_t file = 0;
    bool regular = false;
    int64_t size = 0;
    int64_t written = 0;  // in the system's own units
};
// The identity of the file open as stream; false with the system's reason in *reason when it cannot be had.
bool data_file_identity(FILE* stream, DataFileIdentity* identity, std::string* reason);

// From now on in this process every open of a data file (data_file_open) and every close (data_file_close) is
// held against the first open after this call: a data file that changed is a cause of kind data_changed
// ("rand10mb.bin: it was replaced by another file"). Without this call nothing is held against anything, as
// for a test of one routine that opens files of its own.
void data_file_watch_changes();
// Whether the file open as stream (the data file at path) is still the file of the first open; the first open
// after data_file_watch_changes() records it. False with the cause in *cause when it is not.
bool data_file_unchanged(FILE* stream, const char* path, Cause* cause);
// Closes a stream of data_file_open, after one more look at the file: false, with the cause in *cause, when it
// changed since the first open (while this stream read it, say).
bool data_file_close(FILE* stream, const char* path, Cause* cause);

// After fgetc on the stream of path gave a negative value: whether that was a read error rather than the
// end of the file, with its cause (path and reason, of kind read_error) in *cause. Call it at once, before
// anything else can change errno.
bool data_file_read_failed(FILE* stream, const char* path, Cause* cause);

#endif  // PLATFORM_DATA_FILE_H_

// The data file on Windows: at the root of drive C, opened by the C runtime, which refuses a directory.
#include <windows.h>
#include <io.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/data_file.h"

// Opens the data file as raw bytes and takes its identity from the open handle, not from its name.
// data_file_open passes each new stream to data_file_unchanged, which calls back
// data_file_identity here and compares the result with the run's first open.
const char* data_file_path() { return "c:\\rand10mb.bin"; }

FILE* data_file_open(const char* path, Cause* cause) {
    // Text mode would turn CR LF into LF and end at a Ctrl-Z byte, so the CRC would run over other
    // bytes.
    FILE* stream = fopen(path, "rb");
    if (stream == nullptr) {
        const int error = errno;
        *cause = Cause::at(error == ENOENT ? CauseKind::file_missing : CauseKind::read_error, path, strerror(error));
        return nullptr;
    }
    if (!data_file_unchanged(stream, path, cause)) {
        fclose(stream);
        return nullptr;
    }
    return stream;
}

bool data_file_identity(FILE* stream, DataFileIdentity* identity, std::string* reason) {
    const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    BY_HANDLE_FILE_INFORMATION information;
    if (file == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(file, &information)) {
        *reason = "the file's information cannot be had (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    identity->device = information.dwVolumeSerialNumber;
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined; halves 1 and 2
    // give 4294967298.
    identity->file = (uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
    // Whatever is not a directory counts as regular, so its size and write time are compared too.
    identity->regular = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    identity->size = static_cast<int64_t>((uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow);
    identity->written = static_cast<int64_t>((uint64_t{information.ftLastWriteTime.dwHighDateTime} << 32) |
                                             information.ftLastWriteTime.dwLowDateTime);
    return true;
}

bool data_file_read_failed(FILE* stream, const char* path, Cause* cause) {
    // A plain end of file leaves the error flag clear and gives false, with *cause untouched.
    if (!ferror(stream)) return false;
    *cause = Cause::at(CauseKind::read_error, path, strerror(errno));
    return true;
}

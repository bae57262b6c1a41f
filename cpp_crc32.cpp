// Software reference CRC: most significant bit first, no reflection, no final XOR.
#include "cpp_crc32.h"

#include <cstdio>

#include "data_file.h"
#include "failure_report.h"
#include "interruption.h"

bool cpp_crc_calc(const char* path, int count, uint32_t init, uint32_t poly, uint32_t* result) {
    FILE* in = data_file_open(path);
    if (in == nullptr) {
        report_failure("Can't open data file", data_file_error());
        return false;
    }
    uint32_t h = init;
    for (int n = 0; n < count; ++n) {
        // At end of file fgetc gives -1, whose low byte FF stands in for every missing byte,
        // as the board sees it over the serial line. A read error is no end of file.
        const int c = fgetc(in);
        if (c < 0 && data_file_read_failed(in, path)) {
            fclose(in);
            if (!interruption_requested()) report_failure("Can't open data file", data_file_error());
            return false;
        }
        h = cpp_crc_byte(h, c, poly);
    }
    *result = h;
    fclose(in);
    return true;
}

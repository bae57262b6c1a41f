// Data file location on Windows: the root of drive C.
#include "data_file.h"

const char* data_file_path() { return "c:\\rand10mb.bin"; }

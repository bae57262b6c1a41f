// Data file location on systems without drive letters: the working directory.
#include "data_file.h"

const char* data_file_path() { return "rand10mb.bin"; }

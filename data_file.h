// Where the test bench finds its data file on this system.
#ifndef DATA_FILE_H_
#define DATA_FILE_H_

// The fixed path of the data file; nothing at run time changes it.
const char* data_file_path();

#endif  // DATA_FILE_H_

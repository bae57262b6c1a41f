// The report written whole under its new name, then put in place.
#include "report/report_file.h"

#include <fstream>

bool ReportFile::write(const std::string& text, std::string* error) {
    std::ofstream out(file_.working_path(), std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (out.fail()) {
        *error = file_.path() + ": cannot write the report in " + file_.working_path();
        file_.abandon();
        return false;
    }
    return file_.commit(error);
}

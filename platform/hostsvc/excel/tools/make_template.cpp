// Writes the empty workbook template of the program folder (argument: the target path).
#include <cstdio>

#include "platform/hostsvc/excel/workbook.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: excel_template <target.xlsx>\n");
        return 2;
    }
    try {
        qwt::excel::Workbook::createEmpty()->saveAs(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

// Writes the payee workbook's import template into the program folder (argument: the program
// folder): one header row with the captions the import reads.
#include <cstdio>
#include <filesystem>
#include <string>

#include "payees/core/nsrcolumns.h"
#include "platform/hostsvc/excel/workbook.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: payees_template <program folder>\n");
        return 2;
    }
    try {
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / "AppModules/RAZERO/Misc/Template";
        auto wb = qwt::excel::Workbook::createEmpty();
        auto sheet = wb->sheet(0);
        int col = 0;
        for (const auto& c : qwt::payees::kPayeeWorkbookColumns) wb->setText(*sheet, col++, 0, c.caption);
        std::filesystem::create_directories(folder);
        wb->saveAs((folder / qwt::payees::kPayeeTemplateFile).string());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

// Writes the import templates of the fourteen comprehensive-income items into the program folder
// (arguments: the folder of the readable column files, the program folder). Each template is the
// header row of its item's importable columns in column order, a required column's caption
// preceded by "*", so that a template always matches the columns the import maps.
#include <cstdio>
#include <filesystem>
#include <string>

#include <pugixml.hpp>

#include "platform/hostsvc/excel/workbook.h"
#include "wagetax/core/tools/import_templates.h"

namespace {

void writeTemplate(const std::filesystem::path& columns, const std::filesystem::path& target) {
    pugi::xml_document doc;
    const auto parsed = doc.load_file(columns.c_str());
    if (!parsed) throw std::runtime_error(columns.string() + ": " + parsed.description());
    auto wb = qwt::excel::Workbook::createEmpty();
    auto sheet = wb->sheet(0);
    int col = 0;
    for (pugi::xml_node column : doc.document_element().children()) {
        if (std::string(column.attribute("IsImport").value()) != "1") continue;
        std::string caption = column.attribute("Caption").value();
        if (std::string(column.attribute("IsMust").value()) == "1") caption = "*" + caption;
        wb->setText(*sheet, col, 0, caption);
        wb->fitColumn(*sheet, col);
        ++col;
    }
    if (col == 0) throw std::runtime_error(columns.string() + ": no importable column");
    std::filesystem::create_directories(target.parent_path());
    wb->saveAs(target.string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: wagetax_import_templates <column folder> <program folder>\n");
        return 2;
    }
    const std::filesystem::path columns(argv[1]);
    const std::filesystem::path help = std::filesystem::path(argv[2]) / "AppModules/RAZERO/Help/zy";
    try {
        for (const auto& t : qwt::wagetax::kImportTemplates)
            writeTemplate(columns / (std::string(t.columnFile) + ".xml"), help / (std::string(t.name) + ".xlsx"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

// Writes the import templates of the fourteen comprehensive-income items into the program folder
// (arguments: the folder of the readable column files, the program folder), or those a manifest
// names (a third argument: lines "<column file>=<template name>", as other libraries keep theirs;
// blank lines and lines from "#" are passed over). Each template is the
// header row of its item's importable columns in column order, a required column's caption
// preceded by "*", so that a template always matches the columns the import maps.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>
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

// The (column file, template name) pairs of a manifest.
std::vector<std::pair<std::string, std::string>> readManifest(const std::filesystem::path& manifest) {
    std::ifstream in(manifest);
    if (!in) throw std::runtime_error(manifest.string() + ": cannot be read");
    std::vector<std::pair<std::string, std::string>> out;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == line.size())
            throw std::runtime_error(manifest.string() + ": not <column file>=<template name>: " + line);
        out.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: wagetax_import_templates <column folder> <program folder> [<manifest>]\n");
        return 2;
    }
    const std::filesystem::path columns(argv[1]);
    const std::filesystem::path help = std::filesystem::path(argv[2]) / "AppModules/RAZERO/Help/zy";
    try {
        std::vector<std::pair<std::string, std::string>> templates;
        if (argc == 4)
            templates = readManifest(argv[3]);
        else
            for (const auto& t : qwt::wagetax::kImportTemplates) templates.emplace_back(t.columnFile, t.name);
        for (const auto& [columnFile, name] : templates)
            writeTemplate(columns / (columnFile + ".xml"), help / (name + ".xlsx"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

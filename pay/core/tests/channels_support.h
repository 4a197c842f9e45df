#pragma once
// What the payment channels' tests share: the stand-in and the test environment of the
// withholding core, template workbooks made with openpyxl in the templates folder, and the cells
// of a written workbook read back with it.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/rtl/currency.h"

namespace qwt::pay::test {

// python3 with openpyxl, or empty.
const std::string& OpenpyxlPython();
// A template workbook of the templates folder with these sheet names (".xls" names get ".xlsx").
bool MakeTemplate(const std::string& name, const std::vector<std::string>& sheets);
// Every sheet of the workbook: {"names": [...], "sheets": [[[cell texts of a row]...]...]}; null
// when it does not open.
nlohmann::json ReadWorkbook(const std::string& file);
// The text of a cell, (column, row) counted from 0 as the spreadsheet service counts; empty when
// the cell is empty or outside.
std::string CellText(const nlohmann::json& book, int sheet, int col, int row);
// The cloud, JSON and XML network managers started on the stand-in's addresses; false when one
// cannot start.
bool StartChannels();
// An amount from its decimal text.
inline Currency Money(const char* text) { return *Currency::parse(text); }
// A fresh folder for a test's output, removed when the program ends.
std::string OutputFolder(const std::string& name);

}  // namespace qwt::pay::test

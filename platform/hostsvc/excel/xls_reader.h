#pragma once
// Legacy binary workbooks (.xls, .et) read into the engine's model.
#include <string>
#include <string_view>

namespace qwt::excel {

class Workbook;

// Fills a new workbook (one empty sheet) from the bytes of a legacy file, read once and checked
// before any library sees them; raises ExcelError.
void loadLegacyWorkbook(Workbook& wb, std::string_view file);

// The number, formula-result, boolean and error cells of the file's workbook stream, put into
// the workbook's sheets in the order of the file's sheet list; raises ExcelError.
void readBiffCells(Workbook& wb, std::string_view file);

}  // namespace qwt::excel

#pragma once
// The spreadsheet export of an item manager's records, for every income family: a heading row,
// one row per record, amounts as numbers, and for refused import rows a first column of the
// record's numbered messages. The family says what each cell of a record holds.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/excelcolumns.h"

namespace qwt {

// One column of the sheet: its heading and the manager's column its cells come from (-1: none,
// the cells stay empty).
struct ExportColumn {
    std::string caption;
    int source = -1;
    std::int32_t type = 0;
    // Amounts (column types 2 and 3) of a served column are written as numbers.
    bool numeric() const { return source >= 0 && (type == 2 || type == 3); }
};

// The manager's columns marked for export, in their order.
std::vector<ExportColumn> ExportableColumns(IColumnInfos* columns);
// The visible columns of a caller's list, each served by the manager's column of its property.
std::vector<ExportColumn> ChosenExportColumns(IColumnInfos* chosen, IColumnInfos* own);

// A record's error list (the JSON of its ErrorMsg) as one cell: "1、<message>;2、<message>;".
// With captionOf (the caption of an entry's PropName, empty when none), each message names its
// column as ColumnNamedFinding does.
std::string NumberedErrors(const std::string& errorMsg,
                           const std::function<std::string(const std::string& prop)>& captionOf = {});

struct ExportSheet {
    std::vector<ExportColumn> columns;
    // With it the first column is "错误详情" and holds what it gives for each record.
    std::function<std::string(IInterface* record)> errorColumn;
    // The text of a record's cell in a column (one of columns, served: source >= 0).
    std::function<void(IInterface* record, const ExportColumn& column, std::string& text)> cell;
};

// The "Value"s of a record's ExcelContent list (the cells an import read it from), in stored order.
std::vector<std::string> ImportedCellValues(const std::string& excelContent);

// The sheet of refused import rows under the mapping's captions: the record's numbered messages
// first, then the cells as the import read them. errorMsg and excelContent read a record's lists.
ExportSheet RefusedRowsSheet(IExcelColumnInfoItems* mapping,
                             std::function<void(IInterface* record, std::string& out)> errorMsg,
                             std::function<void(IInterface* record, std::string& out)> excelContent);

// Writes the records of info's list to its file (spreadsheet type 1 only); 0 with code 1
// "成功导出%d条信息。" in error, or -1 with the reason there.
std::int32_t ExportItemRecords(IErrorInfo* error, IExportInfo* info, const ExportSheet& sheet, IProgressView* progress);

}  // namespace qwt

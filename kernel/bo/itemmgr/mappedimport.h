#pragma once
// The frame of an income family's mapped spreadsheet import: the workbook opened, the user's
// column mapping read against the manager's columns, the template and the two must-import columns
// checked, and the rows to read chosen (every row below the header, or again those of an earlier
// import's refused records). The family makes and checks a record per row on top of it.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "kernel/bo/itemmgr/sheetimport.h"
#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/excelcolumns.h"

namespace qwt {

// One mapped sheet column.
struct MappedColumn {
    std::string prop;     // the record's property (the manager column's, once one is found)
    std::string header;   // the sheet's header text
    std::string caption;  // the system caption chosen for it
    int sheetColumn = -1;  // -1: not imported
    int column = -1;       // the manager's column; -1 none
    ComPtr<IColumnInfo> info;
    std::int32_t type = 0;  // the manager column's type
};

// How a family reads its mapping.
struct MappedImportRules {
    std::vector<std::string> itemCaptions;  // the captions (without stars) of the income-item column
    bool starredCaptionFallback = false;    // look a caption up with its stars when without finds none
    bool captionFromColumns = false;        // the entry's caption becomes the manager column's
    std::int32_t mustImportCode = 0;        // the code of the missing must-import column
};

class MappedImport {
protected:
    // Opens the file and reads the mapping against columns; false with the reason in error (the
    // file, the template check, "[证件类型]为必导入列，请重新选择。" or the same of 证件号码).
    bool begin(const std::string& fileName, IExcelColumnInfoItems* mapping, IColumnInfos* columns,
               const MappedImportRules& rules, IErrorInfo* error);
    // A first import: every row below the header, found by the headers of the entries at these
    // indexes (those below 0 left out). Empty when the header was found, else the clerk's message
    // naming the headers looked for (a sheet without its header row would import nothing unsaid).
    std::string firstRows(std::initializer_list<int> headersAt, IProgressView* progress);
    // A re-import: the lines of the earlier import (all emptied when nothing was accepted then) and
    // the rows the refused records name (their first "RowId", counted from 1).
    void refusedRows(const std::string& rowKeys, bool anyAccepted, const std::vector<int>& refusedRowIds);
    // The line of a sheet row (the list grows to it).
    std::string& line(int r);
    // The lines, each ended by CR LF, for the next re-import.
    std::string joinedLines() const;
    // The sheet's text of an entry's column in row r; empty for no entry.
    std::string cell(int at, int r) const;

    SheetImport sheet_;
    std::vector<MappedColumn> entries_;
    int typeAt_ = -1, numberAt_ = -1, itemAt_ = -1;  // the entries of the document type, number, item
    std::vector<int> rows_;                          // the sheet rows to read
    std::vector<std::string> lines_;                 // per sheet row, the NSRID of the record accepted from it
};

}  // namespace qwt

#pragma once
// The spreadsheet service's one workbook, closed before it is opened and again on every way out,
// so that an operation never works on (or leaves behind) another operation's workbook.
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/excel.h"
#include "kernel/rtl/text.h"

namespace qwt {

class OpenWorkbook {
public:
    explicit OpenWorkbook(IExcelService* excel) : excel_(excel) { excel_->Close(); }
    ~OpenWorkbook() { excel_->Close(); }
    OpenWorkbook(const OpenWorkbook&) = delete;
    OpenWorkbook& operator=(const OpenWorkbook&) = delete;
    // The first sheet; the active one when the workbook lists none.
    ComPtr<IExcelSheet> firstSheet() const {
        ComPtr<IExcelSheets> sheets;
        excel_->GetSheets(sheets);
        ComPtr<IExcelSheet> sheet;
        if (sheets) sheets->GetSheet(0, sheet);
        if (!sheet) excel_->GetActiveSheet(sheet);
        return sheet;
    }

private:
    IExcelService* excel_;  // not owned; the caller holds the service for the guard's life
};

// The name under which the spreadsheet service writes a workbook: nothing writes the legacy
// format, so a name ending in ".xls" gets ".xlsx"; any other name stays.
inline std::string SavedWorkbookName(const std::string& fileName) {
    if (fileName.size() >= 4 && sameText(fileName.substr(fileName.size() - 4), ".xls")) return fileName + "x";
    return fileName;
}

}  // namespace qwt

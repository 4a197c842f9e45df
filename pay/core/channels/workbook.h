#pragma once
// A template workbook of the payment exports: opened from the sub-application's templates folder
// into the spreadsheet service's one workbook, its sheets written cell by cell as text, saved
// under the caller's name (".xls" becomes ".xlsx", as nothing writes the legacy format) and
// closed on every way out.
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/excel.h"

namespace qwt::pay {

class TemplateWorkbook {
public:
    // Raises ServiceError when the spreadsheet service cannot be had. A template that cannot be
    // opened leaves the service's fresh workbook, as its answer is not looked at.
    explicit TemplateWorkbook(const std::string& templateName);
    ~TemplateWorkbook();
    TemplateWorkbook(const TemplateWorkbook&) = delete;
    TemplateWorkbook& operator=(const TemplateWorkbook&) = delete;

    IExcelService* service() const { return excel_.get(); }
    // Raise std::runtime_error naming the sheet when the workbook has none such.
    ComPtr<IExcelSheet> sheet(int index) const;
    ComPtr<IExcelSheet> sheet(const std::string& name) const;
    int sheetCount() const;
    bool deleteSheet(int index) const;
    bool save(const std::string& fileName) const;

private:
    ComPtr<IExcelService> excel_;
};

// Every value goes in as text.
class SheetWriter {
public:
    explicit SheetWriter(const ComPtr<IExcelSheet>& sheet);
    void text(int col, int row, const std::string& value) const { cells_->SetText(col, row, value); }

private:
    ComPtr<IExcelCells> cells_;
};

}  // namespace qwt::pay

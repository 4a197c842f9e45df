#pragma once
// What every income family's spreadsheet import of item records shares: the workbook opened
// through the host's spreadsheet service within the caps, the template check, the rows below the
// header or those of an earlier import's refused records, and the JSON lists a record keeps of
// its cells and messages.
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/excel.h"

namespace qwt {

// The header hash of a workbook (SheetImport::headerHash); false with the reason in message when
// it cannot be opened.
bool WorkbookHeaderHash(const std::string& fileName, std::uint32_t& hash, std::string& message);

// Columns one import reads of a sheet at most; a file past it is refused before a row is read.
inline constexpr int kImportMaxColumns = 1000;

// A caption without the "*" of required columns, trimmed.
std::string WithoutStars(const std::string& caption);

// The "RowId" of the first entry of a record's JSON list (ExcelContent or ErrorMsg), as a number
// or as the text of one; fallback when the list has none.
int FirstRowId(const std::string& list, int fallback);

// Adds an error of the import itself to a record's error list: the sheet row counted from 1, at
// most one entry per property (the first stays).
void AddImportError(std::string& errorMsg, const std::string& prop, const std::string& text, int rowNo);

// The error list without its hints.
std::string WithoutHints(const std::string& errors);

// The workbook of one import; closed again when this goes.
class SheetImport {
public:
    SheetImport() = default;
    ~SheetImport();
    SheetImport(const SheetImport&) = delete;
    SheetImport& operator=(const SheetImport&) = delete;

    // Opens the file; false with code 1 and the reason ("读取文件出错。" when the service gives
    // none, the caps' texts past them) in error.
    bool open(const std::string& fileName, IErrorInfo* error);
    IExcelCells* cells() const { return cells_.get(); }
    int rows() const { return rows_; }
    int cols() const { return cols_; }
    std::string cellText(int col, int row) const;

    // Every required importable column of the set has its property among mapped; false with
    // code 1 "您选择的文件非系统模板，请下载系统导入模板进行信息填写。" otherwise.
    static bool isTemplate(IColumnInfos* columns, const std::vector<std::string>& mapped, IErrorInfo* error);

    // The rows to read of a first import: every non-blank row below the header row, which is the
    // first non-blank row with a cell containing one of headerCaptions. lines gets one empty line
    // per sheet row. False when no row holds a header (nothing is read).
    bool rowsBelowHeader(const std::vector<std::string>& headerCaptions, IProgressView* progress,
                         std::vector<int>& rows, std::vector<std::string>& lines) const;

    // The header hash of the sheet: h = h x 131 + byte over the first row's cell texts joined, in
    // GBK, wrapping at 32 bits. A workbook is taken for a template when its hash is the template's.
    std::uint32_t headerHash() const;

private:
    ComPtr<IExcelService> excel_;  // set once a workbook is loaded
    ComPtr<IExcelCells> cells_;
    int rows_ = 0, cols_ = 0;
};

}  // namespace qwt

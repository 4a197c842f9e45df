/*
 * Reads one workbook through the host's spreadsheet service and edits the JSON lists a record
 * keeps of its cells and messages. A successful open comes first: it sets the cells and the two
 * counts that cellText, headerHash and rowsBelowHeader work from. The caller then checks the
 * template and asks for the rows to read. isTemplate looks at column definitions alone and needs
 * no open workbook. The list functions are free functions without shared state, so they can be
 * called at any time.
 */
#include "kernel/bo/itemmgr/sheetimport.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/getters.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/json.h"
#include "kernel/rtl/text.h"

namespace qwt {

std::string WithoutStars(const std::string& caption) { return trim(replaceAll(caption, "*", "")); }

// Looks at the first entry alone; a "RowId" of 12 and one of " 12 " both give 12. Text that is no
// whole number gives fallback.
int FirstRowId(const std::string& list, int fallback) {
    const auto parsed = ParseBoundedJson<nlohmann::json>(list);
    if (!parsed.is_array() || parsed.empty() || !parsed[0].is_object()) return fallback;
    const auto it = parsed[0].find("RowId");
    if (it == parsed[0].end()) return fallback;
    if (it->is_number_integer()) return it->get<int>();
    long long value = 0;
    if (it->is_string() && tryParseInt(trim(it->get<std::string>()), value)) return static_cast<int>(value);
    return fallback;
}

void AddImportError(std::string& errorMsg, const std::string& prop, const std::string& text, int rowNo) {
    auto list = ParseBoundedJson<nlohmann::ordered_json>(errorMsg);
    // Anything but an array, an empty errorMsg included, is replaced by a fresh list.
    if (!list.is_array()) list = nlohmann::ordered_json::array();
    for (const auto& entry : list)
        if (entry.is_object() && entry.value("PropName", std::string()) == prop) return;
    nlohmann::ordered_json entry;
    entry["PropName"] = prop;
    entry["RowId"] = rowNo;
    entry["ErrorMsg"] = text;
    entry["Type"] = "Error";
    list.push_back(std::move(entry));
    // With the replace handler, dump writes a substitute character for invalid UTF-8; the default
    // handler would throw on it.
    errorMsg = list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string WithoutHints(const std::string& errors) {
    auto list = ParseBoundedJson<nlohmann::ordered_json>(errors);
    // Text that is not an array comes back unchanged, so its content is not lost.
    if (!list.is_array()) return errors;
    nlohmann::ordered_json kept = nlohmann::ordered_json::array();
    for (auto& entry : list)
        if (!entry.is_object() || entry.value("Type", std::string()) != "Hint") kept.push_back(std::move(entry));
    return kept.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

SheetImport::~SheetImport() {
    // The workbook stays with the service only while this import reads it.
    if (excel_) excel_->CloseWorkBook();
}

bool SheetImport::open(const std::string& fileName, IErrorInfo* error) {
    ComPtr<IExcelService> excel = GetExcelService();
    excel->CloseWorkBook();
    if (!excel->LoadFromFile(fileName)) {
        std::string reason;
        excel->GetLastErrorText(reason);
        error->SetError(1, reason.empty() ? "读取文件出错。" : reason);
        return false;
    }
    // Taken over only after the load succeeded: from here on the destructor closes the workbook,
    // also after the throw and the cap refusals below.
    excel_ = excel;
    ComPtr<IExcelWorkBook> book;
    excel->GetWorkBook(book);
    if (book) book->GetCells(cells_);
    if (!cells_) throw std::runtime_error("读取Excel工作表失败！");
    rows_ = cells_->GetRowCount();
    cols_ = cells_->GetColCount();
    if (rows_ > kImportMaxRows) {
        error->SetError(1, ImportTooManyRowsText());
        return false;
    }
    if (cols_ > kImportMaxColumns) {
        error->SetError(1, Format("导入文件超过%d列，请检查文件内容。", kImportMaxColumns));
        return false;
    }
    return true;
}

// Caption texts are joined without a separator. For the two GBK bytes of "AB" the hash is 65 x 131
// + 66 = 8581. Bytes are read as unsigned, so those above 127 do not turn negative.
std::uint32_t SheetImport::headerHash() const {
    std::string joined;
    for (int c = 0; c < cols_; ++c) joined += cellText(c, 0);
    std::uint32_t hash = 0;
    for (unsigned char b : toGbk(joined)) hash = hash * 131u + b;
    return hash;
}

bool WorkbookHeaderHash(const std::string& fileName, std::uint32_t& hash, std::string& message) {
    SheetImport sheet;
    ComPtr<IErrorInfo> error = CreateErrorInfo();
    if (!sheet.open(fileName, error.get())) {
        error->GetErrorMsg(message);
        return false;
    }
    hash = sheet.headerHash();
    return true;
}

std::string SheetImport::cellText(int col, int row) const {
    std::string text;
    // A column outside the sheet, such as -1 for one that was not found, reads as empty text. The
    // row is not checked here.
    if (col >= 0 && col < cols_) cells_->GetCellText(col, row, text);
    return text;
}

bool SheetImport::isTemplate(IColumnInfos* columns, const std::vector<std::string>& mapped, IErrorInfo* error) {
    for (int i = 0, n = columns->GetCount(); i < n; ++i) {
        ComPtr<IColumnInfo> column;
        columns->GetColumn(i, column);
        // Columns that are required but not importable, or importable but not required, may be
        // absent from the file.
        if (!column || !column->GetIsMust() || !column->GetIsImport()) continue;
        std::string prop;
        column->GetPropName(prop);
        bool found = false;
        for (const auto& m : mapped) found = found || m == prop;
        if (!found) {
            error->SetError(1, "您选择的文件非系统模板，请下载系统导入模板进行信息填写。");
            return false;
        }
    }
    return true;
}

bool SheetImport::rowsBelowHeader(const std::vector<std::string>& headerCaptions, IProgressView* progress,
                                  std::vector<int>& rows, std::vector<std::string>& lines) const {
    progress->SetMax(rows_);
    bool headerFound = false;
    lines.reserve(lines.size() + static_cast<std::size_t>(rows_));
    std::string text;
    for (int r = 0; r < rows_; ++r) {
        // Added before the blank test, so that with lines empty on entry lines[r] belongs to sheet
        // row r, skipped rows included.
        lines.emplace_back();
        progress->SetPosition(r + 1);
        if (cells_->IsEmptyRow(r)) continue;
        bool blank = true, header = false;
        // Until the header is found every cell is looked at; below it the first non-empty cell
        // settles that the row is not blank.
        for (int c = 0; c < cols_ && (blank || !headerFound); ++c) {
            cells_->GetCellText(c, r, text);
            const std::string trimmed = trim(text);
            if (trimmed.empty()) continue;
            blank = false;
            if (!headerFound)
                for (const auto& caption : headerCaptions)
                    if (trimmed.find(caption) != std::string::npos) header = true;
        }
        if (blank) continue;
        // For a title, a header, a blank row and a data row, rows gets just 3: titles above the
        // header and the header itself are not pushed.
        if (headerFound)
            rows.push_back(r);
        else if (header)
            headerFound = true;
    }
    return headerFound;
}

}  // namespace qwt

/*
 * Writes item records to a spreadsheet, one row per record under a caption row. A column list is
 * built first, either from the family's exportable columns, from the user's chosen ones or from an
 * import mapping; each column's source index tells the sheet's cell function where to fetch its
 * text. ExportItemRecords then drives the shared Excel service from opening to saving. For refused
 * import rows, the cell and error functions read the JSON texts kept with the record. Expected
 * failures are set on the error object with a return of -1, while a missing workbook or an
 * unwritable text throws.
 */
#include "kernel/bo/itemmgr/export.h"

#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

#include "kernel/bo/itemmgr/documentcells.h"
#include "kernel/bo/itemmgr/support.h"
#include "kernel/getters.h"
#include "kernel/intf/excel.h"
#include "kernel/rtl/findingtext.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/json.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace {

// "-1234.5": what an amount's cell text is when it is written as a number; "1e20", "abc" or
// "1,000" from a refused import row stay the text the file held.
bool plainDecimal(std::string_view t) {
    std::size_t i = !t.empty() && t[0] == '-' ? 1 : 0;
    const std::size_t digitsFrom = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    // Requires a digit before any point, so "-", ".5" and an empty text are refused.
    if (i == digitsFrom) return false;
    if (i < t.size() && t[i] == '.') {
        const std::size_t fraction = ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        if (i == fraction) return false;
    }
    // The whole text must be used up: "1e20" stops at the "e" and fails here.
    return i == t.size();
}

constexpr std::int32_t kSpreadsheetFile = 1;
constexpr const char* kNothingToExport = "没有可处理的数据！";
constexpr const char* kNotSpreadsheet = "不支持该类型文件的导出。";
constexpr const char* kErrorColumnCaption = "错误详情";

}  // namespace

std::vector<ExportColumn> ExportableColumns(IColumnInfos* columns) {
    std::vector<ExportColumn> out;
    for (int i = 0, n = columns->GetCount(); i < n; ++i) {
        ComPtr<IColumnInfo> column;
        columns->GetColumn(i, column);
        if (!column || !column->GetIsExport()) continue;
        ExportColumn c;
        column->GetCaption(c.caption);
        // The index in the full list, not in the result: if column 1 of 0 to 2 is skipped, the
        // sources are 0 and 2.
        c.source = i;
        c.type = column->GetColumnType();
        out.push_back(std::move(c));
    }
    return out;
}

// Keeps the order of the chosen list and filters by visibility, not by the export flag. Cells are
// fetched through the family's own list, so each choice is matched there by property name. A
// choice without a match keeps its caption with a negative source, and its cells stay empty.
std::vector<ExportColumn> ChosenExportColumns(IColumnInfos* chosen, IColumnInfos* own) {
    std::vector<ExportColumn> out;
    for (int i = 0, n = chosen->GetCount(); i < n; ++i) {
        ComPtr<IColumnInfo> column;
        chosen->GetColumn(i, column);
        if (!column || !column->GetVisible()) continue;
        ExportColumn c;
        column->GetCaption(c.caption);
        std::string prop;
        column->GetPropName(prop);
        c.source = own->IndexOfPropName(prop);
        ComPtr<IColumnInfo> served;
        if (c.source >= 0) own->GetColumn(c.source, served);
        // The own column's type wins because the cell text comes from that column; the chosen
        // one's type is just the fallback.
        c.type = served ? served->GetColumnType() : column->GetColumnType();
        out.push_back(std::move(c));
    }
    return out;
}

// Turns a JSON array of findings into one line: two entries with messages A and B give "1、A;2、B;".
// Anything but an array gives an empty text. An entry that is no object, or has no message string,
// still takes a number.
std::string NumberedErrors(const std::string& text, const std::function<std::string(const std::string& prop)>& captionOf) {
    const auto list = ParseBoundedJson<nlohmann::json>(text);
    if (!list.is_array()) return {};
    std::string out;
    int number = 0;
    for (const auto& entry : list) {
        std::string message;
        if (entry.is_object()) {
            auto it = entry.find("ErrorMsg");
            if (it != entry.end() && it->is_string()) message = it->get<std::string>();
            auto prop = entry.find("PropName");
            if (captionOf && prop != entry.end() && prop->is_string() && !prop->get<std::string>().empty())
                message = ColumnNamedFinding(captionOf(prop->get<std::string>()), message);
        }
        out += std::to_string(++number) + "、" + message + ";";
    }
    return out;
}

std::int32_t ExportItemRecords(IErrorInfo* error, IExportInfo* info, const ExportSheet& sheet, IProgressView* progress) {
    ComPtr<IItems> records;
    if (info) info->GetExportItems(records);
    // A null info leaves records null and the count 0, so the return below also protects the later
    // uses of info. The error and progress pointers are used untested and must not be null.
    const int count = records ? records->GetCount() : 0;
    if (count <= 0) {
        error->SetError(1, kNothingToExport);
        return -1;
    }
    if (info->GetExportNumber() != kSpreadsheetFile) {
        error->SetError(1, kNotSpreadsheet);
        return -1;
    }
    ComPtr<IExcelService> excel = GetExcelService();
    // Drops whatever workbook the service still holds, so the export starts on a new one.
    excel->CloseWorkBook();
    // A failed export leaves no half-written workbook behind in the service.
    struct Closer {
        IExcelService* excel;
        bool done = false;
        // Runs on the failed-save return and on exceptions alike. Being declared after the service
        // pointer, the closer is destroyed before that pointer lets go.
        ~Closer() {
            if (!done) excel->CloseWorkBook();
        }
    } closer{excel.get()};
    ComPtr<IExcelWorkBook> book;
    excel->GetWorkBook(book);
    ComPtr<IExcelCells> cells;
    if (book) book->GetCells(cells);
    cells = DocumentCells(cells);
    // Wrapping null gives null, so this one test covers both a missing book and missing cells.
    if (!cells) throw std::runtime_error("创建Excel工作簿失败！");

    const bool errorColumn = static_cast<bool>(sheet.errorColumn);
    const auto& columns = sheet.columns;
    // An error column takes sheet column 0 and moves the data columns right by one; row 0 holds
    // captions, so record i goes to row i + 1.
    const int first = errorColumn ? 1 : 0;
    if (errorColumn) cells->SetCellText(0, 0, kErrorColumnCaption);
    const int width = static_cast<int>(columns.size());
    for (int c = 0; c < width; ++c) cells->SetCellText(first + c, 0, columns[c].caption);
    // Touches the table's bottom-right cell before the rows are filled; the last record overwrites
    // it. With an error column, 3 data columns and 10 records that is column 3, row 10.
    if (width > 0) cells->SetCellText(first + width - 1, count, "");

    ProgressRun run(progress);
    run.start("", count, "进度");
    int written = 0;
    for (int i = 0; i < count; ++i) {
        progress->SetPosition(i);
        progress->SetText(Format("正在导出[%d/%d]，请稍等", i + 1, count));
        ComPtr<IInterface> entry;
        records->GetItem(i, entry);
        const int row = i + 1;
        if (errorColumn && entry) cells->SetCellText(0, row, sheet.errorColumn(entry.get()));
        for (int c = 0; c < width; ++c) {
            std::string text;
            // A null record or a negative source leaves the text empty, and the cell is still
            // written, which keeps later columns and rows in place.
            if (entry && columns[c].source >= 0) sheet.cell(entry.get(), columns[c], text);
            double number = 0;
            // The shape test comes before the parse, so exponent forms such as "1e20" stay text
            // even if the parser would accept them.
            if (columns[c].numeric() && plainDecimal(trim(text)) && tryParseFloat(trim(text), number)) {
                cells->SetCellFloat(first + c, row, number);
            } else {
                // A text that is no number (a refused import cell as the file held it, or an empty
                // one) is written as it is, never as a 0 the clerk could not correct.
                cells->SetCellText(first + c, row, text);
            }
            progress->ProcessMessages();
        }
        ++written;
    }
    if (written > 0)
        for (int c = 0; c < width; ++c) book->FitColumn(first + c);

    std::string fileName;
    info->GetFileName(fileName);
    if (!excel->SaveToFile(fileName)) {
        std::string reason;
        // Read before returning, while the workbook is still open; the closer shuts it on the way
        // out.
        excel->GetLastErrorText(reason);
        error->SetError(1, Format("写文件失败，失败原因：%s", reason));
        return -1;
    }
    excel->CloseWorkBook();
    closer.done = true;
    progress->SetPosition(progress->GetMax());
    error->SetError(1, Format("成功导出%d条信息。", written));
    return 0;
}


// Returns one value per array entry, empty where no "Value" string exists, because callers look
// cells up by position: [{"Value":"a"},5,{"Value":"c"}] gives "a", "", "c", and index 2 still
// finds "c".
std::vector<std::string> ImportedCellValues(const std::string& excelContent) {
    std::vector<std::string> out;
    const auto list = ParseBoundedJson<nlohmann::json>(excelContent);
    if (!list.is_array()) return out;
    for (const auto& entry : list) {
        std::string value;
        if (entry.is_object()) {
            const auto it = entry.find("Value");
            if (it != entry.end() && it->is_string()) value = it->get<std::string>();
        }
        out.push_back(std::move(value));
    }
    return out;
}

// Builds a sheet with one column per mapping entry, plus the error column. The returned functions
// run after this one has ended, so they hold copies of the two readers and the caption list. A
// null mapping leaves the error column alone.
ExportSheet RefusedRowsSheet(IExcelColumnInfoItems* mapping,
                             std::function<void(IInterface* record, std::string& out)> errorMsg,
                             std::function<void(IInterface* record, std::string& out)> excelContent) {
    ExportSheet sheet;
    // A message names the file's column of its field, as the result grid's balloon does.
    std::vector<std::pair<std::string, std::string>> captionOfField;
    for (int i = 0, n = mapping ? mapping->GetCount() : 0; i < n; ++i) {
        ComPtr<IExcelColumnInfoItem> entry;
        mapping->GetItem(i, entry);
        ExportColumn column;
        std::string field;
        if (entry) {
            entry->GetCaption(column.caption);
            entry->GetZDM(field);
        }
        if (!field.empty()) captionOfField.emplace_back(field, column.caption);
        column.source = i;  // the i-th raw cell; written as text
        // Added even for a null entry, with an empty caption, so that later columns keep matching
        // their raw cells.
        sheet.columns.push_back(std::move(column));
    }
    sheet.errorColumn = [errorMsg, captionOfField](IInterface* record) {
        std::string text;
        errorMsg(record, text);
        return NumberedErrors(text, [&captionOfField](const std::string& prop) {
            // The first match wins if a field is mapped twice; an unmapped property yields an
            // empty caption.
            for (const auto& [field, caption] : captionOfField)
                if (sameText(field, prop)) return caption;
            return std::string();
        });
    };
    sheet.cell = [excelContent](IInterface* record, const ExportColumn& column, std::string& text) {
        std::string content;
        excelContent(record, content);
        const auto cells = ImportedCellValues(content);
        // A row with fewer cells than the mapping leaves the text as passed in, which is empty
        // during an export.
        if (column.source < static_cast<int>(cells.size())) text = cells[static_cast<std::size_t>(column.source)];
    };
    return sheet;
}

}  // namespace qwt

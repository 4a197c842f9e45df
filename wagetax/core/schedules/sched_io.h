#pragma once
// What the schedules' workbooks share: opening a filled import template, reading its premium
// cells, the import's result file, writing a form or a list into a copy of a template, and
// choosing the export by the export information.
#include <cstdint>
#include <functional>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/payees.h"
#include "kernel/rtl/currency.h"

namespace qwt::wagetax {

// Whether the path names a regular file.
bool SchedFileExists(const std::string& path);
// The sub-application's templates folder; empty when it cannot be had.
std::string SchedTemplatesFolder();
// The text of one cell.
std::string SchedCellText(IExcelCells* cells, int col, int row);
// The spreadsheet service; raises when there is none.
ComPtr<IExcelService> SchedExcel();

// Opens a filled import template: the file must be there, open, hold the captions in its first
// row as given and no more data rows than the import cap. Answers the first sheet's cells, or
// null with code 1 and the reason in error (unreadable: the service's reason, else unreadable).
ComPtr<IExcelCells> SchedOpenImport(IExcelService* excel, const std::string& fileName, const char* const* captions,
                                    int columns, const char* unreadable, IErrorInfo* error);

// The three amounts of an import row: yearly premium, monthly premium and this period's
// deduction, in three columns from yearlyColumn. A cell is empty (0) or digits and points only,
// taken to the cent, within the records' bound; answers the message of the first cell that is no
// such amount (the deduction checked first), empty when all three are.
struct SchedPremiums {
    Currency ndbf, ydbf, bqkcje;
};
std::string SchedReadPremiums(IExcelCells* cells, int row, int yearlyColumn, SchedPremiums& out);

// The head of an import's log, and the result file's text around the log.
std::string SchedImportLogHead();
std::string SchedImportReport(int read, int correct, const std::string& log);
// Writes the report as the import's result: code 2 with the file's name.
void SchedSetImportReport(IErrorInfo* error, const std::string& report);
// A failed statement of a schedule manager: "[<tag><operation>]" with the message and the
// database's reason; never the statement text or its values, which hold personal data.
void SchedLogFailure(const std::string& tag, const char* operation, const std::string& message,
                     const std::string& reason);

// The workbook an export writes: a copy of a template, saved under the name the service writes.
class SchedWorkbookExport {
public:
    explicit SchedWorkbookExport(IErrorInfo* error) : error_(error) {}
    ~SchedWorkbookExport();
    SchedWorkbookExport(const SchedWorkbookExport&) = delete;
    SchedWorkbookExport& operator=(const SchedWorkbookExport&) = delete;

    // For the declaration form: the template must be there and free, the target (as it is
    // written) free; a target that is there goes. False with code 1 and the reason.
    bool prepareForm(const std::string& templatePath, const std::string& fileName);
    // Opens the template; false with code 1 and "读取模板文件[…]出错！" when it does not open.
    bool open(const std::string& templatePath);
    // Opens the template of that name in the templates folder; a missing one fails with
    // "导出失败，模板文件不存在。".
    bool openTemplate(const std::string& templateName);
    // For a list in the import layout: there must be summaries to list and the template must be
    // there; then opens it. False with code 1 and the reason.
    bool openList(int summaries, const std::string& templatePath);
    // Makes room for lines detail rows where the template prepared some from firstRow;
    // false with code 1000001 when rows cannot be inserted.
    bool makeRoom(int lines, int firstRow, int preparedRows);
    // Puts the period text into the title row's placeholder (cell 0,1).
    void fillPeriod(const std::string& period);
    IExcelCells* cells() const { return cells_.get(); }
    // Saves under the name the service writes; false with code 1 and the reason.
    bool save(const std::string& fileName);

private:
    IErrorInfo* error_;  // not owned
    ComPtr<IExcelService> excel_;
    ComPtr<IExcelSheet> sheet_;
    ComPtr<IExcelCells> cells_;
    std::string target_;
};

// Writes a list of payee summaries in the import layout from row 1: a row per line with the
// payee's cells (payeeCells, columns 0 to 2) and the line's own (lineCells, from column 3; it
// answers the column after them) followed by the yearly and monthly premium and the deduction;
// a summary without lines gets a row with the payee alone.
template <class Summary, class Lines, class Line, class List, class PayeeCells, class LineCells>
void SchedWriteImportList(IExcelCells* cells, List* list, PayeeCells payeeCells, LineCells lineCells) {
    int row = 1;
    for (int s = 0; s < list->GetCount(); ++s) {
        ComPtr<Summary> summary;
        list->GetItem(s, summary);
        if (!summary) continue;
        ComPtr<INsrItem> payee;
        summary->GetNsrItem(payee);
        ComPtr<Lines> lines;
        summary->GetItems(lines);
        const int n = lines ? lines->GetCount() : 0;
        for (int k = 0; k < (n == 0 ? 1 : n); ++k, ++row) {
            payeeCells(payee.get(), row);
            ComPtr<Line> line;
            if (n > 0) lines->GetItem(k, line);
            if (!line) continue;
            const int col = lineCells(line.get(), row);
            cells->SetText(col, row, line->GetNDBF().toString(2));
            cells->SetText(col + 1, row, line->GetYDBF().toString(2));
            cells->SetText(col + 2, row, line->GetBQKCJE().toString(2));
        }
    }
}

// The export by export information: without it or its file name code 1 "导出信息没设置。" and
// -1; export kind 1 writes the declaration form into the file, any other kind the list.
std::int32_t SchedDispatchExport(IExportInfo* info, IErrorInfo* error,
                                 const std::function<std::int32_t(const std::string&)>& form,
                                 const std::function<std::int32_t()>& list);

}  // namespace qwt::wagetax

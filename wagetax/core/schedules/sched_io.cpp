/*
 * Moves premium schedules between workbooks and the program. An import passes the file, caption
 * and row-count checks before its cells are handed out, then each row's amounts are parsed and the
 * outcome goes into a report file. An export opens a template, makes room, fills cells and saves
 * under another name. Failures the user can cause are put into the shared error object and
 * answered with false, null or a message, while a missing spreadsheet service raises.
 */
#include "wagetax/core/schedules/sched_io.h"

#include <filesystem>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "kernel/bo/itemmgr/documentcells.h"
#include "kernel/info/excelsession.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"

namespace qwt::wagetax {

namespace {

namespace fs = std::filesystem;

std::string schedRule() { return std::string(51, '='); }

std::string schedExcelError(IExcelService* excel) {
    std::string text;
    excel->GetLastError(text);
    return text;
}

enum class SchedAmount { Ok, NotNumber, Negative, OutOfRange };

// Empty gives 0; otherwise digits and points only (line breaks in the cell dropped), as a decimal
// within the records' bound.
SchedAmount schedAmount(const std::string& cellText, Currency& out) {
    // The amount is zeroed first, so a rejected cell leaves 0 in out and not the value of an
    // earlier row.
    out = Currency();
    const std::string text = trim(replaceAll(replaceAll(cellText, "\r", ""), "\n", ""));
    if (text.empty()) return SchedAmount::Ok;
    // Signs, thousands separators and inner blanks end here: "-5" and "1,200" are both NotNumber,
    // while "12.50" goes on to the parser.
    if (text.find_first_not_of("0123456789.") != std::string::npos) return SchedAmount::NotNumber;
    Currency value;
    switch (ReadImportAmount(text, 2, value)) {  // "1.2.3" passes the character test but is no number
    case ImportAmount::NotNumber: return SchedAmount::NotNumber;
    case ImportAmount::OutOfRange: return SchedAmount::OutOfRange;
    case ImportAmount::Read: break;
    }
    if (value < Currency()) return SchedAmount::Negative;
    out = value;
    return SchedAmount::Ok;
}

}  // namespace

// The path is taken as UTF-8. With the error-code overload an unreachable path answers false
// instead of throwing, and a folder is false too.
bool SchedFileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::u8path(path), ec);
}

std::string SchedTemplatesFolder() {
    std::string folder;
    if (ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo()) subApp->GetTemplatesPath(folder);
    return folder;
}

std::string SchedCellText(IExcelCells* cells, int col, int row) {
    std::string text;
    cells->GetText(col, row, text);
    return text;
}

ComPtr<IExcelService> SchedExcel() {
    ComPtr<IExcelService> excel = GetGlobalExcelService();
    if (!excel) throw std::runtime_error("创建Excel服务接口失败！");
    return excel;
}

ComPtr<IExcelCells> SchedOpenImport(IExcelService* excel, const std::string& fileName, const char* const* captions,
                                    int columns, const char* unreadable, IErrorInfo* error) {
    if (!SchedFileExists(fileName)) {
        error->SetError(1, Format("您选择的导入文件[%s]不存在！", fileName));
        return {};
    }
    // The service is obtained globally, so whatever workbook it still holds is closed before the
    // new one is opened.
    excel->Close();
    ComPtr<IExcelSheet> sheet;
    ComPtr<IExcelCells> cells;
    const bool opened = excel->Open(fileName);
    if (opened) excel->GetActiveSheet(sheet);
    if (sheet) sheet->GetCells(cells);
    if (!cells) {
        // The service's error text is asked for only when Open itself failed; a file that opened
        // but gave no sheet or cells gets the caller's text.
        const std::string reason = opened ? std::string() : schedExcelError(excel);
        error->SetError(1, reason.empty() ? std::string(unreadable) : reason);
        return {};
    }
    // Captions must match exactly, column by column from 0, because the rows are later read by
    // column position and a shifted column would be taken for another value.
    for (int col = 0; col < columns; ++col) {
        if (SchedCellText(cells.get(), col, 0) != captions[col]) {
            error->SetError(1, "您选择的文件非系统模板，请下载系统导入模板进行收入信息填写。");
            return {};
        }
    }
    // Row 0 holds the captions and is not counted, so a sheet of exactly kImportMaxRows data rows
    // still passes.
    if (cells->RowCount() - 1 > kImportMaxRows) {
        error->SetError(1, ImportTooManyRowsText());
        return {};
    }
    return cells;
}

std::string SchedReadPremiums(IExcelCells* cells, int row, int yearlyColumn, SchedPremiums& out) {
    struct Column {
        int offset;
        Currency SchedPremiums::*amount;
        const char* caption;
        const char* notNumber;
        const char* negative;
    };
    // The order of this table is the order of checking, while offset says where the cell lies.
    // With yearlyColumn 5 the deduction is read from column 7 first, then the yearly premium from
    // 5 and the monthly from 6. Reordering the entries changes which message a row with several
    // bad cells gets.
    static const Column kColumns[] = {
        {2, &SchedPremiums::bqkcje, "本期扣除金额", "本期扣除金额必须是数字。", "本期扣除金额不能小于零。"},
        {0, &SchedPremiums::ndbf, "年度保费", "年度保费必须是数字。", "年度保费不能小于零。"},
        {1, &SchedPremiums::ydbf, "月度保费", "月度保费必须是数字。", "月度保费不能小于零。"},
    };
    // The first bad cell ends the loop, so amounts after it are not filled; out is complete only
    // when the answer is empty.
    for (const Column& c : kColumns) {
        switch (schedAmount(SchedCellText(cells, yearlyColumn + c.offset, row), out.*c.amount)) {
        case SchedAmount::Ok: break;
        case SchedAmount::NotNumber: return c.notNumber;
        case SchedAmount::Negative: return c.negative;
        case SchedAmount::OutOfRange: return Format(kTooLargeMsg, c.caption);
        }
    }
    return {};
}

std::string SchedImportLogHead() { return schedRule() + "\r\n导入信息\r\n" + schedRule() + "\r\n"; }

std::string SchedImportReport(int read, int correct, const std::string& log) {
    return schedRule() + "\r\n" + Format("共读取[%d]条信息，其中[%d]条信息正确，可以导入。", read, correct) + "\r\n" +
           schedRule() + "\r\n" + log + "\r\n";
}

// The error object carries the result here even when all rows were correct: under code 2 its
// message is a file name, not an error text.
void SchedSetImportReport(IErrorInfo* error, const std::string& report) {
    error->Reset();
    error->SetError(2, WriteTempReport(report, ReportEncoding::Gbk));
}

void SchedLogFailure(const std::string& tag, const char* operation, const std::string& message,
                     const std::string& reason) {
    LogError("[" + tag + operation + "]" + message + reason);
}

// Closes the workbook on every way out, early returns and exceptions included; an export refused
// before open has no service yet and closes nothing.
SchedWorkbookExport::~SchedWorkbookExport() {
    if (excel_) excel_->Close();
}

// Must run before open, since the target is removed here and the template is tested for use by
// others. Without the base functions the in-use tests are skipped.
bool SchedWorkbookExport::prepareForm(const std::string& templatePath, const std::string& fileName) {
    if (!SchedFileExists(templatePath)) {
        error_->SetError(1, Format("出错：在[%s]路径下未找到导出模板。", templatePath));
        return false;
    }
    ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
    if (funcs && funcs->IsFileInUse(templatePath)) {
        error_->SetError(1, Format("模板文件[%s]正在被使用，请先关闭该模板文件，再进行本操作。", templatePath));
        return false;
    }
    // The same name mapping as in save, so the file tested and removed is the one that will be
    // written.
    const std::string target = SavedWorkbookName(fileName);
    if (SchedFileExists(target)) {
        if (funcs && funcs->IsFileInUse(target)) {
            error_->SetError(1, Format("文件[%s]正在被使用，请先关闭该文件，再进行本操作。",
                                       fs::u8path(target).filename().string()));
            return false;
        }
        std::error_code ec;
        fs::remove(fs::u8path(target), ec);
    }
    return true;
}

bool SchedWorkbookExport::open(const std::string& templatePath) {
    excel_ = SchedExcel();
    excel_->Close();
    if (excel_->Open(templatePath)) excel_->GetActiveSheet(sheet_);
    if (sheet_) sheet_->GetCells(cells_);
    // A text no document can hold stops the export naming its cell.
    cells_ = DocumentCells(cells_);
    if (!cells_) {
        error_->SetError(1, Format("读取模板文件[%s]出错！", templatePath));
        return false;
    }
    return true;
}

bool SchedWorkbookExport::openTemplate(const std::string& templateName) {
    // Folder and name are joined without a separator, so the folder text has to end with one.
    const std::string templatePath = SchedTemplatesFolder() + templateName;
    if (!SchedFileExists(templatePath)) {
        error_->SetErrorMsg("导出失败，模板文件不存在。");
        return false;
    }
    return open(templatePath);
}

bool SchedWorkbookExport::openList(int summaries, const std::string& templatePath) {
    if (summaries == 0) {
        error_->SetError(1, "没有可供导出的记录。");
        return false;
    }
    if (!SchedFileExists(templatePath)) {
        error_->SetError(1, "导出模板文件不存在");
        return false;
    }
    // Writing over a template that did not open would save an empty or foreign workbook.
    return open(templatePath);
}

// Rows go in below the first prepared row, inside the prepared block. With firstRow 10, 5 prepared
// rows and 8 lines, 3 rows are inserted at 11; with 5 lines or fewer nothing is inserted.
bool SchedWorkbookExport::makeRoom(int lines, int firstRow, int preparedRows) {
    if (lines <= preparedRows || sheet_->InsertRows(firstRow + 1, lines - preparedRows)) return true;
    error_->SetError(1000001, "插入列失败！");
    return false;
}

// The placeholder must match the template's title blank for blank; otherwise the title is written
// back unchanged.
void SchedWorkbookExport::fillPeriod(const std::string& period) {
    cells_->SetText(0, 1, replaceAll(SchedCellText(cells_.get(), 0, 1), "年    月    日至    年    月    日", period));
}

bool SchedWorkbookExport::save(const std::string& fileName) {
    if (excel_->SaveAs(SavedWorkbookName(fileName))) return true;
    error_->SetError(1, Format("写文件失败，失败原因：%s", schedExcelError(excel_.get())));
    return false;
}

// A null info leaves fileName empty and returns before info is used again, so the mode test below
// needs no check of its own.
std::int32_t SchedDispatchExport(IExportInfo* info, IErrorInfo* error,
                                 const std::function<std::int32_t(const std::string&)>& form,
                                 const std::function<std::int32_t()>& list) {
    error->Reset();
    std::string fileName;
    if (info) info->GetFileName(fileName);
    if (fileName.empty()) {
        error->SetError(1, "导出信息没设置。");
        return -1;
    }
    return info->GetExportMode() == 1 ? form(fileName) : list();
}

}  // namespace qwt::wagetax

// Spreadsheet import and export of restricted-share records: the import accepts only workbooks
// whose header row hashes like the system template's, reads each row into a record (payee by
// document type and number, amounts rounded, the tax worked out and the record verified) and
// reports every refused row; the export writes the visible columns of the month's records.
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>
#include <set>

#include "kernel/bo/items.h"
#include "kernel/bo/itemmgr/sheetimport.h"
#include "kernel/bo/itemmgr/support.h"
#include "kernel/getters.h"
#include "kernel/rules/hostfuncs.h"
#include "kernel/rules/itemrules.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/globalvars.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "sharexfer/core/access.h"
#include "sharexfer/core/managers/xsgmgr.h"
#include "sharexfer/core/records/xsgitems.h"

namespace qwt::sharexfer {

namespace {

// Moves restricted-share records between workbooks and the system in both directions. An import
// first checks the month and the template, then takes each row through payee lookup, cell values,
// duplicate check, tax and verification; a row that fails at one step gets an error entry and
// stays out of the list, and the accepted rows are saved together at the end. An export loads the
// records first, then fills a sheet column by column from the visible column set. ErrorInfo
// carries failures as well as the reports of successful runs, so the return code tells them apart
// and the order of calls that write to it matters.
constexpr const char* kRule = "===================================================";  // 51 "="

// An amount or price cell's text made plain in place (amounts two places, the price six); the
// refusal as the withholding import words it when it cannot be taken, else empty.
std::string sheetNumber(std::string& text, bool price, const std::string& caption) {
    const std::string tooLarge = Format(kTooLargeMsg, WithoutStars(caption));
    if (!price) {
        Currency amount;
        // Each of the three outcomes returns, so the code below the block handles only the price.
        switch (ReadImportAmount(text, 2, amount)) {
            case ImportAmount::Read: text = amount.toString(2); return {};
            case ImportAmount::NotNumber: return "数据格式不正确";
            case ImportAmount::OutOfRange: return tooLarge;
        }
    }
    double v = 0.0;
    if (!tryParseFloat(text, v) || !std::isfinite(v)) return "数据格式不正确";
    // The limit itself is accepted, and the test is made on the value before rounding.
    if (!(std::fabs(v) <= MaxRecordAmount.toDouble())) return tooLarge;
    // The pattern drops trailing zeros: 12.3456789 becomes "12.345679", while 1.50 becomes "1.5".
    text = FormatFloat("0.######", RequireBaseFuncs()->RoundTo(v, 6));
    return {};
}

// A record's refusal of a cell's text for the clerk: the record's own texts name its class and
// property ("给[….ZRGS]属性赋值异常…"), which the clerk cannot act on; the cell is named by the entry.
std::string cellRefusal(const std::string& reason, const std::string& caption) {
    // The general phrase is tested first: a text without it did not come from a property
    // assignment and passes unchanged. Only then is the out-of-range wording told apart from the
    // other assignment failures, which all become the plain format message.
    if (reason.find("属性赋值异常") == std::string::npos) return reason;
    if (reason.find("数据过大或者过小") != std::string::npos) return Format(kTooLargeMsg, WithoutStars(caption));
    return "数据格式不正确";
}

// The template's file: the help folder's "zy" folder, named after the template.
std::string xsgTemplateFile() {
    auto subApp = GetGlobalSubAppInfo();
    if (!subApp) throw ServiceError("创建全局访问接口失败！");
    std::string help;
    subApp->GetHelpPath(help);
    // The separator is added only when missing, so "D:/help" and "D:/help/" lead to the same file.
    // An empty help path gets none, which leaves a path relative to the working directory.
    if (!help.empty() && help.back() != '/' && help.back() != '\\') help += '/';
    return help + "zy/" + kXSGCaption + ".xlsx";
}

// The workbook opened when it is of the system's template: the same header, byte for byte, and
// within the caps of every import (rows, columns, cell sizes); false with the reason in error.
bool openTemplateSheet(const std::string& fileName, SheetImport& sheet, IErrorInfo* error) {
    namespace fs = std::filesystem;
    // With the error code passed in, a path that cannot be examined counts as no file instead of
    // throwing.
    std::error_code ec;
    if (!fs::is_regular_file(fileName, ec)) {
        error->SetError(1, Format("您选择的导入文件[%s]不存在！", fs::path(fileName).filename().string()));
        return false;
    }
    // Lower case first, so that "LIST.XLSX" passes as well.
    const std::string ext = lowerCase(fs::path(fileName).extension().string());
    if (ext != ".xls" && ext != ".xlsx" && ext != ".et") {
        error->SetError(1, "不支持该类型文件的导入。");
        return false;
    }
    // The template check: the same header, byte for byte, as the system's template.
    const std::string templateFile = xsgTemplateFile();
    // The template is looked up and hashed before the chosen workbook is opened, so a missing or
    // unreadable template is reported as such and not as a fault of the clerk's file.
    if (!fs::is_regular_file(templateFile, ec)) {
        error->SetError(1, Format("系统模板文件[%s]不存在，导入失败", kXSGCaption));
        return false;
    }
    std::uint32_t wanted = 0;
    std::string message;
    if (!WorkbookHeaderHash(templateFile, wanted, message)) {
        error->SetError(1, message);
        return false;
    }
    // The workbook within the caps of every import (rows, columns, cell sizes).
    if (!sheet.open(fileName, error)) return false;
    // Both sides must come from the same header hashing: a change to how one is worked out without
    // the other would turn away every workbook.
    if (sheet.headerHash() != wanted) {
        error->SetError(1, "您选择的文件非系统模板，请下载系统导入模板进行收入信息填写。");
        return false;
    }
    return true;
}

// The row's cells (but the payee's document type and number, keyCols) set into the record by
// their columns' captions; false, the refused cell's entry added, at the first cell refused.
bool readRowCells(const SheetImport& sheet, IColumnInfos* columns, const std::vector<std::string>& captions,
                  std::pair<int, int> keyCols, int row, IQWT_FLSD_XSGItem* record,
                  const std::function<void(int, const std::string&, const std::string&)>& addEntry) {
    for (int c = 0; c < sheet.cols(); ++c) {
        // These two cells were already used to find the payee; setting them again here would write
        // the type's display name over what the lookup put in the record.
        if (c == keyCols.first || c == keyCols.second) continue;
        const std::string& caption = captions[static_cast<std::size_t>(c)];
        // Cells are matched by caption and not by position; a sheet column whose caption is not in
        // the column set is passed over without an entry.
        const int at = columns->IndexOfCaption(caption);
        if (at < 0) continue;
        ComPtr<IColumnInfo> column;
        columns->GetColumn(at, column);
        std::string prop;
        column->GetPropName(prop);
        std::string text = trim(sheet.cellText(c, row));
        // An empty cell leaves the record's value as it is, so what the payee lookup filled in is
        // not blanked.
        if (text.empty()) continue;
        const std::string problem = ImportCellRefusal(sheet.cells(), c, row, text, caption);
        // Positions are shown counted from one: row 4 and column 2 in the code read "行:5 列:3".
        const std::string cellDescription = Format("行:%d 列:%d 列名:[%s]", row + 1, c + 1, caption);
        if (!problem.empty()) {
            addEntry(row, cellDescription, problem);
            return false;
        }
        const std::int32_t type = column->GetColumnType();
        // Types 2 and 3 are the numeric columns, the same two that the export writes as numbers.
        // Among them only MGJSJG takes the price path with six places; the others are rounded to
        // two.
        if (type == 2 || type == 3) {
            // A cell that is no number is refused as such, never read as 0 (the refusal would
            // then name the computed income, not the cell).
            const std::string refusal = sheetNumber(text, sameText(prop, "MGJSJG"), caption);
            if (!refusal.empty()) {
                addEntry(row, cellDescription, refusal);
                return false;
            }
        }
        // The assignment can throw on a value the property does not take. Caught here, it costs
        // only this row; let through, it would end the whole import.
        try {
            if (record->HasProperty(prop)) record->SetPropValueByName(prop, text);
        } catch (const std::exception& e) {
            addEntry(row, cellDescription, cellRefusal(e.what(), caption));
            return false;
        }
    }
    return true;
}

}  // namespace

// Imports a workbook into the current month and saves the accepted rows as new records. Returns 0
// also when no row was accepted: the caller must look at validCount and errorCount, and finds the
// report in ErrorInfo. A failure of the checks, the file or the save gives a nonzero result with
// its own message.
std::int32_t TQWT_FLSD_XSGMgr::ImportObjects(const std::string& fileName, std::int32_t& validCount,
                                             IProgressView* progress, const std::string& params,
                                             ComPtr<IItems>& errors, std::int32_t& errorCount) {
    TraceScope trace("TQWT_FLSD_XSGMgr.ImportObjects");
    return RunItemOperation(
        Initialized, [&] { return Init(); }, progress,
        [&](const char* op, const char* what) { return caught(op, std::runtime_error(what)); }, "ImportObjects",
        [&](IProgressView* view) -> std::int32_t {
            validCount = errorCount = 0;
            // The month the rows go into, as its stored return stands.
            const std::string month = XSGCurrentSDYF();
            bool locked = false;
            std::string reason;
            // A failed read of the lock and a locked month are separate refusals: when the state
            // is not known, the import stops instead of taking the month as open.
            if (!ReadMonthLocked(GetGlobalDBMechanism().get(), kXSGDeclareTable, RequiredAgentId(), month, locked,
                                 reason)) {
                ErrorInfo->SetError(1000002, DbFailureMessage("读取申报信息失败。", reason));
                return -1;
            }
            if (locked) {
                ErrorInfo->SetError(2002003, Format("发放月份[%s]的数据已经正常申报，不能再重新生成数据！", month));
                return -1;
            }
            ComPtr<IQWT_FLSD_XSGItems> items;
            NewTaxItems(items);
            if (doImport(fileName, items.get(), view, errors, errorCount, validCount) != 0) return -1;
            // Nothing to save, which the list save would answer with an error; returning here
            // keeps the import report in ErrorInfo.
            if (validCount == 0) return 0;
            // The save puts its own report into ErrorInfo, so the import report is copied out
            // first and put back only after a successful save. When the save fails, its message is
            // the one that stays.
            ComPtr<IErrorInfo> report = CreateErrorInfo();
            report->Assign(ErrorInfo.get());
            std::string saveParams = params;
            // The list save takes its mode from this parameter and stamps it on each record, so it
            // is set here whatever the caller passed.
            SetParam(saveParams, "SAVETYPE", "INSERT");
            const std::int32_t saved = SaveObjects(items.get(), saveParams, view);
            if (saved != 0) return saved;
            ErrorInfo->Assign(report.get());  // the import report, which names every refused row
            return 0;
        });
}

// Reads the workbook into items without saving. Returns -1 only when the file as a whole cannot be
// used; refused rows are reported through errors and the report text, and the result is still 0.
std::int32_t TQWT_FLSD_XSGMgr::doImport(const std::string& fileName, IQWT_FLSD_XSGItems* items,
                                        IProgressView* progress, ComPtr<IItems>& errors, std::int32_t& errorCount,
                                        std::int32_t& validCount) {
    ErrorInfo->Reset();
    SheetImport sheet;
    if (!openTemplateSheet(fileName, sheet, ErrorInfo.get())) return -1;
    ProgressRun run(progress);
    run.start("正在导入文件，请稍等", 100, "进度");
    IExcelCells* cells = sheet.cells();
    const int cols = sheet.cols();
    const int rows = sheet.rows();
    std::vector<std::string> captions(static_cast<std::size_t>(cols));
    int typeCol = -1, numberCol = -1;
    for (int c = 0; c < cols; ++c) {
        // Stars in a header cell are removed before comparing, so a caption marked with them still
        // matches the plain caption of the column set. Row 0 is the header.
        captions[static_cast<std::size_t>(c)] = WithoutStars(sheet.cellText(c, 0));
        if (captions[static_cast<std::size_t>(c)] == "证件类型") typeCol = c;
        if (captions[static_cast<std::size_t>(c)] == "证件号码") numberCol = c;
    }
    if (typeCol < 0 || numberCol < 0) {
        ErrorInfo->SetError(2002021, Format("[%s]为必导入列，请重新选择。", typeCol < 0 ? "证件类型" : "证件号码"));
        return -1;
    }
    // A list handed in by the caller is kept and added to; one is made only when there is none.
    if (!errors) NewErrorList(errors);
    std::string details;
    // Each refusal goes to two places: the text of the report and the error list, where the code
    // is the row counted from zero. The entry shown as "行:5" thus carries code 4.
    auto addEntry = [&](int row, const std::string& description, const std::string& reason) {
        const std::string entry = "\r\n" + description + "\r\n" + reason + "\r\n\r\n";
        details += entry;
        ComPtr<IErrorInfo> e = CreateErrorInfo();
        e->SetError(row, entry);
        errors->Add(e.get());
    };
    run->SetMax(rows);
    auto zzlxDict = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
    int emptyRows = 0;
    // Starts at 1 to pass over the header.
    for (int row = 1; row < rows; ++row) {
        run->SetPosition(row);
        if (row % 100 == 0) {
            run->SetText(Format("正在读取文件[%d/%d]", row, rows));
            run->ProcessMessages();
        }
        const std::string typeText = trim(sheet.cellText(typeCol, row));
        const std::string number = trim(sheet.cellText(numberCol, row));
        // Names the row by what the sheet says until the payee has been found; after that it is
        // rebuilt from the record.
        std::string rowText = Format("行:%d,证件类型:%s,证件号码:%s ", row + 1, typeText, number);
        // Blank rows are counted so that they can be taken out of the totals and do not appear as
        // errors.
        if (cells->IsEmptyRow(row)) {
            ++emptyRows;
            continue;
        }
        ComPtr<IQWT_FLSD_XSGItem> record;
        // A record that cannot be created ends the reading, unlike a refused row, which only moves
        // on to the next one.
        if (NewTaxItem(record) != 0 || !record) {
            std::string reason;
            ErrorInfo->GetErrorMsg(reason);
            addEntry(row, rowText, reason);
            ErrorInfo->Reset();
            break;
        }
        record->SetContentValue("EDITSTATE", "3");
        record->SetContentValue("SAVETYPE", "INSERT");
        std::string typeCode;
        zzlxDict->GetCodeByName(typeText, typeCode);
        // The payee key is the type's code, an underscore and the number, so the type name from
        // the sheet must be turned into its code first.
        if (UpdateNsrInfo(typeCode + "_" + number, record.get(), false) != 0) {
            std::string reason;
            ErrorInfo->GetErrorMsg(reason);
            addEntry(row, rowText, reason);
            continue;
        }
        if (!readRowCells(sheet, ColumnInfos.get(), captions, {typeCol, numberCol}, row, record.get(), addEntry))
            continue;
        std::string xm, zzhm, wyid, typeName;
        record->GetXM(xm);
        record->GetPropValueByName("ZZHM", zzhm);
        std::string zzlx;
        record->GetPropValueByName("ZZLX", zzlx);
        zzlxDict->GetNameByCode(zzlx, typeName);
        // From here on, entries name the person as the record holds them, with the type code
        // turned back into its name.
        rowText = Format("行:%d ", row + 1) + Format("姓名：%s  证件类型：%s  证件号码：%s", xm, typeName, zzhm);
        record->GetWYID(wyid);
        // Checked against the rows already accepted, so the first of two equal rows stays and the
        // later one is refused. A row refused earlier for another reason does not block a later
        // one with the same WYID.
        if (items->GetKeyed() && items->IndexOfWYID(wyid) >= 0) {
            addEntry(row, rowText, "该纳税人信息已经存在不能重复导入！");
            continue;
        }
        // The tax is worked out after all cells are set and before verification, which therefore
        // sees the computed values. Its failure is read from the record's own error information,
        // not from the manager's.
        if (record->CalcTax_HS() != 0) {
            ComPtr<IErrorInfo> e;
            record->GetErrorInfo(e);
            std::string reason;
            e->GetErrorMsg(reason);
            addEntry(row, rowText, reason);
            continue;
        }
        std::string caption;
        // Only -1 refuses the row; other results let it through.
        if (VerifyObject(record.get(), caption) == -1) {
            std::string reason;
            ErrorInfo->GetErrorMsg(reason);
            addEntry(row, rowText, reason);
            ErrorInfo->Reset();
            continue;
        }
        // Reached only after every check, which is why the list's count can serve as the number of
        // valid rows.
        items->AddTaxItem(record.get());
    }
    const int rowCount = rows - emptyRows;
    validCount = items->GetCount();
    // Takes off the header, not going below zero. With 11 rows of which 2 are blank, rowCount is 9
    // and read is 8; with 6 accepted, errorCount is 2.
    const int read = std::max(rowCount - 1, 0);
    errorCount = read - validCount;
    const std::string header = std::string(kRule) + "\r\n" + kXSGCaption + " 导入信息\r\n" + kRule + "\r\n";
    const std::string summary = std::string(kRule) + "\r\n" +
                                Format("共读取[%d]条信息，其中[%d]条信息正确，%s可以导入。", read, validCount,
                                       validCount == 0 ? "不" : "") +
                                "\r\n" + kRule + "\r\n";
    // Code 2 goes with a result of 0: this is the report, not a failure.
    ErrorInfo->SetError(2, WriteTempReport(header + "\r\n" + summary + "\r\n" + details));
    return 0;
}

std::int32_t TQWT_FLSD_XSGMgr::ExportObjects(const std::string& fileName, const std::string& option,
                                             IProgressView* progress, const std::vector<std::string>& ids) {
    TraceScope trace("TQWT_FLSD_XSGMgr.ExportObjects");
    return RunItemOperation(
        Initialized, [&] { return Init(); }, progress,
        [&](const char* op, const char* what) { return caught(op, std::runtime_error(what)); }, "ExportObjects",
        [&](IProgressView* view) { return doExport(fileName, option, view, ids); });
}

// Loads the records and writes captions to row 0 and records below. With "all" every loaded record
// is written, with "lists" those named in ids; another option writes nothing and ends in the
// no-data error.
std::int32_t TQWT_FLSD_XSGMgr::doExport(const std::string& fileName, const std::string& option,
                                        IProgressView* progress, const std::vector<std::string>& ids) {
    ComPtr<IQWT_FLSD_XSGItems> items;
    std::string options;
    if (option == "all") options = "option=all;";
    const std::int32_t loaded = LoadObjects(nullptr, items, nullptr, progress, options, true, true);
    if (loaded != 0) return loaded;
    if (!items || items->GetCount() == 0) {
        ErrorInfo->SetError(1, "没有可处理的数据！");
        return -1;
    }
    auto excel = GetGlobalExcelService();
    if (!excel) throw ServiceError("创建Excel管理组件接口失败！");
    // The Excel service is global, so whatever it still holds is closed before the active sheet is
    // taken.
    excel->Close();
    ComPtr<IExcelSheet> sheet;
    excel->GetActiveSheet(sheet);
    ComPtr<IExcelCells> cells;
    if (sheet) sheet->GetCells(cells);
    if (!cells) throw std::runtime_error("创建Excel工作表失败！");
    struct Col {
        ComPtr<IColumnInfo> info;
        std::string prop;
    };
    std::vector<Col> visible;
    for (int i = 0; i < ColumnInfos->GetCount(); ++i) {
        ComPtr<IColumnInfo> column;
        ColumnInfos->GetColumn(i, column);
        // Hidden columns take no place in the sheet: if the second of three is hidden, the third
        // lands in sheet column 1. The size of visible, read before the push, is the next free
        // column.
        if (!column->GetVisible()) continue;
        Col c{column, {}};
        column->GetPropName(c.prop);
        std::string caption;
        column->GetCaption(caption);
        cells->SetText(static_cast<int>(visible.size()), 0, caption);
        visible.push_back(c);
    }
    auto zzlxDict = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
    auto sdxmDict = GetCodeDict(&ICodeDictService::GetSDXMCodeDict);
    auto gjDict = GetCodeDict(&ICodeDictService::GetGJDQCodeDict);
    std::string hzsb;
    zzlxDict->GetHZSBZJHM(hzsb);
    // Turns a stored value into what the clerk reads: codes become names and months are spelled
    // out. It is called only for columns that are not of type 2 or 3.
    auto display = [&](IQWT_FLSD_XSGItem* r, const Col& c) {
        std::string value;
        r->GetPropValueByName(c.prop, value);
        const std::string p = upperCase(c.prop);
        // A number equal to the dictionary's GetHZSBZJHM value is exported as an empty cell.
        if (p == "ZZHM" && value == hzsb) return std::string();
        if (p == "ZZLX") {
            std::string name;
            zzlxDict->GetNameByCode(value, name);
            return name;
        }
        // "202403" becomes "2024年03月"; a value of another length is written as it stands.
        if ((p == "SDYF" || p == "KJYF") && value.size() == 6) return value.substr(0, 4) + "年" + value.substr(4) + "月";
        if (p == "SDXM") {
            std::string name;
            sdxmDict->GetNameByCode(value, name);
            return name;
        }
        if (p == "SL") return value + "%";
        if (p == "GJ") {
            std::string name;
            gjDict->GetNameByCode(value, name);
            return name;
        }
        return value;
    };
    auto writeRow = [&](IQWT_FLSD_XSGItem* r, int row) {
        for (std::size_t i = 0; i < visible.size(); ++i) {
            const Col& c = visible[i];
            const std::int32_t type = c.info->GetColumnType();
            const int col = static_cast<int>(i);
            // Written as a number and not as text, so the cell can be used in calculations.
            if (type == 2 || type == 3) {
                std::string text;
                r->GetPropValueByName(c.prop, text);
                double v = 0.0;
                tryParseFloat(text, v);
                cells->SetNumber(col, row, v);
            } else {
                cells->SetText(col, row, display(r, c));
            }
        }
    };
    ProgressRun run(progress);
    run.start("", items->GetCount(), "进度");
    int exported = 0;
    if (option == "all") {
        for (int i = 0; i < items->GetCount(); ++i) {
            ComPtr<IQWT_FLSD_XSGItem> r;
            items->GetTaxItem(i, r);
            if (!r) continue;
            if (i % 100 == 0) run->SetText(Format("正在导出[%d/%d]，请稍等", i + 1, items->GetCount()));
            // One row lower than the index, as row 0 holds the captions.
            writeRow(r.get(), i + 1);
            ++exported;
        }
    } else if (option == "lists") {
        // The row follows the place in ids, not the count written: for A, B, C with B not loaded,
        // A is in row 1 and C in row 3.
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const int at = items->IndexOfWYID(ids[i]);
            if (at < 0) continue;  // its row stays empty
            ComPtr<IQWT_FLSD_XSGItem> r;
            items->GetTaxItem(at, r);
            writeRow(r.get(), static_cast<int>(i) + 1);
            ++exported;
        }
    }
    if (exported == 0) {
        ErrorInfo->SetError(1, "没有可处理的数据！");
        return -1;
    }
    // Done last, when the contents the widths are fitted to are in place.
    for (std::size_t i = 0; i < visible.size(); ++i) sheet->FitColumn(static_cast<int>(i));
    if (!excel->SaveAs(fileName)) {
        std::string reason;
        excel->GetLastError(reason);
        ErrorInfo->SetError(1, Format("写文件失败，失败原因：%s", reason));
        return -1;
    }
    excel->Close();
    // The success message uses the same code 1 as the failures above, so callers must go by the
    // return value.
    ErrorInfo->SetError(1, Format("成功导出%d条信息。", exported));
    return 0;
}

}  // namespace qwt::sharexfer

// The yearly basic-deduction list's spreadsheets: the import template handed out, a filled
// template read back and stored, and the list written into the export template.
#include <exception>
#include <filesystem>
#include <string>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/excel.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/calc/jcfy6w.h"
#include "kernel/info/excelsession.h"
#include "kernel/bo/itemmgr/documentcells.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/records/mgrsupport.h"
#include "kernel/rules/hostfuncs.h"

namespace qwt::wagetax {

using namespace jcfy6w;

namespace {

namespace fs = std::filesystem;

// Path below the folder that subApp()->GetPath gives. ExportTemplate joins the two without adding
// a separator, so that folder text has to end with one. The export template is looked up
// elsewhere, in the folder from GetTemplatesPath.
constexpr const char* kImportTemplate = "Help/zy/减除费用扣除确认导入模板.xls";
constexpr const char* kExportTemplate = "减除费用扣除确认导出模板.xls";
// Row 0 of a filled template must hold exactly these texts in columns 0 to 3, asterisks included,
// or ImportExcelObjects refuses the file. The same texts are handed to ImportCellRefusal, so a
// change here has to go together with a change of the template.
constexpr const char* kImportHeader[] = {"姓名", "*证件类型", "*证件号码", "*是否确认享受扣除6万元减除费用"};
// The fourth header without its asterisk, for use inside messages.
constexpr const char* kChoiceCaption = "是否确认享受扣除6万元减除费用";
constexpr const char* kEmpty = "【%s】项为空，无法导入，请检查。";
// Takes two values in this order: the caption of the column, then the text found in the cell.
constexpr const char* kInvalid = "【%s】项数据不合法，无法导入，请检查。[%s]";

// Throws instead of returning null, so callers use the result unchecked. Their catch blocks turn
// the ServiceError into a failed return.
ComPtr<IExcelService> excelService() {
    ComPtr<IExcelService> excel = GetGlobalExcelService();
    if (!excel) throw ServiceError("创建Excel管理组件接口失败！");
    return excel;
}

ComPtr<ISubAppInfo> subApp() {
    ComPtr<ISubAppInfo> info = GetGlobalSubAppInfo();
    if (!info) throw ServiceError("获取子应用信息失败！");
    return info;
}

std::string lastExcelError(IExcelService* excel) {
    std::string text;
    excel->GetLastError(text);
    return text;
}

// Column comes before row, and both count from 0. Because of the trim, a cell that holds only
// blanks reads as empty in all the checks that follow.
std::string cellText(IExcelCells* cells, int col, int row) {
    std::string text;
    cells->GetText(col, row, text);
    return trim(text);
}

// The code of a document type written by its name (or a known alias); empty when unknown.
std::string documentTypeCode(IZZLXCodeDict* dict, const std::string& text) {
    // The name is tried first and the alias only when that gave no code, so a text that is both is
    // read as the name.
    std::string code;
    dict->GetCodeByName(text, code);
    if (code.empty() && dict->IndexOfAlias(text) >= 0) dict->GetCodeByAny(text, code);
    return code;
}

bool pathExists(const std::string& name) {
    std::error_code ec;
    // The error_code form does not throw: a path that cannot be examined counts as absent.
    return fs::exists(fs::path(name), ec);
}

}  // namespace

// ---- the import template --------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_Jcfy6wManager::ExportTemplate(const std::string& fileName, IProgressView* progress) {
    // Copies the template to the chosen name in a fixed order: move an existing file away, check
    // that the name is free to write, copy, then restrict the mode. Each step that fails sets its
    // own message and returns -1.
    TraceScope trace(TagOf("ExportTemplate"));
    try {
        auto view = ViewOr(progress);
        errorInfo_->Reset();
        // An empty name ends the call with -1 and no message; errorInfo_ has just been reset.
        if (fileName.empty()) return -1;
        ProgressWindow window(view.get(), "正在下载减除费用扣除确认导入模板...");
        // A file already under the name is moved out of the way first, so the user's copy stays.
        std::string target = fileName;
        if (!RequireBaseFuncs()->RenameExistingFile(target)) {
            errorInfo_->SetError(1, "减除费用扣除确认导入模板重命名出错，请重试！");
            return -1;
        }
        // Asked after the renaming, so it concerns only a file that still stands under the target
        // name.
        if (pathExists(target) && RequireBaseFuncs()->IsFileInUse(target)) {
            errorInfo_->SetError(1, "\"" + target + "\"文件正在被使用，请先关闭该文件，再进行本操作。");
            return -1;
        }
        std::string folder;
        subApp()->GetPath(folder);
        std::error_code ec;
        // With an error_code the copy reports failure in ec rather than by throwing. The mode is
        // then changed only if the copy worked, and both failures meet in the one check below.
        fs::copy_file(fs::path(folder + kImportTemplate), fs::path(target), fs::copy_options::overwrite_existing,
                      ec);
        // The copy takes the template's mode: the user's own file is the user's alone.
        if (!ec && !MakeFilePrivate(target)) ec = std::make_error_code(std::errc::permission_denied);
        if (ec) {
            LogError(TagOf("ExportTemplate") + " " + ec.message());
            errorInfo_->SetError(1, "减除费用扣除确认导入模板下载失败，请重试！");
            return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        LogError("[" + TagOf("ExportTemplate") + "]" + e.what());
        return -1;
    }
}

// ---- the import -----------------------------------------------------------------------------------

std::string TQWT_YKYJ_Jcfy6wManager::CheckJcfy6wItem(IQWT_YKYJ_Jcfy6wItem* item) {
    // Returns the reason for refusing the item, or an empty text when it may be added. The payee
    // is reached through the item, so its NSRID has to be set before the call. The checks run in
    // order and the first that fails gives the message.
    ComPtr<INsrItem> payee;
    item->GetNsrItem(payee);
    if (!payee) return "纳税人在系统中不存在。";
    if (payee->GetSFKCJCFY() == NoValue())
        return "人员信息采集中“是否扣除减除费用”为“否”的纳税人不允许添加。";
    // The dictionary's code is text while the payee holds a number, hence the conversion. If the
    // dictionary gives no code, this check is skipped instead of matching something by chance.
    const std::string other = EmploymentCode(&IRZSGCYLXCodeDict::GetOtherEmploymentCode);
    if (!other.empty() && intToStr(payee->GetRZSGLX()) == other)
        return "人员信息采集中“任职受雇从业类型”为“其他”的纳税人不允许添加。";
    const std::string year = IncomeYear();
    // Year and month as six digits sort as text the way they do as dates. For the income year 2024
    // the limit is "202401": a start in "202402" is refused, one in "202401" or "202312" passes.
    if (formatDateTime("yyyyMM", payee->GetRZSGRQ()) > year + "01")
        return Format("人员信息采集中“任职受雇从业日期”晚于%s年1月的纳税人不允许添加。", year);
    // A value of 0 or less stands for no leaving date and is not compared. For 2024 a date in
    // "202312" is refused, while one in "202401" passes, since the payee was still there in that
    // year.
    const TDateTime left = payee->GetLZRQ();
    if (left.value > 0 && formatDateTime("yyyyMM", left) < year + "01")
        return Format("人员信息采集中“离职日期”小于%s年1月的纳税人不允许添加。", year);
    return {};
}

// Returns 0 only when no row was refused and the store succeeded. A return of -1 can therefore
// still mean that some rows were stored; items then holds the rows that passed, and the error text
// lists the others.
std::int32_t TQWT_YKYJ_Jcfy6wManager::ImportExcelObjects(ComPtr<IQWT_YKYJ_Jcfy6wItems>& items,
                                                         const std::string& fileName, IProgressView* progress) {
    TraceScope trace(TagOf("ImportExcelObjects"));
    try {
        auto view = ViewOr(progress);
        errorInfo_->Reset();
        MakeOrClear(items);
        if (fileName.empty() || !pathExists(fileName)) {
            errorInfo_->SetError(1, Format("您选择的导入文件[%s]不存在！", fileName));
            return -1;
        }
        auto excel = excelService();
        OpenWorkbook workbook(excel.get());
        if (!excel->Open(fileName)) {
            // The service's own text is preferred; the general one, which names the file, is used
            // only when the service gives none.
            std::string text = lastExcelError(excel.get());
            if (text.empty()) text = Format("读取文件[%s]出错！", fileName);
            errorInfo_->SetError(1, text);
            return -1;
        }
        auto sheet = workbook.firstSheet();
        ComPtr<IExcelCells> cells;
        if (sheet) sheet->GetCells(cells);
        // A missing sheet or missing cells leave this false, so the loop does not run and the file
        // is refused with the same message as one with wrong headers. Columns after the fourth are
        // not looked at.
        bool isTemplate = static_cast<bool>(cells);
        for (int col = 0; isTemplate && col < 4; ++col) isTemplate = cellText(cells.get(), col, 0) == kImportHeader[col];
        if (!isTemplate) {
            errorInfo_->SetError(1, "您选择的文件非系统模板，请下载系统导入模板进行填写。");
            return -1;
        }

        auto types = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
        auto yesNo = GetCodeDict(&ICodeDictService::GetSIFUCodeDict);
        std::string yes, no;
        // The accepted answers come from the dictionary, and a cell has to equal one of the two
        // texts exactly after trimming.
        yesNo->GetShiMC(yes);
        yesNo->GetFouMC(no);
        auto payees = LoadedPayees();
        // Without the loaded payees no row could be matched, so the import stops here before the
        // first row is read.
        if (!payees) throw ServiceError("请先调用TTaxNsrManager.Init函数");

        std::string messages;
        // Every message starts with a line break, so the final text is a heading followed by one
        // refusal per line.
        auto append = [&](const std::string& message) {
            messages += kCrLf;
            messages += message;
        };
        const int rows = cells->RowCount();
        {
            ProgressWindow window(view.get(), "正在导入数据，请稍候...");
            // Row 0 is the header. Messages count rows as the spreadsheet shows them, so r = 1 is
            // reported as row 2.
            for (int r = 1; r < rows; ++r) {
                Advance(view.get(), r, rows);
                // Blank rows between or after the filled ones are passed over without a message.
                if (cells->IsEmptyRow(r)) continue;
                const std::string row = Format("行:%d ", r + 1);
                const std::string name = cellText(cells.get(), 0, r);
                const std::string type = cellText(cells.get(), 1, r);
                const std::string number = cellText(cells.get(), 2, r);
                const std::string choice = cellText(cells.get(), 3, r);
                std::string cellRefusal;
                const std::string* texts[] = {&name, &type, &number, &choice};
                // Stops at the first refused cell, so a row adds one message at most. Every later
                // check also ends the row with continue.
                for (int col = 0; col < 4 && cellRefusal.empty(); ++col)
                    cellRefusal = ImportCellRefusal(cells.get(), col, r, *texts[col], kImportHeader[col]);
                if (!cellRefusal.empty()) {
                    append(row + cellRefusal);
                    continue;
                }
                if (type.empty()) {
                    append(row + Format(kEmpty, "证件类型"));
                    continue;
                }
                // The code is needed for the search by document below, which is why the type is
                // settled before the number is examined.
                const std::string typeCode = documentTypeCode(types.get(), type);
                if (typeCode.empty()) {
                    append(row + Format(kInvalid, "证件类型", type));
                    continue;
                }
                if (number.empty()) {
                    append(row + Format(kEmpty, "证件号码"));
                    continue;
                }
                ComPtr<INsrItem> payee;
                // The payee is found by type code and document number together. The name column
                // takes no part in the match.
                const int at = payees->IndexOfDocument(typeCode, number);
                if (at >= 0) payees->GetItem(at, payee);
                if (!payee) {
                    append(row + Format("%s[%s] %s", name, number, "纳税人在系统中不存在，无法导入。"));
                    continue;
                }
                // An empty answer has no check of its own and is judged here as well. After this
                // test the conversion to 1 or 0 below deals only with the two known texts.
                if (choice != yes && choice != no) {
                    append(row + Format("%s[%s] %s", name, number, Format(kInvalid, kChoiceCaption, choice)));
                    continue;
                }
                std::string nsrid;
                payee->GetNSRID(nsrid);
                ComPtr<IQWT_YKYJ_Jcfy6wItem> item;
                NewJcfy6wItem(item);
                // Set before CheckJcfy6wItem, which uses it to reach the payee.
                item->SetNSRID(nsrid);
                item->SetSFKC(yesNo->StrToSF(choice) == 1 ? 1 : 0);
                const std::string refused = CheckJcfy6wItem(item.get());
                if (!refused.empty()) {
                    append(row + Format("%s[%s] %s", name, number, refused));
                    continue;
                }
                items->AddItem(item.get());
            }
            view->SetPosition(100);
        }

        // The rows that passed are stored whatever the others hold, without a declaration.
        if (!DoSaveData2DB(items.get(), false, view.get())) messages += kCrLf + MessageOf(errorInfo_.get());
        // Covers refused rows and a failed store alike, since the store's message was added to the
        // same text.
        if (messages.empty()) return 0;
        // Names and document numbers stay out of the log: the message is set without the
        // logging that SetError does.
        errorInfo_->SetErrorCode(1);
        errorInfo_->SetErrorMsg("以下记录导入失败：" + messages);
        LogInfo(TagOf("ImportExcelObjects") + " 导入失败的记录已返回调用方。");
        return -1;
    } catch (const std::exception& e) {
        LogError("[" + TagOf("ImportExcelObjects") + "]" + e.what());
        return -1;
    }
}

// ---- the export -----------------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_Jcfy6wManager::ExportFile(IQWT_YKYJ_Jcfy6wItems* items, const std::string& fileName,
                                                 IProgressView* progress) {
    // Writes the items into an opened copy of the export template's content from row 1 on and
    // saves the result under fileName. Items without a payee are left out and do not make the
    // export fail.
    TraceScope trace(TagOf("ExportFile"));
    try {
        auto view = ViewOr(progress);
        if (!items || items->GetCount() == 0) {
            errorInfo_->SetError(1, "参数异常，待导出数据列表为空");
            return -1;
        }
        std::string folder;
        subApp()->GetTemplatesPath(folder);
        const std::string templateFile = folder + kExportTemplate;
        if (!pathExists(templateFile)) {
            errorInfo_->SetError(1, "导出文件丢失，请联系主管税务机关");
            return -1;
        }
        // The question whether the file is in use is put only for one that exists; a new name
        // passes straight on.
        if (pathExists(fileName) && RequireBaseFuncs()->IsFileInUse(fileName)) {
            errorInfo_->SetError(1, Format("文件【%s】正在使用中，请关闭后再执行当前操作", fileName));
            return -1;
        }
        ProgressWindow window(view.get(), "正在导出数据，请稍候...");
        auto excel = excelService();
        OpenWorkbook workbook(excel.get());
        if (!excel->Open(templateFile)) {
            errorInfo_->SetError(1, lastExcelError(excel.get()));
            return -1;
        }
        auto sheet = workbook.firstSheet();
        ComPtr<IExcelCells> cells;
        if (sheet) sheet->GetCells(cells);
        // A text no document can hold stops the export naming its cell.
        cells = DocumentCells(cells);
        // Tested after the wrapping, so that neither the writing of cells nor the fitting of
        // columns below meets a null.
        if (!sheet || !cells) {
            errorInfo_->SetError(1, "导出文件丢失，请联系主管税务机关");
            return -1;
        }
        auto types = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
        auto countries = GetCodeDict(&ICodeDictService::GetGJDQCodeDict);
        const int count = items->GetCount();
        // Counted apart from i so that a skipped item leaves no blank row. If the second of three
        // items has no payee, the first and third go to rows 1 and 2.
        int row = 1;
        for (int i = 0; i < count; ++i) {
            Advance(view.get(), i + 1, count);
            ComPtr<IQWT_YKYJ_Jcfy6wItem> item;
            items->GetJcfy6wItem(i, item);
            ComPtr<INsrItem> payee;
            if (item) item->GetNsrItem(payee);
            // A null item ends here too, because payee then stays null.
            if (!payee) continue;
            std::string xm, zzlx, typeName, zzhm, gj, country;
            payee->GetXM(xm);
            payee->GetZZLX(zzlx);
            types->GetNameByCode(zzlx, typeName);
            payee->GetZZHM(zzhm);
            payee->GetGJ(gj);
            countries->GetNameByCode(gj, country);
            // Every cell as text, so that document numbers keep their digits.
            cells->SetText(0, row, xm);
            cells->SetText(1, row, typeName);
            cells->SetText(2, row, zzhm);
            cells->SetText(3, row, country);
            // Any value other than 1 is written as the negative answer.
            cells->SetText(4, row, item->GetSFKC() == 1 ? "是" : "否");
            ++row;
        }
        // Done after the last row, when the columns hold the texts they have to fit. The five
        // columns are those written above.
        for (int col = 0; col < 5; ++col) sheet->FitColumn(col);
        if (!excel->SaveAs(fileName)) {
            errorInfo_->SetError(1, lastExcelError(excel.get()));
            return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        return Caught("ExportFile", e);
    }
}

}  // namespace qwt::wagetax

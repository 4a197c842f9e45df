// The pension schedule's spreadsheet work: the import from a workbook made from the import
// template, the declaration form and the list in the import layout.
#include <exception>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/records/excelsession.h"
#include "wagetax/core/records/hostfuncs.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"
#include "wagetax/core/schedules/syylbx_manager.h"
#include "wagetax/core/schedules/syylbx_records.h"
#include "wagetax/core/schedules/syylbx_support.h"

namespace qwt::wagetax {

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kSyylbxIoCaught = 1000001;
constexpr int kSyylbxMaxPolicies = 5;
// The declaration form's prepared detail rows (7 to 25); more are inserted below the first.
constexpr int kFormFirstRow = 7;
constexpr int kFormPreparedRows = 19;

const char* const kSyylbxImportHeader[] = {"*姓名",         "*证件类型", "*证件号码", "*税延养老账号编号", "*申报扣除月份",
                                           "*报税校验码", "*年度保费", "*月度保费", "*本期扣除金额"};
constexpr int kSyylbxImportColumns = 9;

std::string syylbxIoTag(const char* operation) { return std::string("[TQWT_YKYJ_SYYLBXManager.") + operation + "]"; }

bool syylbxFileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::u8path(path), ec);
}

std::string syylbxRule51() { return std::string(51, '='); }

std::string syylbxCellText(IExcelCells* cells, int col, int row) {
    std::string text;
    cells->GetText(col, row, text);
    return text;
}

// An amount of the import: digits and "." only (so a minus sign is no number), to the cent by
// the host's rounding. Empty is 0. False with the message's kind when it is no amount.
enum class syylbxAmountCheck { Ok, NotNumber, Negative };
syylbxAmountCheck syylbxImportAmount(const std::string& text, Currency& out) {
    out = Currency();
    if (text.empty()) return syylbxAmountCheck::Ok;
    if (text.find_first_not_of("0123456789.") != std::string::npos) return syylbxAmountCheck::NotNumber;
    auto value = Currency::parse(text);
    if (!value) return syylbxAmountCheck::NotNumber;
    if (*value < Currency()) return syylbxAmountCheck::Negative;
    out = RoundMoney(*value, 2);
    return syylbxAmountCheck::Ok;
}

ComPtr<IBaseCodeDict> syylbxDocumentTypes() {
    auto dict = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
    return ComPtr<IBaseCodeDict>(dict.get());
}

std::string syylbxDocumentTypeName(IBaseCodeDict* dict, const std::string& code) {
    std::string name;
    if (dict) dict->GetNameByCode(code, name);
    return name;
}

std::string syylbxRowText(IQWT_YKYJ_SYYLBXItem* row, void (IQWT_YKYJ_SYYLBXItem::*getter)(std::string&)) {
    std::string out;
    (row->*getter)(out);
    return out;
}

// "YYYY年MM月DD日至YYYY年MM月DD日" over the whole income month ("yyyyMM").
std::string syylbxPeriodText(const std::string& sdyf) {
    long long value = 0;
    if (sdyf.size() != 6 || !tryParseInt(sdyf, value)) return {};
    const int year = static_cast<int>(value / 100), month = static_cast<int>(value % 100);
    if (month < 1 || month > 12) return {};
    const std::string y = sdyf.substr(0, 4), m = sdyf.substr(4, 2);
    return y + "年" + m + "月01日至" + y + "年" + m + "月" + Format("%d", daysInMonth(year, month)) + "日";
}

}  // namespace

std::string TQWT_YKYJ_SYYLBXManager::DeclarationFormTemplatePath() {
    std::string folder;
    if (ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo()) subApp->GetTemplatesPath(folder);
    return folder + "税延养老保险扣除情况明细表_导出模板.xlsx";
}

// ---- import -----------------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_SYYLBXManager::ImportObjectsFromFile(const std::string& fileName,
                                                            ComPtr<IQWT_YKYJ_SYYLBXSummaryItems>& list,
                                                            IProgressView* progress) {
    TraceScope trace("TQWT_YKYJ_SYYLBXManager.ImportObjectsFromFile");
    try {
        error_->Reset();
        if (!list) list = makeCom<TQWT_YKYJ_SYYLBXSummaryItems>();
        list->Clear();
        ComPtr<IProgressView> fallback;
        if (!progress) progress = (fallback = DefaultProgressView()).get();
        if (!syylbxFileExists(fileName)) {
            error_->SetError(1, Format("您选择的导入文件[%s]不存在！", fileName));
            return -1;
        }
        ComPtr<IExcelService> excel = GetGlobalExcelService();
        if (!excel) throw std::runtime_error("创建Excel服务接口失败！");
        excel->Close();
        ComPtr<IExcelSheet> sheet;
        ComPtr<IExcelCells> cells;
        if (excel->Open(fileName)) excel->GetActiveSheet(sheet);
        if (sheet) sheet->GetCells(cells);
        if (!cells) {
            error_->SetError(1, "读取导入文件出错。");
            LogError(syylbxIoTag("ImportObjectsFromFile") + "读取导入文件出错。" + fileName);
            return -1;
        }
        for (int col = 0; col < kSyylbxImportColumns; ++col) {
            if (syylbxCellText(cells.get(), col, 0) != kSyylbxImportHeader[col]) {
                error_->SetError(1, "您选择的文件非系统模板，请下载系统导入模板进行收入信息填写。");
                return -1;
            }
        }
        const int rowCount = cells->RowCount();
        if (rowCount - 1 > kImportMaxRows) {
            error_->SetError(1, ImportTooManyRowsText());
            return -1;
        }

        std::string log = syylbxRule51() + "\r\n导入信息\r\n" + syylbxRule51() + "\r\n";
        const std::string sdyf = DeclarationMonth();
        Init(sdyf, false);
        std::set<std::string> refused;            // payees whose further rows are skipped
        std::map<std::string, int> mergedRows;    // per payee, the rows merged so far
        int validRows = 0;
        ProgressRun run(progress);
        run.finishOnExit();
        progress->SetText("正在加载数据，请稍候...");
        progress->SetMax(rowCount);
        progress->SetPosition(0);
        progress->Show();

        const std::int32_t agent = RequiredAgentId();
        auto payees = SyylbxPayees();
        auto types = syylbxDocumentTypes();
        std::string systemSdyf, systemKjyf;
        SystemMonths(systemSdyf, systemKjyf);
        const bool checkPayeeState = systemSdyf >= systemKjyf;

        for (int r = 1; r < rowCount; ++r) {
            progress->SetPosition(r);
            progress->ProcessMessages();
            if (cells->IsEmptyRow(r)) continue;
            const std::string rowLabel = Format("行:%d ", r + 1);
            auto rowMessage = [&](const std::string& message) {
                log += "\r\n" + rowLabel + "\r\n" + message + "\r\n\r\n";
            };
            std::vector<std::string> cell(kSyylbxImportColumns);
            bool tooLong = false;
            for (int col = 0; col < kSyylbxImportColumns; ++col) {
                cell[col] = trim(syylbxCellText(cells.get(), col, r));
                tooLong = tooLong || u8Length(cell[col]) > kImportMaxCellChars;
            }
            if (tooLong) {
                rowMessage(ImportCellTooLongText());
                continue;
            }
            const std::string& name = cell[0];
            const std::string& typeName = cell[1];
            const std::string& number = cell[2];
            const std::string key = "【" + name + ":" + number + "】";
            if (number.empty()) {
                rowMessage("【证件号码】为空，无法导入。");
                continue;
            }
            if (typeName.empty()) {
                rowMessage(key + "【证件类型】为空，无法导入。");
                continue;
            }
            if (types->IndexOfName(typeName) == -1) {
                rowMessage(key + "证件类型不符合校验规则，请检查。");
                continue;
            }
            std::string typeCode;
            types->GetCodeByName(typeName, typeCode);
            ComPtr<INsrItem> payee;
            const int at = payees->IndexOfZZLXZZHM(typeCode, number);
            if (at >= 0) payees->GetItem(at, payee);
            if (!payee || payee->GetKJYWRID() != agent) {
                rowMessage(key + "在系统中不存在，无法导入");
                continue;
            }
            if (checkPayeeState && payee->GetNSRZT() != 0) {
                rowMessage(key + "为【非正常】状态，无法导入");
                continue;
            }
            std::string nsrid, payeeName, payeeNumber;
            payee->GetNSRID(nsrid);
            payee->GetXM(payeeName);
            payee->GetZZHM(payeeNumber);
            ComPtr<IQWT_YKYJ_SYYLBXItem> detail;
            NewItem(detail);
            detail->SetSDYF(sdyf);
            detail->SetNsrItem(payee.get());
            if (refused.count(nsrid)) continue;

            if (cell[3].empty()) {
                rowMessage(key + "【税延养老账号编号】为空，无法导入。");
                continue;
            }
            detail->SetSYYLZHBH(cell[3]);
            if (cell[4].empty()) {
                rowMessage(key + "【申报扣除月份】为空，无法导入。");
                continue;
            }
            detail->SetSBKCYF_Q(cell[4]);
            detail->SetSBKCYF_Z(cell[4]);
            long long code = 0;
            if (cell[5].empty()) {
                rowMessage(key + "【报税校验码】为空，无法导入。");
                continue;
            }
            if (!tryParseInt(cell[5], code)) {
                rowMessage(key + "【报税校验码】必须都为数字，无法导入。");
                continue;
            }
            detail->SetBSJYM(cell[5]);
            struct AmountColumn {
                int column;
                void (IQWT_YKYJ_SYYLBXItem::*setter)(Currency);
                const char* notNumber;
                const char* negative;
            };
            const AmountColumn amounts[] = {
                {8, &IQWT_YKYJ_SYYLBXItem::SetBQKCJE, "本期扣除金额必须是数字。", "本期扣除金额不能小于零。"},
                {6, &IQWT_YKYJ_SYYLBXItem::SetNDBF, "年度保费必须是数字。", "年度保费不能小于零。"},
                {7, &IQWT_YKYJ_SYYLBXItem::SetYDBF, "月度保费必须是数字。", "月度保费不能小于零。"},
            };
            bool amountsOk = true;
            for (const AmountColumn& a : amounts) {
                Currency value;
                const syylbxAmountCheck check = syylbxImportAmount(cell[a.column], value);
                if (check != syylbxAmountCheck::Ok) {
                    rowMessage(key + (check == syylbxAmountCheck::NotNumber ? a.notNumber : a.negative));
                    amountsOk = false;
                    break;
                }
                (detail.get()->*a.setter)(value);
            }
            if (!amountsOk) continue;
            std::string field, message;
            if (detail->Verify(field, message) == -1) {
                rowMessage(key + message);
                continue;
            }

            ComPtr<IQWT_YKYJ_SYYLBXSummaryItem> summary;
            list->FindByNSRID(nsrid, summary);
            if (!summary) {
                ComPtr<IQWT_YKYJ_SYYLBXSummaryItem> needed;
                summaries_->FindByNSRID(nsrid, needed);
                if (!needed) {
                    log += "\r\n" + rowLabel + Format("【%s:%s】", payeeName, payeeNumber) +
                           "对应的纳税人未填写税延养老保险费，无需填写税延养老保险附表，请检查。\r\n";
                    refused.insert(nsrid);
                    continue;
                }
                auto fresh = makeCom<TQWT_YKYJ_SYYLBXSummaryItem>();
                fresh->Assign(needed.get());
                ComPtr<IQWT_YKYJ_SYYLBXItems> freshRows;
                fresh->GetItems(freshRows);
                freshRows->Clear();
                summary = fresh;
                list->Add(static_cast<IQWT_YKYJ_SYYLBXSummaryItem*>(fresh.get()));
            }
            // Rows of the same account and check code are one policy: the later row wins.
            ComPtr<IQWT_YKYJ_SYYLBXItems> rows;
            summary->GetItems(rows);
            const std::string detailKey =
                syylbxRowText(detail.get(), &IQWT_YKYJ_SYYLBXItem::GetSYYLZHBH) + syylbxRowText(detail.get(), &IQWT_YKYJ_SYYLBXItem::GetBSJYM);
            bool merged = false;
            for (int i = 0; i < rows->GetCount();) {
                ComPtr<IQWT_YKYJ_SYYLBXItem> present;
                rows->GetItem(i, present);
                const std::string presentKey =
                    present ? syylbxRowText(present.get(), &IQWT_YKYJ_SYYLBXItem::GetSYYLZHBH) +
                                  syylbxRowText(present.get(), &IQWT_YKYJ_SYYLBXItem::GetBSJYM)
                            : std::string();
                if (presentKey.empty()) {
                    rows->Delete(i);
                    continue;
                }
                if (presentKey == detailKey) {
                    present->Assign(detail.get());
                    merged = true;
                    break;
                }
                ++i;
            }
            if (!merged && rows->GetCount() < kSyylbxMaxPolicies) {
                rows->Add(detail.get());
                merged = true;
            }
            if (merged) {
                ++validRows;
                ++mergedRows[nsrid];
            } else {
                log += "\r\n" + rowLabel + Format(" 【%s:%s】", payeeName, payeeNumber) +
                       "对应的纳税人税延养老保险附表最多允许添加5条保单明细，请检查。\r\n";
                refused.insert(nsrid);
            }
        }

        progress->SetText("正在校验数据，请稍候...");
        for (int i = list->GetCount() - 1; i >= 0; --i) {
            ComPtr<IQWT_YKYJ_SYYLBXSummaryItem> summary;
            list->GetItem(i, summary);
            if (!summary) continue;
            std::string field;
            const std::int32_t result = VerifyObject(summary.get(), field, "False");
            if (result == 0) continue;
            ComPtr<INsrItem> payee;
            summary->GetNsrItem(payee);
            const std::string payeeNumber = PayeeText(payee.get(), &INsrItem::GetZZHM);
            std::string message;
            error_->GetErrorMsg(message);
            log += "\r\n";
            if (message.find(payeeNumber) == std::string::npos)
                log += Format("【%s:%s】", PayeeText(payee.get(), &INsrItem::GetXM), payeeNumber);
            log += message + "\r\n";
            if (result == -1) {
                validRows -= mergedRows[PayeeText(payee.get(), &INsrItem::GetNSRID)];
                list->Delete(i);
            }
        }

        const std::string text = syylbxRule51() + "\r\n" +
                                 Format("共读取[%d]条信息，其中[%d]条信息正确，可以导入。", rowCount - 1, validRows) +
                                 "\r\n" + syylbxRule51() + "\r\n" + log + "\r\n";
        error_->Reset();
        error_->SetError(2, WriteTempReport(text, ReportEncoding::Gbk));
        excel->Close();
        return 0;
    } catch (const std::exception& e) {
        return caught("ImportObjectsFromFile", e.what());
    }
}

// ---- exports ----------------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_SYYLBXManager::ExportObjects(const std::string& fileName, IQWT_YKYJ_SYYLBXItems* items,
                                                    IProgressView* progress) {
    TraceScope trace("TQWT_YKYJ_SYYLBXManager.ExportObjects");
    try {
        error_->Reset();
        const int n = items ? items->GetCount() : 0;
        if (n == 0) {
            error_->SetError(1, "没有可导出信息。");
            return -1;
        }
        ComPtr<IProgressView> fallback;
        if (!progress) progress = (fallback = DefaultProgressView()).get();
        const std::string templatePath = DeclarationFormTemplatePath();
        if (!syylbxFileExists(templatePath)) {
            error_->SetError(1, Format("出错：在[%s]路径下未找到导出模板。", templatePath));
            return -1;
        }
        ComPtr<IBaseFuncs> funcs = RequireBaseFuncs();
        if (funcs->IsFileInUse(templatePath)) {
            error_->SetError(1, Format("模板文件[%s]正在被使用，请先关闭该模板文件，再进行本操作。", templatePath));
            return -1;
        }
        const std::string target = SavedWorkbookName(fileName);
        if (syylbxFileExists(target)) {
            if (funcs->IsFileInUse(target)) {
                error_->SetError(1, Format("文件[%s]正在被使用，请先关闭该文件，再进行本操作。",
                                           fs::u8path(target).filename().string()));
                return -1;
            }
            std::error_code ec;
            fs::remove(fs::u8path(target), ec);
        }
        ComPtr<IExcelService> excel = GetGlobalExcelService();
        if (!excel) throw std::runtime_error("创建Excel服务接口失败！");
        excel->Close();
        ComPtr<IExcelSheet> sheet;
        ComPtr<IExcelCells> cells;
        if (excel->Open(templatePath)) excel->GetActiveSheet(sheet);
        if (sheet) sheet->GetCells(cells);
        if (!cells) {
            error_->SetError(1, Format("读取模板文件[%s]出错！", templatePath));
            return -1;
        }
        if (n > kFormPreparedRows && !sheet->InsertRows(kFormFirstRow + 1, n - kFormPreparedRows)) {
            error_->SetError(kSyylbxIoCaught, "插入列失败！");
            return -1;
        }
        ProgressRun run(progress);
        run.start("正在导出到Excel文件，请稍等", n, "进度");

        ComPtr<IQWT_YKYJ_SYYLBXItem> first;
        items->GetItem(0, first);
        const std::string placeholder = "年    月    日至    年    月    日";
        cells->SetText(0, 1, replaceAll(syylbxCellText(cells.get(), 0, 1), placeholder,
                                        syylbxPeriodText(first ? syylbxRowText(first.get(), &IQWT_YKYJ_SYYLBXItem::GetSDYF) : "")));
        if (ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo()) {
            std::string agentName, agentCode;
            agent->GetKJYWRMC(agentName);
            agent->GetKJYWRBM(agentCode);
            cells->SetText(3, 4, agentName);
            cells->SetText(7, 4, agentCode);
        }
        auto types = syylbxDocumentTypes();
        for (int i = 0; i < n; ++i) {
            ComPtr<IQWT_YKYJ_SYYLBXItem> row;
            items->GetItem(i, row);
            if (!row) continue;
            const int r = kFormFirstRow + i;
            const std::string month = syylbxRowText(row.get(), &IQWT_YKYJ_SYYLBXItem::GetSBKCYF_Q);
            cells->SetInteger(0, r, i + 1);
            cells->SetText(1, r, syylbxRowText(row.get(), &IQWT_YKYJ_SYYLBXItem::GetXM));
            cells->SetText(2, r, syylbxDocumentTypeName(types.get(), syylbxRowText(row.get(), &IQWT_YKYJ_SYYLBXItem::GetZZLX)));
            cells->SetText(3, r, syylbxRowText(row.get(), &IQWT_YKYJ_SYYLBXItem::GetZZHM));
            cells->SetText(4, r, syylbxRowText(row.get(), &IQWT_YKYJ_SYYLBXItem::GetSYYLZHBH));
            cells->SetText(5, r, u8Substr(month, 0, 4) + "年" + u8Substr(month, 5, 2) + "月");
            cells->SetText(6, r, syylbxRowText(row.get(), &IQWT_YKYJ_SYYLBXItem::GetBSJYM));
            cells->SetNumber(7, r, row->GetNDBF().toDouble());
            cells->SetNumber(8, r, row->GetYDBF().toDouble());
            cells->SetNumber(9, r, row->GetBQKCJE().toDouble());
            progress->SetPosition(i + 1);
            progress->ProcessMessages();
        }
        if (excel->SaveAs(target)) {
            error_->SetError(1, "导出成功！");
        } else {
            std::string reason;
            excel->GetLastError(reason);
            error_->SetError(1, Format("写文件失败，失败原因：%s", reason));
        }
        excel->Close();
        return 0;
    } catch (const std::exception& e) {
        return caught("ExportObjects", e.what());
    }
}

std::int32_t TQWT_YKYJ_SYYLBXManager::ExportObjects(IExportInfo* info, IQWT_YKYJ_SYYLBXItems* items,
                                                    IProgressView* progress) {
    TraceScope trace("TQWT_YKYJ_SYYLBXManager.ExportObjects");
    try {
        error_->Reset();
        std::string fileName;
        if (info) info->GetFileName(fileName);
        if (fileName.empty()) {
            error_->SetError(1, "导出信息没设置。");
            return -1;
        }
        if (info->GetExportNumber() == 1) return ExportObjects(fileName, items, progress);
        return exportWithList(info, progress);
    } catch (const std::exception& e) {
        LogError(syylbxIoTag("ExportObjects") + e.what());
        return -1;
    }
}

std::int32_t TQWT_YKYJ_SYYLBXManager::exportWithList(IExportInfo* info, IProgressView*) {
    TraceScope trace("TQWT_YKYJ_SYYLBXManager.ExportObjectsWithList");
    ComPtr<IExcelService> excel;
    try {
        if (summaries_->GetCount() == 0) {
            error_->SetError(1, "没有可供导出的记录。");
            return -1;
        }
        if (!syylbxFileExists(importTemplate_)) {
            error_->SetError(1, "导出模板文件不存在");
            return -1;
        }
        excel = GetGlobalExcelService();
        if (!excel) throw std::runtime_error("创建Excel服务接口失败！");
        excel->Close();
        excel->Open(importTemplate_);
        ComPtr<IExcelSheet> sheet;
        ComPtr<IExcelCells> cells;
        excel->GetActiveSheet(sheet);
        if (sheet) sheet->GetCells(cells);
        if (!cells) throw std::runtime_error("读取导出模板文件出错。");
        auto types = syylbxDocumentTypes();
        int r = 1;
        for (int s = 0; s < summaries_->GetCount(); ++s) {
            ComPtr<IQWT_YKYJ_SYYLBXSummaryItem> summary;
            summaries_->GetItem(s, summary);
            if (!summary) continue;
            ComPtr<INsrItem> payee;
            summary->GetNsrItem(payee);
            auto writePayee = [&](int row) {
                cells->SetText(0, row, PayeeText(payee.get(), &INsrItem::GetXM));
                cells->SetText(1, row, syylbxDocumentTypeName(types.get(), PayeeText(payee.get(), &INsrItem::GetZZLX)));
                cells->SetText(2, row, PayeeText(payee.get(), &INsrItem::GetZZHM));
            };
            ComPtr<IQWT_YKYJ_SYYLBXItems> rows;
            summary->GetItems(rows);
            if (!rows || rows->GetCount() == 0) {
                writePayee(r++);
                continue;
            }
            for (int i = 0; i < rows->GetCount(); ++i, ++r) {
                ComPtr<IQWT_YKYJ_SYYLBXItem> row;
                rows->GetItem(i, row);
                writePayee(r);
                if (!row) continue;
                cells->SetText(3, r, syylbxRowText(row.get(), &IQWT_YKYJ_SYYLBXItem::GetSYYLZHBH));
                cells->SetText(4, r, syylbxRowText(row.get(), &IQWT_YKYJ_SYYLBXItem::GetSBKCYF_Q));
                cells->SetText(5, r, syylbxRowText(row.get(), &IQWT_YKYJ_SYYLBXItem::GetBSJYM));
                cells->SetText(6, r, row->GetNDBF().toString(2));
                cells->SetText(7, r, row->GetYDBF().toString(2));
                cells->SetText(8, r, row->GetBQKCJE().toString(2));
            }
        }
        std::string fileName;
        info->GetFileName(fileName);
        // A list that could not be written is no success.
        if (!excel->SaveAs(SavedWorkbookName(fileName))) {
            std::string reason;
            excel->GetLastError(reason);
            error_->SetError(1, Format("写文件失败，失败原因：%s", reason));
            excel->Close();
            return -1;
        }
        excel->Close();
        return 0;
    } catch (const std::exception& e) {
        LogError(syylbxIoTag("ExportObjectsWithList") + e.what());
        error_->SetError(kSyylbxIoCaught, syylbxIoTag("ExportObjectsWithList") + e.what());
        if (excel) excel->Close();
        return -1;
    }
}

}  // namespace qwt::wagetax

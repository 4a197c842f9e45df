// The commercial health insurance schedule's import and export workbooks.
#include <exception>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "kernel/bo/businessobject.h"
#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/managers/gzxj_support.h"
#include "wagetax/core/records/excelsession.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"
#include "wagetax/core/schedules/syjkbx_manager.h"

namespace qwt::wagetax {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSyjkbxIoTag = "TQWT_YKYJ_SYJKBXManager.";
// The header of the import template, columns 0 to 7.
constexpr const char* kSyjkbxImportHeader[] = {"*姓名",         "*证件类型", "*证件号码", "*税优识别码",
                                               "*保单生效日期", "*年度保费", "*月度保费", "*本期扣除金额"};
// Data rows the form template holds from row 6; more lines insert rows below the first.
constexpr int kSyjkbxFormFirstRow = 6;
constexpr int kSyjkbxFormTemplateRows = 19;
constexpr const char* kSyjkbxPeriodPlaceholder = "年    月    日至    年    月    日";
constexpr int kSyjkbxMaxLinesPerPayee = 5;

std::string ioTag(const char* operation) { return std::string("[") + kSyjkbxIoTag + operation + "]"; }

bool syjkbxFileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::u8path(path), ec);
}

std::string syjkbxTemplatesFolder() {
    std::string folder;
    if (ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo()) subApp->GetTemplatesPath(folder);
    return folder;
}

ComPtr<IExcelService> syjkbxExcel() {
    ComPtr<IExcelService> excel = GetGlobalExcelService();
    if (!excel) throw ServiceError("创建Excel服务接口失败！");
    return excel;
}

std::string syjkbxExcelError(IExcelService* excel) {
    std::string text;
    excel->GetLastError(text);
    return text;
}

ComPtr<IExcelCells> syjkbxFirstSheetCells(IExcelService* excel, ComPtr<IExcelSheet>& sheet) {
    excel->GetActiveSheet(sheet);
    if (!sheet) throw std::runtime_error("工作簿中没有工作表。");
    ComPtr<IExcelCells> cells;
    sheet->GetCells(cells);
    if (!cells) throw std::runtime_error("工作簿中没有工作表。");
    return cells;
}

std::string syjkbxCell(IExcelCells* cells, int col, int row) {
    std::string text;
    cells->GetText(col, row, text);
    return text;
}

// An amount cell of the import: empty gives 0; otherwise digits and points only, as a decimal.
enum class SyjkbxAmount { Ok, NotNumber, Negative };
SyjkbxAmount syjkbxReadAmount(const std::string& cellText, Currency& out) {
    out = Currency();
    if (trim(cellText).empty()) return SyjkbxAmount::Ok;
    const std::string text = trim(replaceAll(replaceAll(cellText, "\r", ""), "\n", ""));
    for (char c : text)
        if (!(c >= '0' && c <= '9') && c != '.') return SyjkbxAmount::NotNumber;
    const auto value = Currency::parse(text);  // "1.2.3" passes the character test but is no number
    if (!value) return SyjkbxAmount::NotNumber;
    if (*value < Currency()) return SyjkbxAmount::Negative;
    out = value->round2(RoundMode::HalfUp);
    return SyjkbxAmount::Ok;
}

// Replaces the summary's line of the same code, or appends the line; lines without a code go.
void syjkbxMergeLine(IQWT_YKYJ_SYJKBXItems* lines, IQWT_YKYJ_SYJKBXItem* line) {
    std::string code;
    line->GetSYSBM(code);
    if (code.empty()) return;
    for (int i = lines->GetCount() - 1; i >= 0; --i) {
        ComPtr<IQWT_YKYJ_SYJKBXItem> existing;
        lines->GetItem(i, existing);
        std::string other;
        existing->GetSYSBM(other);
        if (other.empty()) {
            lines->Delete(i);
        } else if (other == code) {
            existing->Assign(line);
            return;
        }
    }
    lines->Add(line);
}

std::string syjkbxWho(const char* lead, const SyjkbxPayeeText& who) {
    return Format(std::string(lead) + "姓名【%s】证件类型【%s】证件号码【%s】", who.xm, who.zzlxmc, who.zzhm);
}

// A date cell's text as a date; 0 (no date) when it is empty or no date.
TDateTime syjkbxCellDate(const std::string& cellText) {
    const std::string text = trim(cellText);
    if (text.empty()) return TDateTime();
    try {
        return StrToDateTimeEx(text);
    } catch (const std::exception&) {
        return TDateTime();
    }
}

std::string syjkbxDateText(TDateTime dt) { return formatDateTime("yyyy年mm月dd日", dt); }

}  // namespace

// ---- import ------------------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_SYJKBXManager::ImportObjectsFromFile(const std::string& fileName,
                                                            ComPtr<IQWT_YKYJ_SYJKBXSummaryItems>& items,
                                                            IProgressView* progress) {
    TraceScope trace(std::string(kSyjkbxIoTag) + "ImportObjectsFromFile");
    ComPtr<IProgressView> view = ViewOr(progress);
    ProgressRun run(view.get());
    try {
        error_->Reset();
        if (!items) NewSummaryItems(items);
        if (!syjkbxFileExists(fileName)) {
            error_->SetError(1, Format("您选择的导入文件[%s]不存在！", fileName));
            return -1;
        }
        ComPtr<IExcelService> excel = syjkbxExcel();
        excel->Close();
        if (!excel->Open(fileName)) {
            const std::string reason = syjkbxExcelError(excel.get());
            error_->SetError(1, reason.empty() ? "读取文件出错。" : reason);
            return -1;
        }
        ComPtr<IExcelSheet> sheet;
        ComPtr<IExcelCells> cells = syjkbxFirstSheetCells(excel.get(), sheet);
        for (int c = 0; c < 8; ++c) {
            if (syjkbxCell(cells.get(), c, 0) != kSyjkbxImportHeader[c]) {
                error_->SetError(1, "您选择的文件非系统模板，请下载系统导入模板进行收入信息填写。");
                return -1;
            }
        }
        const int n = cells->RowCount();
        if (n - 1 > kImportMaxRows) {
            error_->SetError(1, ImportTooManyRowsText());
            return -1;
        }

        const std::string rule(51, '=');
        std::string log = rule + "\r\n导入信息\r\n" + rule + "\r\n";
        auto rowMessage = [&log](const std::string& message) { log += "\r\n\r\n" + message + "\r\n\r\n"; };
        view->SetMax(n);
        view->SetPosition(0);
        run.start("正在导入数据，请稍候...", 100, "进度");

        const std::string current = DeclarationMonth();
        // The rows are checked against the month's premiums: without them nothing can be checked.
        if (Init(current, false) != 0) return -1;
        TDateTime first, last;
        SyjkbxMonthBounds(current, first, last);
        ComPtr<IZZLXCodeDict> types = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
        ComPtr<INsrItems> payees = gzxj::RegisterPayees();
        ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();

        std::unordered_set<std::string> refused;                // payees with a refused row
        std::unordered_map<std::string, std::string> codeOwner;  // accepted code -> payee
        std::map<std::string, int> acceptedOf;                   // accepted rows per payee
        int correct = 0;

        for (int i = 1; i < n; ++i) {
            view->SetPosition(i);
            view->ProcessMessages();
            bool tooLong = false;
            for (int c = 1; c < 8; ++c) tooLong = tooLong || u8Length(syjkbxCell(cells.get(), c, i)) > kImportMaxCellChars;
            if (tooLong) {
                rowMessage(Format("第[%d]行", i + 1) + ImportCellTooLongText());
                continue;
            }
            const std::string typeName = trim(syjkbxCell(cells.get(), 1, i));
            const std::string number = trim(syjkbxCell(cells.get(), 2, i));
            if (typeName.empty() || number.empty()) {
                rowMessage("证件类型[或证件号码]为空，请检查。");
                continue;
            }
            if (types->IndexOfName(typeName) < 0) {
                rowMessage("证件类型不符合校验规则，请检查。");
                continue;
            }
            std::string typeCode;
            types->GetCodeByName(typeName, typeCode);
            const int at = payees->IndexOfDocument(typeCode, number);
            if (at < 0) {
                rowMessage(Format("不存在当前纳税人[%s]，请检查。", number));
                continue;
            }
            ComPtr<INsrItem> payee;
            payees->GetItem(at, payee);
            std::string nsrid;
            payee->GetNSRID(nsrid);

            ComPtr<IQWT_YKYJ_SYJKBXItem> line;
            NewItem(line);
            line->SetSDYF(current);
            line->SetQSRQ(first);
            line->SetZZRQ(last);
            line->SetNsrItem(payee.get());
            if (refused.count(nsrid)) continue;

            const std::string code = trim(syjkbxCell(cells.get(), 3, i));
            if (code.empty()) {
                rowMessage("税优识别码为空，请检查。");
                continue;
            }
            line->SetSYSBM(code);
            line->SetBDSXRQ(syjkbxCellDate(syjkbxCell(cells.get(), 4, i)));

            struct AmountColumn {
                int col;
                const char* notNumber;
                const char* negative;
                void (IQWT_YKYJ_SYJKBXItem::*set)(Currency);
            };
            const AmountColumn amounts[] = {
                {7, "本期扣除金额必须是数字。", "本期扣除金额不能小于零。", &IQWT_YKYJ_SYJKBXItem::SetBQKCJE},
                {5, "年度保费必须是数字。", "年度保费不能小于零。", &IQWT_YKYJ_SYJKBXItem::SetNDBF},
                {6, "月度保费必须是数字。", "月度保费不能小于零。", &IQWT_YKYJ_SYJKBXItem::SetYDBF},
            };
            bool amountRefused = false;
            for (const AmountColumn& a : amounts) {
                Currency value;
                const SyjkbxAmount read = syjkbxReadAmount(syjkbxCell(cells.get(), a.col, i), value);
                if (read != SyjkbxAmount::Ok) {
                    rowMessage(read == SyjkbxAmount::NotNumber ? a.notNumber : a.negative);
                    refused.insert(nsrid);
                    amountRefused = true;
                    break;
                }
                (line.get()->*a.set)(value);
            }
            if (amountRefused) continue;

            std::string message, field;
            const std::int32_t verdict = VerifyObject(line.get(), message, true, field);
            if (verdict == -1) {
                rowMessage(message);
                refused.insert(nsrid);
                continue;
            }
            if (verdict == 1) rowMessage(message);

            const auto owner = codeOwner.find(code);
            if (owner == codeOwner.end()) {
                ComPtr<IQWT_YKYJ_SYJKBXSummaryItem> summary;
                items->FindByNSRID(nsrid, summary);
                if (!summary) {
                    ComPtr<IQWT_YKYJ_SYJKBXSummaryItem> premium;
                    premium_->FindByNSRID(nsrid, premium);
                    if (!premium) {
                        log += "\r\n" + syjkbxWho("", SyjkbxDescribe(payee.get())) +
                               "对应的纳税人未填写商业健康保险费，无需填写商业健康保险附表，请检查。";
                        refused.insert(nsrid);
                        continue;
                    }
                    NewSummaryItem(summary);
                    summary->Assign(premium.get());
                    ComPtr<IQWT_YKYJ_SYJKBXItems> cleared;
                    summary->GetItems(cleared);
                    cleared->Clear();
                    items->Add(summary.get());
                }
                ComPtr<IQWT_YKYJ_SYJKBXItems> lines;
                summary->GetItems(lines);
                if (lines->GetCount() >= kSyjkbxMaxLinesPerPayee) {
                    log += "\r\n" + syjkbxWho(" ", SyjkbxDescribe(payee.get())) +
                           "对应的纳税人商业健康保险附表最多允许添加5条保单明细，请检查。";
                    refused.insert(nsrid);
                    continue;
                }
                syjkbxMergeLine(lines.get(), line.get());
                ++correct;
                ++acceptedOf[nsrid];
                codeOwner.emplace(code, nsrid);
            } else if (owner->second != nsrid) {
                const int otherAt = payees->IndexOfNSRID(owner->second);
                if (otherAt < 0) continue;
                ComPtr<INsrItem> other;
                payees->GetItem(otherAt, other);
                const SyjkbxPayeeText who = SyjkbxDescribe(other.get());
                log += "\r\n" +
                       Format(" 税优识别码【%s】已被姓名【%s】证件类型【%s】证件号码【%s】使用，请勿重复录入", code,
                              who.xm, who.zzlxmc, who.zzhm) +
                       "\r\n";
                refused.insert(nsrid);
            }
        }

        for (int s = items->GetCount() - 1; s >= 0; --s) {
            ComPtr<IQWT_YKYJ_SYJKBXSummaryItem> summary;
            items->GetItem(s, summary);
            std::string field;
            if (VerifyObject(summary.get(), field, true) != -1) continue;
            ComPtr<INsrItem> payee;
            summary->GetNsrItem(payee);
            std::string message;
            error_->GetErrorMsg(message);
            log += "\r\n" + syjkbxWho("", SyjkbxDescribe(payee.get())) + message;
            // Every row of the payee that was counted as importable leaves with the summary.
            std::string nsrid;
            if (payee) payee->GetNSRID(nsrid);
            correct -= acceptedOf[nsrid];
            items->Delete(s);
        }

        const std::string text = rule + "\r\n" +
                                 Format("共读取[%d]条信息，其中[%d]条信息正确，可以导入。", n - 1, correct) +
                                 "\r\n" + rule + "\r\n" + log + "\r\n";
        error_->Reset();
        error_->SetError(2, WriteTempReport(text, ReportEncoding::Gbk));
        return 0;
    } catch (const std::exception& e) {
        LogError(ioTag("ImportObjectsFromFile") + e.what());
        error_->SetError(1000001, e.what());
        return -1;
    }
}

// ---- export ------------------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_SYJKBXManager::ExportObjects(IExportInfo* info, IQWT_YKYJ_SYJKBXItems* items,
                                                    IProgressView* progress) {
    TraceScope trace(std::string(kSyjkbxIoTag) + "ExportObjects");
    try {
        error_->Reset();
        std::string fileName;
        if (info) info->GetFileName(fileName);
        if (fileName.empty()) {
            error_->SetError(1, "导出信息没设置。");
            return -1;
        }
        ComPtr<IProgressView> view = ViewOr(progress);
        if (info->GetExportMode() == 1) return ExportObjectsToFile(fileName, items, view.get());
        return ExportObjectsWithList(info, view.get());
    } catch (const std::exception& e) {
        LogError(ioTag("ExportObjects") + e.what());
        return -1;
    }
}

std::int32_t TQWT_YKYJ_SYJKBXManager::ExportObjectsToFile(const std::string& fileName, IQWT_YKYJ_SYJKBXItems* items,
                                                          IProgressView* progress) {
    TraceScope trace(std::string(kSyjkbxIoTag) + "ExportObjectsToFile");
    ComPtr<IProgressView> view = ViewOr(progress);
    ProgressRun run(view.get());
    try {
        error_->Reset();
        const int count = items ? items->GetCount() : 0;
        if (count == 0) {
            error_->SetError(1, "没有可导出信息。");
            return -1;
        }
        const std::string templateFile = syjkbxTemplatesFolder() + kSyjkbxFormTemplateName;
        if (!syjkbxFileExists(templateFile)) {
            error_->SetError(1, Format("出错：在[%s]路径下未找到导出模板。", templateFile));
            return -1;
        }
        ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
        if (funcs && funcs->IsFileInUse(templateFile)) {
            error_->SetError(1, Format("模板文件[%s]正在被使用，请先关闭该模板文件，再进行本操作。", templateFile));
            return -1;
        }
        const std::string target = SavedWorkbookName(fileName);
        if (syjkbxFileExists(target)) {
            if (funcs && funcs->IsFileInUse(target)) {
                error_->SetError(1, Format("文件[%s]正在被使用，请先关闭该文件，再进行本操作。",
                                           fs::u8path(target).filename().string()));
                return -1;
            }
            std::error_code ec;
            fs::remove(fs::u8path(target), ec);
        }
        ComPtr<IExcelService> excel = syjkbxExcel();
        excel->Close();
        if (!excel->Open(templateFile)) {
            error_->SetError(1, Format("读取模板文件[%s]出错！", templateFile));
            return -1;
        }
        ComPtr<IExcelSheet> sheet;
        ComPtr<IExcelCells> cells = syjkbxFirstSheetCells(excel.get(), sheet);
        if (count > kSyjkbxFormTemplateRows && !sheet->InsertRows(kSyjkbxFormFirstRow + 1, count - kSyjkbxFormTemplateRows)) {
            error_->SetError(1000001, "插入列失败！");
            return -1;
        }
        run.start("正在导出到Excel文件，请稍等", count, "进度");

        ComPtr<IQWT_YKYJ_SYJKBXItem> firstLine;
        items->GetItem(0, firstLine);
        const std::string period = syjkbxDateText(firstLine->GetQSRQ()) + "至" + syjkbxDateText(firstLine->GetZZRQ());
        cells->SetText(0, 1, replaceAll(syjkbxCell(cells.get(), 0, 1), kSyjkbxPeriodPlaceholder, period));
        if (ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo()) {
            std::string name, number;
            agent->GetKJYWRMC(name);
            agent->GetSWDJZH(number);
            cells->SetText(2, 3, name);
            cells->SetText(6, 3, number);
        }

        const TDateTime smallest(-657434.0);  // the first day of year 100: no date
        for (int k = 0; k < count; ++k) {
            view->SetPosition(k + 1);
            view->ProcessMessages();
            ComPtr<IQWT_YKYJ_SYJKBXItem> line;
            items->GetItem(k, line);
            const int row = kSyjkbxFormFirstRow + k;
            ComPtr<INsrItem> payee;
            line->GetNsrItem(payee);
            const SyjkbxPayeeText who = SyjkbxDescribe(payee.get());
            std::string code;
            line->GetSYSBM(code);
            cells->SetInteger(0, row, k + 1);
            cells->SetText(1, row, who.xm);
            cells->SetText(2, row, who.zzlxmc);
            cells->SetText(3, row, who.zzhm);
            cells->SetText(4, row, code);
            const TDateTime effective = line->GetBDSXRQ();
            cells->SetText(5, row, effective.value == 0 || effective == smallest ? std::string() : dateToStr(effective));
            cells->SetNumber(6, row, line->GetNDBF().toDouble());
            cells->SetNumber(7, row, line->GetYDBF().toDouble());
            cells->SetNumber(8, row, line->GetBQKCJE().toDouble());
        }
        if (excel->SaveAs(target)) {
            error_->SetError(1, "导出成功！");
            return 0;
        }
        error_->SetError(1, Format("写文件失败，失败原因：%s", syjkbxExcelError(excel.get())));
        return -1;
    } catch (const std::exception& e) {
        LogError(ioTag("ExportObjectsToFile") + e.what());
        error_->SetError(1000001, e.what());
        return -1;
    }
}

std::int32_t TQWT_YKYJ_SYJKBXManager::ExportObjectsWithList(IExportInfo* info, IProgressView*) {
    TraceScope trace(std::string(kSyjkbxIoTag) + "ExportObjectsWithList");
    try {
        if (premium_->GetCount() == 0) {
            error_->SetError(1, "没有可供导出的记录。");
            return -1;
        }
        if (!syjkbxFileExists(templatePath_)) {
            error_->SetError(1, "导出模板文件不存在");
            return -1;
        }
        ComPtr<IExcelService> excel = syjkbxExcel();
        excel->Close();
        // Writing over a template that did not open would save an empty or foreign workbook.
        if (!excel->Open(templatePath_)) {
            error_->SetError(1, Format("读取模板文件[%s]出错！", templatePath_));
            return -1;
        }
        ComPtr<IExcelSheet> sheet;
        ComPtr<IExcelCells> cells = syjkbxFirstSheetCells(excel.get(), sheet);
        int row = 1;
        for (int s = 0; s < premium_->GetCount(); ++s) {
            ComPtr<IQWT_YKYJ_SYJKBXSummaryItem> summary;
            premium_->GetItem(s, summary);
            ComPtr<INsrItem> payee;
            summary->GetNsrItem(payee);
            const SyjkbxPayeeText who = SyjkbxDescribe(payee.get());
            ComPtr<IQWT_YKYJ_SYJKBXItems> lines;
            summary->GetItems(lines);
            const int n = lines ? lines->GetCount() : 0;
            for (int k = 0; k < (n == 0 ? 1 : n); ++k, ++row) {
                cells->SetText(0, row, who.xm);
                cells->SetText(1, row, who.zzlxmc);
                cells->SetText(2, row, who.zzhm);
                if (n == 0) continue;
                ComPtr<IQWT_YKYJ_SYJKBXItem> line;
                lines->GetItem(k, line);
                std::string code;
                line->GetSYSBM(code);
                cells->SetText(3, row, code);
                cells->SetText(4, row, dateToStr(line->GetBDSXRQ()));
                cells->SetText(5, row, line->GetNDBF().toString(2));
                cells->SetText(6, row, line->GetYDBF().toString(2));
                cells->SetText(7, row, line->GetBQKCJE().toString(2));
            }
        }
        std::string fileName;
        info->GetFileName(fileName);
        if (!excel->SaveAs(SavedWorkbookName(fileName))) {
            error_->SetError(1, Format("写文件失败，失败原因：%s", syjkbxExcelError(excel.get())));
            return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        // Nothing is saved after a failure part-way: a half-filled list would pass for the whole one.
        LogError(ioTag("ExportObjectsWithList") + e.what());
        return -1;
    }
}

}  // namespace qwt::wagetax

// The pension schedule's spreadsheet work: the import from a workbook made from the import
// template, the declaration form and the list in the import layout.
#include <exception>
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
#include "kernel/info/excelsession.h"
#include "kernel/rules/hostfuncs.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"
#include "wagetax/core/schedules/sched_io.h"
#include "wagetax/core/schedules/syylbx_manager.h"
#include "wagetax/core/schedules/syylbx_records.h"
#include "wagetax/core/schedules/syylbx_support.h"

namespace qwt::wagetax {

namespace {

// Set with an exception's text when the list export is cut short; it has the same value as
// kSyylbxCaught in the manager, so callers see one code for either.
constexpr std::int32_t kSyylbxIoCaught = 1000001;
// Applied per payee when imported rows are merged. The refusal text in ImportObjectsFromFile
// spells out the 5, so both have to change together.
constexpr int kSyylbxMaxPolicies = 5;
// The declaration form's prepared detail rows (7 to 25); more are inserted below the first.
constexpr int kFormFirstRow = 7;
constexpr int kFormPreparedRows = 19;

// The order is a contract: the index of a title is the index of its value in the import's cell
// vector, and exportWithList writes its cells in the same order.
const char* const kSyylbxImportHeader[] = {"*姓名",         "*证件类型", "*证件号码", "*税延养老账号编号", "*申报扣除月份",
                                           "*报税校验码", "*年度保费", "*月度保费", "*本期扣除金额"};
constexpr int kSyylbxImportColumns = 9;

std::string syylbxIoTag(const char* operation) { return std::string("[TQWT_YKYJ_SYYLBXManager.") + operation + "]"; }

ComPtr<IBaseCodeDict> syylbxDocumentTypes() {
    auto dict = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
    return ComPtr<IBaseCodeDict>(dict.get());
}

std::string syylbxDocumentTypeName(IBaseCodeDict* dict, const std::string& code) {
    std::string name;
    if (dict) dict->GetNameByCode(code, name);
    return name;
}

// Turns the getters that fill an out parameter into a returned string for use inside expressions.
// The row is dereferenced untested, so it must not be null.
std::string syylbxRowText(IQWT_YKYJ_SYYLBXItem* row, void (IQWT_YKYJ_SYYLBXItem::*getter)(std::string&)) {
    std::string out;
    (row->*getter)(out);
    return out;
}

// "YYYY年MM月DD日至YYYY年MM月DD日" over the whole income month ("yyyyMM").
std::string syylbxPeriodText(const std::string& sdyf) {
    long long value = 0;
    // For "202402" the value splits into 2024 and 2, daysInMonth gives 29 and the text runs from
    // 2024年02月01日 to 2024年02月29日. Any other length, or a month such as 13, gives an empty text.
    if (sdyf.size() != 6 || !tryParseInt(sdyf, value)) return {};
    const int year = static_cast<int>(value / 100), month = static_cast<int>(value % 100);
    if (month < 1 || month > 12) return {};
    const std::string y = sdyf.substr(0, 4), m = sdyf.substr(4, 2);
    return y + "年" + m + "月01日至" + y + "年" + m + "月" + Format("%d", daysInMonth(year, month)) + "日";
}

// The import row's payee, found by document type and number among the agent's payees; null with
// the reason in `refusal` when the row names none that may be imported.
ComPtr<INsrItem> syylbxImportPayee(IBaseCodeDict* types, INsrItems* payees, std::int32_t agent, bool checkPayeeState,
                                   const std::string& typeName, const std::string& number, const std::string& key,
                                   std::string& refusal) {
    // The number is tested first because the key in the later messages is built from it; this
    // message therefore goes without the key.
    if (number.empty()) {
        refusal = "【证件号码】为空，无法导入。";
        return {};
    }
    if (typeName.empty()) {
        refusal = key + "【证件类型】为空，无法导入。";
        return {};
    }
    if (types->IndexOfName(typeName) == -1) {
        refusal = key + "证件类型不符合校验规则，请检查。";
        return {};
    }
    std::string typeCode;
    types->GetCodeByName(typeName, typeCode);
    ComPtr<INsrItem> payee;
    const int at = payees->IndexOfZZLXZZHM(typeCode, number);
    if (at >= 0) payees->GetItem(at, payee);
    // A payee of another agent is refused with the same words as one that is not there at all.
    if (!payee || payee->GetKJYWRID() != agent) {
        refusal = key + "在系统中不存在，无法导入";
        return {};
    }
    // State 0 is the one accepted here; the test is left out when the caller switches it off for
    // the month.
    if (checkPayeeState && payee->GetNSRZT() != 0) {
        refusal = key + "为【非正常】状态，无法导入";
        return {};
    }
    return payee;
}

// The policy's account, month and check code from the row's cells 3 to 5 into the detail; the
// reason the row is refused, empty when they are sound.
std::string syylbxFillPolicy(IQWT_YKYJ_SYYLBXItem* detail, const std::vector<std::string>& cell,
                             const std::string& key) {
    // The first fault ends the check, so a refused detail may be half filled and the caller has to
    // drop it.
    if (cell[3].empty()) return key + "【税延养老账号编号】为空，无法导入。";
    detail->SetSYYLZHBH(cell[3]);
    if (cell[4].empty()) return key + "【申报扣除月份】为空，无法导入。";
    // The layout has one month column, so the deduction range starts and ends in the same month.
    detail->SetSBKCYF_Q(cell[4]);
    detail->SetSBKCYF_Z(cell[4]);
    long long code = 0;
    if (cell[5].empty()) return key + "【报税校验码】为空，无法导入。";
    // The number is parsed just to prove the cell numeric. The text itself is stored, so a code
    // such as 00123 keeps its zeros.
    if (!tryParseInt(cell[5], code)) return key + "【报税校验码】必须都为数字，无法导入。";
    detail->SetBSJYM(cell[5]);
    return {};
}

// Rows of the same account and check code are one policy: the later row wins. Rows without a key
// are dropped; a new policy is added while the payee has fewer than the most allowed. False when
// the detail found no place.
bool syylbxMergePolicy(IQWT_YKYJ_SYYLBXItems* rows, IQWT_YKYJ_SYYLBXItem* detail) {
    const std::string detailKey = syylbxRowText(detail, &IQWT_YKYJ_SYYLBXItem::GetSYYLZHBH) +
                                  syylbxRowText(detail, &IQWT_YKYJ_SYYLBXItem::GetBSJYM);
    // The index moves on only past a kept row: after Delete(i) the next row has slid into place i
    // and must be looked at there.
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
            // Overwrites the present policy in place, so a repeat does not count towards the
            // limit: with five policies, a sixth row that repeats one still succeeds, while a
            // sixth new one returns false.
            present->Assign(detail);
            return true;
        }
        ++i;
    }
    if (rows->GetCount() < kSyylbxMaxPolicies) {
        rows->Add(detail);
        return true;
    }
    return false;
}

}  // namespace

std::string TQWT_YKYJ_SYYLBXManager::DeclarationFormTemplatePath() {
    return SchedTemplatesFolder() + "税延养老保险扣除情况明细表_导出模板.xlsx";
}

// ---- import -----------------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_SYYLBXManager::ImportObjectsFromFile(const std::string& fileName,
                                                            ComPtr<IQWT_YKYJ_SYYLBXSummaryItems>& list,
                                                            IProgressView* progress) {
    // Fills the list for the caller to save; nothing is written to the database here. Refused rows
    // do not fail the call: it returns 0 with the report in the error object, and -1 when the
    // workbook cannot be opened as an import or an exception is caught. A list passed in is
    // emptied first.
    TraceScope trace("TQWT_YKYJ_SYYLBXManager.ImportObjectsFromFile");
    try {
        error_->Reset();
        if (!list) list = makeCom<TQWT_YKYJ_SYYLBXSummaryItems>();
        list->Clear();
        ComPtr<IProgressView> fallback;
        if (!progress) progress = (fallback = DefaultProgressView()).get();
        ComPtr<IExcelService> excel = SchedExcel();
        OpenWorkbook workbook(excel.get());
        ComPtr<IExcelCells> cells = SchedOpenImport(excel.get(), fileName, kSyylbxImportHeader, kSyylbxImportColumns,
                                                    "读取导入文件出错。", error_.get());
        if (!cells) return -1;
        const int rowCount = cells->RowCount();

        std::string log = SchedImportLogHead();
        const std::string sdyf = DeclarationMonth();
        // Reloads the month so that rows can be matched against the payees who have a pension
        // amount in it. Carry-forward is off, because it would save policies of an earlier month
        // while new ones are being imported.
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
        // Payees that are not in normal state are refused when the system's SDYF has reached its
        // KJYF. The months are compared as text and an equal pair turns the check on.
        const bool checkPayeeState = systemSdyf >= systemKjyf;

        // Row 0 holds the titles. Labels use r + 1 to match the spreadsheet's own numbering, so
        // the first data row is reported as 行:2.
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
                cell[col] = trim(SchedCellText(cells.get(), col, r));
                tooLong = tooLong || u8Length(cell[col]) > kImportMaxCellChars;
            }
            if (tooLong) {
                rowMessage(ImportCellTooLongText());
                continue;
            }
            std::string cellRefusal;
            for (int col = 0; col < kSyylbxImportColumns && cellRefusal.empty(); ++col)
                cellRefusal = ImportCellRefusal(cells.get(), col, r, cell[col], kSyylbxImportHeader[col]);
            if (!cellRefusal.empty()) {
                rowMessage(cellRefusal);
                continue;
            }
            const std::string& name = cell[0];
            const std::string& typeName = cell[1];
            const std::string& number = cell[2];
            const std::string key = "【" + name + ":" + number + "】";
            std::string refusal;
            ComPtr<INsrItem> payee = syylbxImportPayee(types.get(), payees.get(), agent, checkPayeeState, typeName,
                                                       number, key, refusal);
            if (!payee) {
                rowMessage(refusal);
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
            // The reason was logged when the payee was refused, so the remaining rows are passed
            // over without a message. Policies merged before a refusal for the limit stay in the
            // list.
            if (refused.count(nsrid)) continue;

            if (const std::string notPolicy = syylbxFillPolicy(detail.get(), cell, key); !notPolicy.empty()) {
                rowMessage(notPolicy);
                continue;
            }
            SchedPremiums amounts;
            const std::string notAmount = SchedReadPremiums(cells.get(), r, 6, amounts);
            if (!notAmount.empty()) {
                rowMessage(key + notAmount);
                continue;
            }
            detail->SetBQKCJE(amounts.bqkcje);
            detail->SetNDBF(amounts.ndbf);
            detail->SetYDBF(amounts.ydbf);
            std::string field, message;
            // The row is verified before it is merged, so a bad repeat cannot overwrite a good
            // policy already taken from an earlier row.
            if (detail->Verify(field, message) == -1) {
                rowMessage(key + message);
                continue;
            }

            ComPtr<IQWT_YKYJ_SYYLBXSummaryItem> summary;
            // A payee enters the import list with the first sound row and must already be in
            // summaries_, which holds those with a pension amount this month. A payee known just
            // from stored policies is in others_ and is refused here.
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
                // Assign brings over the payee, month and totals that VerifyObject compares later.
                // The rows are then emptied, so the imported policies stand in place of the stored
                // ones instead of joining them.
                fresh->Assign(needed.get());
                ComPtr<IQWT_YKYJ_SYYLBXItems> freshRows;
                fresh->GetItems(freshRows);
                freshRows->Clear();
                summary = fresh;
                list->Add(static_cast<IQWT_YKYJ_SYYLBXSummaryItem*>(fresh.get()));
            }
            ComPtr<IQWT_YKYJ_SYYLBXItems> rows;
            summary->GetItems(rows);
            const bool merged = syylbxMergePolicy(rows.get(), detail.get());
            if (merged) {
                // A row that overwrote an earlier one counts too: two rows of one policy give 2
                // here and a single line in the list.
                ++validRows;
                ++mergedRows[nsrid];
            } else {
                log += "\r\n" + rowLabel + Format(" 【%s:%s】", payeeName, payeeNumber) +
                       "对应的纳税人税延养老保险附表最多允许添加5条保单明细，请检查。\r\n";
                refused.insert(nsrid);
            }
        }

        progress->SetText("正在校验数据，请稍候...");
        // The deduction total can be compared with the payee's pension amount only now, when all
        // of the rows are in.
        dropRefusedImportSummaries(list.get(), mergedRows, validRows, log);

        SchedSetImportReport(error_.get(), SchedImportReport(rowCount - 1, validRows, log));
        return 0;
    } catch (const std::exception& e) {
        return caught("ImportObjectsFromFile", e.what());
    }
}

void TQWT_YKYJ_SYYLBXManager::dropRefusedImportSummaries(IQWT_YKYJ_SYYLBXSummaryItems* list,
                                                         std::map<std::string, int>& mergedRows, int& validRows,
                                                         std::string& log) {
    // Runs from the end because Delete(i) would shift the entries still to be visited. A result of
    // -1 takes the payee out of the list; 1, the cap warning, is logged and the payee stays.
    for (int i = list->GetCount() - 1; i >= 0; --i) {
        ComPtr<IQWT_YKYJ_SYYLBXSummaryItem> summary;
        list->GetItem(i, summary);
        if (!summary) continue;
        std::string field;
        // The mode "False" asks for messages without 【行n】, which would count the summary's lines
        // and not the workbook's.
        const std::int32_t result = VerifyObject(summary.get(), field, "False");
        if (result == 0) continue;
        ComPtr<INsrItem> payee;
        summary->GetNsrItem(payee);
        const std::string payeeNumber = PayeeText(payee.get(), &INsrItem::GetZZHM);
        std::string message;
        // Read at once, since the next VerifyObject resets the shared error object.
        error_->GetErrorMsg(message);
        log += "\r\n";
        // The cap message already names the payee; the prefix goes to messages that lack the
        // document number.
        if (message.find(payeeNumber) == std::string::npos)
            log += Format("【%s:%s】", PayeeText(payee.get(), &INsrItem::GetXM), payeeNumber);
        log += message + "\r\n";
        if (result == -1) {
            // Takes back all the rows merged for this payee: 10 valid rows with 3 of them here
            // leave 7.
            validRows -= mergedRows[PayeeText(payee.get(), &INsrItem::GetNSRID)];
            list->Delete(i);
        }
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
        SchedWorkbookExport book(error_.get());
        // The steps run in this order and the first failure ends the export. With 25 rows,
        // makeRoom has to find place for 25 - 19 = 6 more lines than the form has prepared.
        if (!book.prepareForm(templatePath, fileName) || !book.open(templatePath) ||
            !book.makeRoom(n, kFormFirstRow, kFormPreparedRows))
            return -1;
        IExcelCells* cells = book.cells();
        ProgressRun run(progress);
        run.start("正在导出到Excel文件，请稍等", n, "进度");

        ComPtr<IQWT_YKYJ_SYYLBXItem> first;
        items->GetItem(0, first);
        // The form has one period, taken from the first row, so the rows passed should belong to
        // one month.
        book.fillPeriod(syylbxPeriodText(first ? syylbxRowText(first.get(), &IQWT_YKYJ_SYYLBXItem::GetSDYF) : ""));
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
            // A null row leaves its line blank and its number unused, because the line and the
            // number both come from i.
            if (!row) continue;
            const int r = kFormFirstRow + i;
            const std::string month = syylbxRowText(row.get(), &IQWT_YKYJ_SYYLBXItem::GetSBKCYF_Q);
            cells->SetInteger(0, r, i + 1);
            cells->SetText(1, r, syylbxRowText(row.get(), &IQWT_YKYJ_SYYLBXItem::GetXM));
            cells->SetText(2, r, syylbxDocumentTypeName(types.get(), syylbxRowText(row.get(), &IQWT_YKYJ_SYYLBXItem::GetZZLX)));
            // Written as text, since a spreadsheet number keeps 15 digits and an 18-digit document
            // number would lose its end.
            cells->SetText(3, r, syylbxRowText(row.get(), &IQWT_YKYJ_SYYLBXItem::GetZZHM));
            cells->SetText(4, r, syylbxRowText(row.get(), &IQWT_YKYJ_SYYLBXItem::GetSYYLZHBH));
            // Expects the dashed form: "2024-03" gives characters 0 to 3 and 5 to 6, hence
            // 2024年03月.
            cells->SetText(5, r, u8Substr(month, 0, 4) + "年" + u8Substr(month, 5, 2) + "月");
            cells->SetText(6, r, syylbxRowText(row.get(), &IQWT_YKYJ_SYYLBXItem::GetBSJYM));
            cells->SetNumber(7, r, row->GetNDBF().toDouble());
            cells->SetNumber(8, r, row->GetYDBF().toDouble());
            cells->SetNumber(9, r, row->GetBQKCJE().toDouble());
            progress->SetPosition(i + 1);
            progress->ProcessMessages();
        }
        // A form that could not be written is no success.
        if (!book.save(fileName)) return -1;
        // Success leaves code 1 and a message in the error object as well, so the return value is
        // what tells success from failure.
        error_->SetError(1, "导出成功！");
        return 0;
    } catch (const std::exception& e) {
        return caught("ExportObjects", e.what());
    }
}

std::int32_t TQWT_YKYJ_SYYLBXManager::ExportObjects(IExportInfo* info, IQWT_YKYJ_SYYLBXItems* items,
                                                    IProgressView* progress) {
    TraceScope trace("TQWT_YKYJ_SYYLBXManager.ExportObjects");
    try {
        // The form route writes the rows in items; the list route ignores them and writes
        // summaries_ instead.
        return SchedDispatchExport(
            info, error_.get(), [&](const std::string& fileName) { return ExportObjects(fileName, items, progress); },
            [&] { return exportWithList(info, progress); });
    } catch (const std::exception& e) {
        LogError(syylbxIoTag("ExportObjects") + e.what());
        return -1;
    }
}

std::int32_t TQWT_YKYJ_SYYLBXManager::exportWithList(IExportInfo* info, IProgressView*) {
    TraceScope trace("TQWT_YKYJ_SYYLBXManager.ExportObjectsWithList");
    try {
        SchedWorkbookExport book(error_.get());
        // The import template is used as the base, so the exported list has the layout that
        // ImportObjectsFromFile reads.
        if (!book.openList(summaries_->GetCount(), importTemplate_)) return -1;
        IExcelCells* cells = book.cells();
        auto types = syylbxDocumentTypes();
        SchedWriteImportList<IQWT_YKYJ_SYYLBXSummaryItem, IQWT_YKYJ_SYYLBXItems, IQWT_YKYJ_SYYLBXItem>(
            cells, summaries_.get(),
            [cells, &types](INsrItem* payee, int row) {
                cells->SetText(0, row, PayeeText(payee, &INsrItem::GetXM));
                cells->SetText(1, row, syylbxDocumentTypeName(types.get(), PayeeText(payee, &INsrItem::GetZZLX)));
                cells->SetText(2, row, PayeeText(payee, &INsrItem::GetZZHM));
            },
            [cells](IQWT_YKYJ_SYYLBXItem* line, int row) {
                cells->SetText(3, row, syylbxRowText(line, &IQWT_YKYJ_SYYLBXItem::GetSYYLZHBH));
                cells->SetText(4, row, syylbxRowText(line, &IQWT_YKYJ_SYYLBXItem::GetSBKCYF_Q));
                cells->SetText(5, row, syylbxRowText(line, &IQWT_YKYJ_SYYLBXItem::GetBSJYM));
                // The policy cells end at column 5; the amounts of the import layout start at 6.
                return 6;
            });
        std::string fileName;
        info->GetFileName(fileName);
        // A list that could not be written is no success.
        return book.save(fileName) ? 0 : -1;
    } catch (const std::exception& e) {
        LogError(syylbxIoTag("ExportObjectsWithList") + e.what());
        error_->SetError(kSyylbxIoCaught, syylbxIoTag("ExportObjectsWithList") + e.what());
        return -1;
    }
}

}  // namespace qwt::wagetax

// The commercial health insurance schedule's import and export workbooks.
#include <exception>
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
#include "kernel/info/excelsession.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"
#include "wagetax/core/schedules/sched_io.h"
#include "wagetax/core/schedules/syjkbx_manager.h"

namespace qwt::wagetax {

namespace {

// The trailing dot lets an operation name follow directly, both in trace scopes and in the tags
// that ioTag builds.
constexpr const char* kSyjkbxIoTag = "TQWT_YKYJ_SYJKBXManager.";
// The header of the import template, columns 0 to 7.
constexpr const char* kSyjkbxImportHeader[] = {"*姓名",         "*证件类型", "*证件号码", "*税优识别码",
                                               "*保单生效日期", "*年度保费", "*月度保费", "*本期扣除金额"};
// Data rows the form template holds from row 6; more lines insert rows below the first.
constexpr int kSyjkbxFormFirstRow = 6;
// Nineteen rows from row 6 reach row 24, so the twentieth line is the first that needs an inserted
// row. Changing the template's layout means changing this count and the first row together.
constexpr int kSyjkbxFormTemplateRows = 19;
// The refusal text in ImportObjectsFromFile spells out the number 5 itself, so a new limit has to
// be changed there as well.
constexpr int kSyjkbxMaxLinesPerPayee = 5;

// Brackets the class and operation for the error log: "ExportObjects" becomes
// "[TQWT_YKYJ_SYJKBXManager.ExportObjects]".
std::string ioTag(const char* operation) { return std::string("[") + kSyjkbxIoTag + operation + "]"; }

// Replaces the summary's line of the same code, or appends the line; lines without a code go.
void syjkbxMergeLine(IQWT_YKYJ_SYJKBXItems* lines, IQWT_YKYJ_SYJKBXItem* line) {
    std::string code;
    line->GetSYSBM(code);
    if (code.empty()) return;
    // Walks from the end because Delete(i) moves the later entries down; going backwards, those
    // have already been looked at and no entry is skipped.
    for (int i = lines->GetCount() - 1; i >= 0; --i) {
        ComPtr<IQWT_YKYJ_SYJKBXItem> existing;
        lines->GetItem(i, existing);
        std::string other;
        existing->GetSYSBM(other);
        if (other.empty()) {
            lines->Delete(i);
        } else if (other == code) {
            // Copies into the object already in the list, so the line keeps its position and
            // holders of that object see the new values. The walk ends here, leaving lower indexes
            // unvisited.
            existing->Assign(line);
            return;
        }
    }
    // Reached only when no entry carries the code, so a merge adds at most one line.
    lines->Add(line);
}

// The lead becomes part of the format string, so a percent sign in it would be read as a
// placeholder; the callers pass an empty string or a single space.
std::string syjkbxWho(const char* lead, const SyjkbxPayeeText& who) {
    return Format(std::string(lead) + "姓名【%s】证件类型【%s】证件号码【%s】", who.xm, who.zzlxmc, who.zzhm);
}

// A date cell's text as a date; 0 (no date) when it is empty or no date.
TDateTime syjkbxCellDate(const std::string& cellText) {
    const std::string text = trim(cellText);
    if (text.empty()) return TDateTime();
    try {
        // Text that cannot be parsed raises an exception, which is turned into the zero date
        // below. The row is therefore not aborted here; the policy line's own Verify treats a zero
        // date as missing.
        return StrToDateTimeEx(text);
    } catch (const std::exception&) {
        return TDateTime();
    }
}

std::string syjkbxDateText(TDateTime dt) { return formatDateTime("yyyy年mm月dd日", dt); }

// The import row's payee, found by document type and number; null with the reason in `refusal`
// when the row names none.
ComPtr<INsrItem> syjkbxImportPayee(IZZLXCodeDict* types, INsrItems* payees, const std::string& typeName,
                                   const std::string& number, std::string& refusal) {
    // The three tests go from cheap to specific, and each sets its own refusal text, so the caller
    // can log the reason without knowing which one failed.
    if (typeName.empty() || number.empty()) {
        refusal = "证件类型[或证件号码]为空，请检查。";
        return {};
    }
    // The name must be known before GetCodeByName is asked for its code, because the payee lookup
    // below works with the code and not with the name typed in the sheet.
    if (types->IndexOfName(typeName) < 0) {
        refusal = "证件类型不符合校验规则，请检查。";
        return {};
    }
    std::string typeCode;
    types->GetCodeByName(typeName, typeCode);
    const int at = payees->IndexOfDocument(typeCode, number);
    if (at < 0) {
        refusal = Format("不存在当前纳税人[%s]，请检查。", number);
        return {};
    }
    ComPtr<INsrItem> payee;
    payees->GetItem(at, payee);
    return payee;
}

}  // namespace

// ---- import ------------------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_SYJKBXManager::ImportObjectsFromFile(const std::string& fileName,
                                                            ComPtr<IQWT_YKYJ_SYJKBXSummaryItems>& items,
                                                            IProgressView* progress) {
    // Reads the sheet row by row, merges accepted lines into payee summaries and finally drops
    // summaries that fail their own check. A refused row does not fail the import: 0 means the
    // sheet was processed, with the details in the report, while -1 means it could not be
    // processed.
    TraceScope trace(std::string(kSyjkbxIoTag) + "ImportObjectsFromFile");
    ComPtr<IProgressView> view = ViewOr(progress);
    ProgressRun run(view.get());
    try {
        // Clears what an earlier operation left, since the same object later carries this import's
        // report.
        error_->Reset();
        // A list handed in by the caller is extended in place; only a null one is replaced by a
        // new list.
        if (!items) NewSummaryItems(items);
        ComPtr<IExcelService> excel = SchedExcel();
        OpenWorkbook workbook(excel.get());
        // The 8 is the number of entries in kSyjkbxImportHeader; the column loops below depend on
        // the same count.
        ComPtr<IExcelCells> cells =
            SchedOpenImport(excel.get(), fileName, kSyjkbxImportHeader, 8, "读取文件出错。", error_.get());
        if (!cells) return -1;
        // The count includes the header in row 0, so data rows run from 1 to n - 1 and a sheet
        // with only a header skips the loop.
        const int n = cells->RowCount();

        std::string log = SchedImportLogHead();
        auto rowMessage = [&log](const std::string& message) { log += "\r\n\r\n" + message + "\r\n\r\n"; };
        view->SetMax(n);
        view->SetPosition(0);
        run.start("正在导入数据，请稍候...", 100, "进度");

        const std::string current = DeclarationMonth();
        // The rows are checked against the month's premiums: without them nothing can be checked.
        if (Init(current, false) != 0) return -1;
        TDateTime first, last;
        // The month's bounds are worked out once and stamped on each line, so that imported lines
        // share the same period.
        SyjkbxMonthBounds(current, first, last);
        ComPtr<IZZLXCodeDict> types = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
        ComPtr<INsrItems> payees = gzxj::RegisterPayees();
        ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();

        // These three collections live for one import only. A payee enters the first when a row
        // fails on its amounts, verification, summary, line limit or code ownership; failures
        // found before that point concern the single row.
        std::unordered_set<std::string> refused;                // payees with a refused row
        std::unordered_map<std::string, std::string> codeOwner;  // accepted code -> payee
        std::map<std::string, int> acceptedOf;                   // accepted rows per payee
        int correct = 0;

        for (int i = 1; i < n; ++i) {
            view->SetPosition(i);
            view->ProcessMessages();
            bool tooLong = false;
            for (int c = 1; c < 8; ++c) tooLong = tooLong || u8Length(SchedCellText(cells.get(), c, i)) > kImportMaxCellChars;
            if (tooLong) {
                // Adding 1 turns the zero-based index into the row number a spreadsheet shows: i =
                // 1 is reported as row 2.
                rowMessage(Format("第[%d]行", i + 1) + ImportCellTooLongText());
                continue;
            }
            std::string cellRefusal;
            // The loop ends at the first refused cell, so a row yields one cell message at most.
            for (int c = 0; c < 8 && cellRefusal.empty(); ++c)
                cellRefusal =
                    ImportCellRefusal(cells.get(), c, i, trim(SchedCellText(cells.get(), c, i)), kSyjkbxImportHeader[c]);
            if (!cellRefusal.empty()) {
                rowMessage(cellRefusal);
                continue;
            }
            const std::string typeName = trim(SchedCellText(cells.get(), 1, i));
            const std::string number = trim(SchedCellText(cells.get(), 2, i));
            std::string refusal;
            // The payee is identified by document type and number alone; the name in column 0
            // takes no part in the lookup.
            ComPtr<INsrItem> payee = syjkbxImportPayee(types.get(), payees.get(), typeName, number, refusal);
            if (!payee) {
                rowMessage(refusal);
                continue;
            }
            std::string nsrid;
            payee->GetNSRID(nsrid);

            ComPtr<IQWT_YKYJ_SYJKBXItem> line;
            NewItem(line);
            line->SetSDYF(current);
            line->SetQSRQ(first);
            line->SetZZRQ(last);
            line->SetNsrItem(payee.get());
            // Later rows of a payee already refused are passed over without another message, as
            // the reason is in the log from the row that caused it.
            if (refused.count(nsrid)) continue;

            const std::string code = trim(SchedCellText(cells.get(), 3, i));
            if (code.empty()) {
                rowMessage("税优识别码为空，请检查。");
                continue;
            }
            line->SetSYSBM(code);
            line->SetBDSXRQ(syjkbxCellDate(SchedCellText(cells.get(), 4, i)));

            SchedPremiums amounts;
            // Reading starts at column 5, the first of the three amount columns. A non-empty
            // result is the message for a cell that could not be read as an amount.
            const std::string notAmount = SchedReadPremiums(cells.get(), i, 5, amounts);
            if (!notAmount.empty()) {
                rowMessage(notAmount);
                refused.insert(nsrid);
                continue;
            }
            line->SetBQKCJE(amounts.bqkcje);
            line->SetNDBF(amounts.ndbf);
            line->SetYDBF(amounts.ydbf);

            std::string message, field;
            // A verdict of -1 refuses the row and its payee, whereas 1 only logs the message and
            // lets the row continue.
            const std::int32_t verdict = VerifyObject(line.get(), message, true, field);
            if (verdict == -1) {
                rowMessage(message);
                refused.insert(nsrid);
                continue;
            }
            if (verdict == 1) rowMessage(message);

            // The first payee to have a row with this code accepted owns it for the rest of the
            // import. If A's row is merged first and B then states the same code, B's row is
            // refused and the message names A.
            const auto owner = codeOwner.find(code);
            if (owner == codeOwner.end()) {
                // Null means the payee has no entry in the month's premiums, so there is nothing
                // the policy lines could be set against.
                ComPtr<IQWT_YKYJ_SYJKBXSummaryItem> summary = importSummaryFor(items.get(), nsrid);
                if (!summary) {
                    log += "\r\n" + syjkbxWho("", SyjkbxDescribe(payee.get())) +
                           "对应的纳税人未填写商业健康保险费，无需填写商业健康保险附表，请检查。";
                    refused.insert(nsrid);
                    continue;
                }
                ComPtr<IQWT_YKYJ_SYJKBXItems> lines;
                summary->GetItems(lines);
                // Checked before merging: a count of 0 to 4 lets the row in, and since the merge
                // adds at most one line, the list ends at five or fewer.
                if (lines->GetCount() >= kSyjkbxMaxLinesPerPayee) {
                    log += "\r\n" + syjkbxWho(" ", SyjkbxDescribe(payee.get())) +
                           "对应的纳税人商业健康保险附表最多允许添加5条保单明细，请检查。";
                    refused.insert(nsrid);
                    continue;
                }
                syjkbxMergeLine(lines.get(), line.get());
                ++correct;
                ++acceptedOf[nsrid];
                // Recorded only after the merge, so a row refused further up never claims its code
                // and another payee can still use it.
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

        // Has to wait until the last row is merged, because a summary's lines are complete only
        // then; checking earlier would judge partial deductions.
        dropRefusedImportSummaries(items.get(), acceptedOf, correct, log);

        // The total is n - 1 because the header is not a data row. The report travels in the error
        // object even though the return value is 0.
        SchedSetImportReport(error_.get(), SchedImportReport(n - 1, correct, log));
        return 0;
    } catch (const std::exception& e) {
        LogError(ioTag("ImportObjectsFromFile") + e.what());
        error_->SetError(1000001, e.what());
        return -1;
    }
}

// Finds the payee's summary in the import list, or starts one from the month's premium record and
// adds it. Relies on premium_ having been loaded by Init, and returns null when it has no record
// for the payee.
ComPtr<IQWT_YKYJ_SYJKBXSummaryItem> TQWT_YKYJ_SYJKBXManager::importSummaryFor(IQWT_YKYJ_SYJKBXSummaryItems* items,
                                                                           const std::string& nsrid) {
    ComPtr<IQWT_YKYJ_SYJKBXSummaryItem> summary;
    items->FindByNSRID(nsrid, summary);
    if (summary) return summary;
    ComPtr<IQWT_YKYJ_SYJKBXSummaryItem> premium;
    premium_->FindByNSRID(nsrid, premium);
    if (!premium) return {};
    NewSummaryItem(summary);
    // Assign brings over the payee and the premium total along with copies of the lines. Those
    // lines are cleared next, so the new summary holds imported lines only.
    summary->Assign(premium.get());
    ComPtr<IQWT_YKYJ_SYJKBXItems> cleared;
    summary->GetItems(cleared);
    cleared->Clear();
    items->Add(summary.get());
    return summary;
}

// Removes each summary that fails verification, logs why and takes its rows out of the correct
// count. Runs backwards so that deleting an entry does not shift those still to be checked.
void TQWT_YKYJ_SYJKBXManager::dropRefusedImportSummaries(IQWT_YKYJ_SYJKBXSummaryItems* items,
                                                         std::map<std::string, int>& acceptedOf, int& correct,
                                                         std::string& log) {
    for (int s = items->GetCount() - 1; s >= 0; --s) {
        ComPtr<IQWT_YKYJ_SYJKBXSummaryItem> summary;
        items->GetItem(s, summary);
        std::string field;
        // Any verdict other than -1 keeps the summary, so a mere notice does not cost the payee
        // its rows.
        if (VerifyObject(summary.get(), field, true) != -1) continue;
        ComPtr<INsrItem> payee;
        summary->GetNsrItem(payee);
        std::string message;
        // The reason is left in the shared error object by the check just made, so it must be
        // fetched before another operation overwrites it.
        error_->GetErrorMsg(message);
        log += "\r\n" + syjkbxWho("", SyjkbxDescribe(payee.get())) + message;
        // Every row of the payee that was counted as importable leaves with the summary.
        std::string nsrid;
        if (payee) payee->GetNSRID(nsrid);
        // With 7 correct rows, 3 of them from this payee, 4 remain. The map yields 0 for a payee
        // without accepted rows, so a summary that was in the list beforehand leaves the count
        // alone.
        correct -= acceptedOf[nsrid];
        items->Delete(s);
    }
}

// ---- export ------------------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_SYJKBXManager::ExportObjects(IExportInfo* info, IQWT_YKYJ_SYJKBXItems* items,
                                                    IProgressView* progress) {
    TraceScope trace(std::string(kSyjkbxIoTag) + "ExportObjects");
    try {
        ComPtr<IProgressView> view = ViewOr(progress);
        // Both export routes are passed as callbacks: the form takes the given lines, while the
        // list is built from premium_ and ignores them. The callbacks' result becomes this
        // method's result through the dispatcher.
        return SchedDispatchExport(
            info, error_.get(),
            [&](const std::string& fileName) { return ExportObjectsToFile(fileName, items, view.get()); },
            [&] { return ExportObjectsWithList(info, view.get()); });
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
        // A null list counts as empty, and both end before any file is touched.
        if (count == 0) {
            error_->SetError(1, "没有可导出信息。");
            return -1;
        }
        const std::string templateFile = SchedTemplatesFolder() + kSyjkbxFormTemplateName;
        SchedWorkbookExport book(error_.get());
        // The steps run left to right and stop at the first failure: the target is prepared, the
        // template opened, and only then are rows made for the lines.
        if (!book.prepareForm(templateFile, fileName) || !book.open(templateFile) ||
            !book.makeRoom(count, kSyjkbxFormFirstRow, kSyjkbxFormTemplateRows))
            return -1;
        IExcelCells* cells = book.cells();
        run.start("正在导出到Excel文件，请稍等", count, "进度");

        ComPtr<IQWT_YKYJ_SYJKBXItem> firstLine;
        items->GetItem(0, firstLine);
        // The period in the heading comes from the first line alone, so the lines passed in should
        // belong to one period. The count check above guarantees that this line exists.
        book.fillPeriod(syjkbxDateText(firstLine->GetQSRQ()) + "至" + syjkbxDateText(firstLine->GetZZRQ()));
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
            // The first line (k = 0) goes to row 6 with serial number 1, the second to row 7 with
            // number 2.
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
            // Both the zero date and the smallest date stand for "no date" and leave the cell
            // blank instead of printing a meaningless day.
            cells->SetText(5, row, effective.value == 0 || effective == smallest ? std::string() : dateToStr(effective));
            cells->SetNumber(6, row, line->GetNDBF().toDouble());
            cells->SetNumber(7, row, line->GetYDBF().toDouble());
            cells->SetNumber(8, row, line->GetBQKCJE().toDouble());
        }
        if (!book.save(fileName)) return -1;
        // Success also sets code 1, the same code as "nothing to export", so callers must go by
        // the return value and not by the error code.
        error_->SetError(1, "导出成功！");
        return 0;
    } catch (const std::exception& e) {
        LogError(ioTag("ExportObjectsToFile") + e.what());
        error_->SetError(1000001, e.what());
        return -1;
    }
}

// Writes the payees in premium_ with their policy lines in the import's column order, so premium_
// must be loaded first. The progress view is not used.
std::int32_t TQWT_YKYJ_SYJKBXManager::ExportObjectsWithList(IExportInfo* info, IProgressView*) {
    TraceScope trace(std::string(kSyjkbxIoTag) + "ExportObjectsWithList");
    try {
        SchedWorkbookExport book(error_.get());
        if (!book.openList(premium_->GetCount(), templatePath_)) return -1;
        IExcelCells* cells = book.cells();
        SchedWriteImportList<IQWT_YKYJ_SYJKBXSummaryItem, IQWT_YKYJ_SYJKBXItems, IQWT_YKYJ_SYJKBXItem>(
            cells, premium_.get(),
            [cells](INsrItem* payee, int row) {
                const SyjkbxPayeeText who = SyjkbxDescribe(payee);
                cells->SetText(0, row, who.xm);
                cells->SetText(1, row, who.zzlxmc);
                cells->SetText(2, row, who.zzhm);
            },
            [cells](IQWT_YKYJ_SYJKBXItem* line, int row) {
                std::string code;
                line->GetSYSBM(code);
                cells->SetText(3, row, code);
                cells->SetText(4, row, dateToStr(line->GetBDSXRQ()));
                // Tells the writer the next free column: 0 to 2 hold the payee, 3 the code and 4
                // the date, so 5 is where the import expects the first amount.
                return 5;
            });
        std::string fileName;
        info->GetFileName(fileName);
        return book.save(fileName) ? 0 : -1;
    } catch (const std::exception& e) {
        // Nothing is saved after a failure part-way: a half-filled list would pass for the whole one.
        LogError(ioTag("ExportObjectsWithList") + e.what());
        return -1;
    }
}

}  // namespace qwt::wagetax

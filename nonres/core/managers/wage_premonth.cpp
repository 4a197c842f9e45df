// Copying the previous month's wages of individuals without domicile into a month.
#include <exception>

#include <nlohmann/json.hpp>

#include "kernel/bo/declare/states.h"
#include "kernel/bo/itemmgr/support.h"
#include "kernel/getters.h"
#include "kernel/rules/hostfuncs.h"
#include "kernel/info/progress.h"
#include "kernel/db/sqlbind.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dictformula.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "nonres/core/managers/employee_managers.h"

namespace qwt::nonres {

namespace {

// Set as the error code when the source month is not earlier than the current income month.
constexpr std::int32_t kPreMonthRefused = 2002026;
constexpr const char* kLineEnd = "\r\n";

// "姓名[..] 证件类型[..] 证件号码[..]，" and the reason: one line of the copy's report.
std::string payeeLine(INsrItem* payee, const std::string& reason) {
    std::string xm, zzlx, zzlxName, zzhm;
    payee->GetXM(xm);
    payee->GetZZLX(zzlx);
    payee->GetZZHM(zzhm);
    GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetNameByCode(zzlx, zzlxName);
    return Format("姓名[%s] 证件类型[%s] 证件号码[%s]，", xm, zzlxName, zzhm) + reason + kLineEnd;
}

// The checks' findings of a copied record, each a line of the report: errors to failures, hints
// to hints; true when one of them is an error.
bool verifyLines(INsrItem* payee, const std::string& messages, std::string& failures, std::string& hints) {
    // No messages means no findings, and returning here also keeps an empty string from the JSON
    // parser, which throws on empty input.
    if (messages.empty()) return false;
    bool failed = false;
    // Malformed JSON throws out of this function, so the handler in DoImportFromPreMonth ends the
    // whole copy with -1, not just this record.
    for (const auto& m : nlohmann::json::parse(messages)) {
        const std::string line = payeeLine(payee, m.value("ErrorMsg", ""));
        // A record with two errors and a hint adds two lines to failures but returns one true, so
        // it counts as one dropped record. Findings of another type leave no line.
        if (m.value("Type", "") == "Error") {
            failures += line;
            failed = true;
        } else if (m.value("Type", "") == "Hint") {
            hints += line;
        }
    }
    return failed;
}

// The copy's report under the item's name: the counts, the reminders and the reasons.
std::string copyReport(const std::string& name, int saved, int dropped, const std::string& reminders,
                       const std::string& failures) {
    std::string report =
        name + " 复制上月数据" + kLineEnd + "===================================================" + kLineEnd;
    // Three layouts: nothing dropped, both reminders and failures to show, or failures alone. The
    // last one loses no reminders, because only kept records contribute them: with nothing saved
    // the reminders are empty.
    if (dropped == 0) {
        report += Format("成功【%d】条，失败【%d】条。", saved, dropped);
        if (!reminders.empty()) report += std::string("提醒；") + kLineEnd + reminders;
    } else if (saved > 0 && !reminders.empty()) {
        report += Format("成功【%d】条，提醒：", saved) + kLineEnd + reminders + kLineEnd +
                  Format("失败【%d】条，失败原因：", dropped) + kLineEnd + failures;
    } else {
        report += Format("成功【%d】条，失败【%d】条，失败原因：", saved, dropped) + kLineEnd + failures;
    }
    return report;
}

}  // namespace

// Counts the previous month's rows without loading them. The flag is cleared first, so a return of
// -1 leaves it false.
std::int32_t TQWT_FJM_TaxItemManagerWJRZCGZXJ::HasPreMonthData(const std::string& sdyf, bool& has) {
    TraceScope trace(TraceName("HasPreMonthData"));
    has = false;
    try {
        if (!Initialized && Init() != 0) return -1;
        std::string previous, table, code;
        RequireBaseFuncs()->GetPreMonth(sdyf, previous);
        GetTableName(table);
        GetSDXM(code);
        // A table name cannot be a bound parameter, so it is joined into the text while the three
        // values are bound. Their order in the OpenQuery list must follow the question marks:
        // agent id, month, income item.
        const std::string sql = "SELECT COUNT(*) FROM " + table + " WHERE KJYWRID=? AND SDYF=? AND SDXM=?";
        auto db = NonresDatabase();
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        std::string reason;
        if (!query || !OpenQuery(query.get(), sql, {std::int64_t{RequiredAgentId()}, previous, code}, reason)) {
            LogError("[" + TraceName("HasPreMonthData") + "]" + reason, sql);
            ErrorInfo->SetError(kItemMgrQueryFailed, DbFailureMessage("查询数据库信息失败！", reason));
            return -1;
        }
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        // The count is read only when the query has a row and the record was delivered; otherwise
        // the answer stays false.
        has = !query->Eof() && row && FieldInteger(row.get(), 0) > 0;
        query->Close();
        return 0;
    } catch (const std::exception& e) {
        Fail("HasPreMonthData", e.what());
        return -1;
    }
}

// Loads last month's records, moves each to the new month, recalculates and verifies it, then
// inserts the ones that pass. Returns 0 when done or when last month has no records, in which case
// the report is left as it came in; kItemMgrNothingDone when every copy was dropped; -1 on
// failure.
std::int32_t TQWT_FJM_TaxItemManagerWJRZCGZXJ::DoImportFromPreMonth(const std::string& sdyf, std::string& report,
                                                                   IProgressView* progress,
                                                                   IQWT_FJM_TaxItems* target) {
    TraceScope trace(TraceName("DoImportFromPreMonth"));
    try {
        auto funcs = RequireBaseFuncs();
        std::string previous;
        funcs->GetPreMonth(sdyf, previous);
        const std::string current = FJMIncomeMonth();
        // Months are yyyyMM strings, so comparing text compares time. With an income month of
        // 202405, copying into 202405 reads 202404 and is allowed; copying into 202406 would read
        // 202405 and is refused.
        if (!(previous < current)) {
            ErrorInfo->SetError(kPreMonthRefused,
                                Format("不支持从[%s]所得月份数据生成[%s]所得月份明细数据。", previous, current));
            return -1;
        }
        // Owns the default view for the rest of the call, as progress then points into it without
        // holding a reference.
        ComPtr<IProgressView> fallback;
        if (!progress) {
            fallback = DefaultProgressView();
            progress = fallback.get();
        }

        ComPtr<IQWT_FJM_TaxItems> copies;
        NewTaxItems(copies);
        ComPtr<IQWT_FJM_TaxQueryCondition> condition;
        NewQueryCondition(0, condition);
        condition->SetSDYF_Q(previous);
        condition->SetSDYF_Z(previous);
        if (LoadObjects(copies, true, nullptr, progress, condition.get(), false) != 0) return -1;
        // Kept before the loop because removals shrink the list; the number of dropped records is
        // worked out from it at the end.
        const int loaded = copies->GetCount();
        if (loaded == 0) return 0;

        ProgressRun run(progress);
        run.start("", loaded, "进度");
        TDateTime first, last;
        MonthPeriod(sdyf, first, last);
        std::string incomeMonth, withholdingMonth;
        SystemMonths(incomeMonth, withholdingMonth);
        const Currency deduction = GetCodeDict(&ICodeDictService::GetZHCSCodeDict)->GetWZSFYKCS();
        ComPtr<INsrItems> register_;
        GetTaxNsrManager()->GetNsrItems(register_);
        ComPtr<IQWT_FJM_TaxItems> held;
        GetAllTaxItems(held);
        // True unless the income month is earlier than the withholding month: 202405 with 202406
        // gives false, 202405 with 202405 gives true. When false, the employee and normal-state
        // checks below are skipped.
        const bool employeesOnly = !(incomeMonth < withholdingMonth);
        const std::int32_t employee = EmploymentTypeCode(&IRZSGCYLXCodeDict::GetEmployeeCode);

        std::string failures, reminders;
        // Runs from the end because records are removed on the way. Removing index 1 of three
        // moves index 2 down to 1, which has already been handled, so no record is skipped.
        for (int n = copies->GetCount() - 1; n >= 0; --n) {
            progress->SetPosition(n);
            progress->SetText(Format("正在重新算税[%d/%d]", n + 1, copies->GetCount()));
            ComPtr<IQWT_FJM_TaxItem> item;
            copies->GetTaxItem(n, item);
            std::string nsrid;
            item->GetNSRID(nsrid);
            // Adds the reason and takes the copy out together, so each record dropped this way has
            // its line in the report. The local item pointer keeps the record alive after the
            // removal.
            auto drop = [&](const std::string& line) {
                failures += line;
                copies->Remove(item.get());
            };
            // A missing register also gives -1. There is then no payee to describe, so the report
            // gets a general line and the NSRID goes to the log.
            const int at = register_ ? register_->IndexOfNSRID(nsrid) : -1;
            if (at < 0) {
                LogError(Format("%s NSRID【%s】无对应人员信息。", TraceName("DoImportFromPreMonth"), nsrid));
                drop(std::string("存在无对应人员的无效数据。") + kLineEnd);
                continue;
            }
            ComPtr<INsrItem> payee;
            register_->GetNsrItem(at, payee);
            // Only employees in a normal state are copied (interns are not, unlike a new record).
            if (employeesOnly && payee->GetRZSGLX() != employee) {
                drop(payeeLine(payee.get(), "人员类型为[非雇员]。"));
                continue;
            }
            if (employeesOnly && !IsNormalPayee(payee.get())) {
                drop(payeeLine(payee.get(), "人员状态为[非正常]。"));
                continue;
            }
            // A payee who already has a record among the manager's own is left out, so the copy
            // never replaces existing data.
            if (held && held->IndexOfNSRID(nsrid) >= 0) {
                drop(payeeLine(payee.get(), "该人员数据已存在，不能覆盖。"));
                continue;
            }
            const TDateTime hired = payee->GetRZSGRQ();
            // A zero date means none was entered and passes. For month 202405, a hire date of
            // 2024-05-20 is accepted and 2024-06-01 is dropped, since only the month is compared.
            if (hired.value != 0 && formatDateTime("yyyyMM", hired) > sdyf) {
                drop(payeeLine(payee.get(), "人员[任职受雇日期]大于当前月份。"));
                continue;
            }
            // The payee, month, period and deduction must all be in place before CalcTax, or the
            // tax would be worked out on last month's values.
            item->SetNsr(payee.get());
            item->SetSDYF(sdyf);
            item->SetPropValueByName("QSRQ", dateToStr(first));
            item->SetPropValueByName("ZZRQ", dateToStr(last));
            item->SetKJYF(withholdingMonth);
            item->SetJCFY(deduction);
            std::string wyid;
            // The copy still carries the WYID of the record it was loaded from; as it is inserted
            // as a new record, it needs its own.
            funcs->NewUniqueName(wyid);
            item->SetPropValueByName("WYID", wyid);
            if (item->CalcTax("") == -1) {
                drop(payeeLine(payee.get(), "计算税款失败。"));
                continue;
            }
            // The return value is not used: the findings are read back through GetErrorMsg, which
            // tells errors from hints.
            item->Verify("");
            std::string messages, hints;
            item->GetErrorMsg(messages);
            // verifyLines has already written the failure lines, so the copy is removed directly;
            // drop would add another line. Hints of a removed record are discarded.
            if (verifyLines(payee.get(), messages, failures, hints))
                copies->Remove(item.get());
            else
                reminders += hints;
        }
        run.finish();

        // With 10 loaded and 3 removed, 7 are reported as successful and 3 as failed.
        const int saved = copies->GetCount();
        const int dropped = loaded - saved;
        std::string name;
        GetSDXMMC(name);
        report = copyReport(name, saved, dropped, reminders, failures);

        if (saved > 0) {
            // Tells SaveObjects to insert. Results -1 and -7 end the copy here, before the report
            // is written; any other result goes on, and each record's own outcome is read below.
            std::string command = "SAVETYPE=INSERT;";
            const std::int32_t result = SaveObjects(copies.get(), command, progress);
            if (result == -1 || result == -7) return -1;
        }
        // ErrorInfo carries the outcome of writing the report here, not an error. It is set before
        // the test for an empty result, so the caller can learn the reasons even when nothing was
        // saved.
        ErrorInfo->SetError(kItemMgrReportFile, WriteTempReport(report));
        if (saved == 0) return kItemMgrNothingDone;
        // Without a target the loop does not run. Only records whose SAVERESULT tag is 1 are
        // handed over.
        for (int i = 0; target && i < copies->GetCount(); ++i) {
            ComPtr<IQWT_FJM_TaxItem> item;
            copies->GetTaxItem(i, item);
            std::string result;
            item->GetTagValue("SAVERESULT", result);
            if (result == "1") target->AddTaxItem(item.get());
        }
        return 0;
    } catch (const std::exception& e) {
        Fail("DoImportFromPreMonth", e.what());
        return -1;
    }
}

}  // namespace qwt::nonres

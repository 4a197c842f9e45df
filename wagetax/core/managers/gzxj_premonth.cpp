// The wage manager's own operations around the month: the copy of the previous month's records,
// the fill, the total and the two checks of the special additional deductions, and the months
// declared before.
#include <exception>
#include <stdexcept>
#include <unordered_set>

#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dictformula.h"
#include "kernel/intf/ykyjitems.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/calc/autodeduct.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/managers/gzxj_manager.h"
#include "wagetax/core/managers/gzxj_support.h"
#include "kernel/rules/hostfuncs.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kPreMonthRule = "===================================================";  // 51 "="
constexpr const char* kPreMonthNotEarlier = "不支持从[%s]所得月份数据生成[%s]所得月份明细数据。";
constexpr const char* kPreMonthCaption = "进度";

// GetPreMonth hands its result back through an out parameter; this wrapper lets the callers keep
// the month before as a constant. CanImportFromPreMonth and DoImportFromPreMonth both derive their
// source month here, so the two agree on what is copied.
std::string preMonthOf(const std::string& month) {
    std::string out;
    RequireBaseFuncs()->GetPreMonth(month, out);
    return out;
}

// What the copy of one record checks and sets, the same for every record.
struct PreMonthCopyFrame {
    // The source month is the one before this. It also bounds the hiring date in preMonthRefusal,
    // while the copies are dated by current.
    std::string month;    // the month asked for
    std::string current;  // the month the records are copied into
    std::string kjyf;
    // The period of current, written into each copy as QSRQ and ZZRQ in place of the period it was
    // loaded with.
    TDateTime first, last;
    // Whether employee type and payee state are tested at all; DoImportFromPreMonth sets it from
    // the system's two months.
    bool checkState = false;
    std::int32_t employee = 0;
    // True when the standard amount differs from the one of the source month; only then is JCFY
    // overwritten in the copies.
    bool newStandard = false;
    Currency standard;
    // The records GetAllTaxItems supplies; may be null, which preMonthRefusal tests before it
    // searches them.
    ComPtr<IQWT_YKYJ_TaxItems> present;
    // NSRIDs read straight from the wage table for current. They complement present, as a payee
    // found in either one is refused.
    PayeeIdList stored;
};

// Why the payee's record is not copied; empty when it may be.
std::string preMonthRefusal(const PreMonthCopyFrame& frame, INsrItem* payee, const std::string& nsrid,
                            const std::string& who) {
    // Tested first, so a payee who already has a record gets this reason even if a later test
    // would refuse as well: one reason is reported per payee.
    if ((frame.present && frame.present->IndexOfNSRID(nsrid) >= 0) || frame.stored.contains(nsrid))
        return who + "，该人员数据已存在，不能覆盖。";
    if (frame.checkState) {
        if (payee->GetRZSGLX() != frame.employee) return who + "，人员类型为[非雇员]。";
        if (payee->GetNSRZT() != 0) return who + "，人员状态为[非正常]。";
    }
    // Hired in the month itself still passes, as only a later month is refused. This test applies
    // whatever checkState says.
    if (gzxj::MonthOf(payee->GetRZSGRQ()) > frame.month) return who + "，人员[任职受雇日期]大于当前月份。";
    return {};
}

// The record moved into the current month, recalculated and checked; whether a check refused it,
// the refusals added to the failures and the other findings to the hints.
bool renewPreMonthRecord(const PreMonthCopyFrame& frame, IQWT_YKYJ_TaxItem* record, IQWT_YKYJ_TaxItemGZXJ* wage,
                         INsrItem* payee, const std::string& who, std::string& failures, std::string& hints) {
    // The payee and the period have to be in place before Calc and Verify below, or both would
    // work on the source month's data.
    record->SetNsrItem(payee);
    record->SetSDYF(frame.current);
    record->SetQSRQ(frame.first);
    record->SetZZRQ(frame.last);
    record->SetKJYF(frame.kjyf);
    ComPtr<IQWT_YKYJ_BQQTKC> other;
    wage->GetBQQTKC(other);
    // A copy otherwise keeps the JCFY it was loaded with. For example, with 5000 now and 3500 for
    // the source month each copy gets 5000.00; with 5000 in both, the loaded value stays.
    if (frame.newStandard && other) other->SetJCFY(frame.standard.round2(RoundMode::HalfUp));
    ComPtr<IQWT_YKYJ_BQZXFJKC> accumulated;
    wage->GetLJZXFJKC(accumulated);
    // The accumulated deductions are not carried over. They are emptied before Calc so that the
    // recalculation does not count the old amounts, and the report reminds the user to fill them
    // in again.
    if (accumulated) accumulated->Clear();
    record->SetGXBZ(1);
    record->Calc("");
    // Resets the findings to an empty list after the calculation, so that the entries read below
    // come from Verify and not from the source record or from Calc.
    record->SetErrorMsg("[]");
    record->Verify("");
    std::string list;
    record->GetErrorMsg(list);
    const auto entries = CheckEntries(list);
    bool refused = false;
    // A first pass over all entries settles the outcome, because the second pass must know it
    // before it can decide which entries to report.
    for (const auto& entry : entries) refused = refused || entry.error;
    for (const auto& entry : entries) {
        // A refused record reports only its errors, a kept one its remaining findings. With one
        // error and one hint the error goes to failures and the hint is dropped; with two hints
        // and no error both go to hints.
        if (entry.error == refused) (refused ? failures : hints) += who + "，" + entry.message + kCrLf;
    }
    return refused;
}

// The report of the copy: how many records were copied, how many not, and why.
std::string preMonthCopyReport(const std::string& caption, int loaded, int kept, const std::string& failures,
                               const std::string& hints) {
    std::string report = caption + " 复制上月当期数据" + kCrLf + kPreMonthRule + kCrLf +
                         "提醒：复制成功的数据如需填写专项附加扣除的还需您手动补充，您也可以通过" + kCrLf +
                         "【预填专项附加扣除】功能自动生成。" + kCrLf + kPreMonthRule + kCrLf;
    // Hints are not printed here: they come only from records that passed the checks, and with
    // nothing kept there are none.
    if (kept == 0) {
        report += Format("成功复制【%d】条，失败【%d】条，失败原因：", 0, loaded) + kCrLf + failures;
    } else if (kept < loaded && !failures.empty()) {
        // With 5 loaded, 3 kept and a hint on one of them, this gives 3 copied followed by the
        // hints, then 2 failed followed by the reasons. Without hints both counts share one line.
        if (!hints.empty())
            report += Format("成功复制【%d】条，提醒：", kept) + kCrLf + hints +
                      Format("失败【%d】条，失败原因：", loaded - kept) + kCrLf + failures;
        else
            report += Format("成功复制【%d】条，失败【%d】条，失败原因：", kept, loaded - kept) + kCrLf + failures;
    } else {
        // Reached when nothing was dropped: each deletion in DoImportFromPreMonth adds a reason to
        // failures, so kept below loaded comes with a text. With 5 of 5 the line reads 5 copied, 0
        // failed.
        report += Format("成功复制【%d】条，失败【%d】条。", kept, loaded - kept);
        if (!hints.empty()) report += std::string("提醒；") + kCrLf + hints;
    }
    return report;
}

// How many of the first `kept` records the save did not store.
int unsavedPreMonthRecords(IQWT_YKYJ_TaxItems* records, int kept) {
    int unsaved = 0;
    std::string result;
    for (int i = 0; i < kept; ++i) {
        ComPtr<IQWT_YKYJ_TaxItem> record;
        records->GetTaxItem(i, record);
        record->GetTagValue("SAVERESULT", result);
        // Only the tag value "1" counts as stored; an empty or other value makes the record
        // unsaved. The caller relies on this since SaveObjects may return 0 although single rows
        // were refused.
        if (result != "1") ++unsaved;
    }
    return unsaved;
}

}  // namespace

ComPtr<IQWT_YKYJ_TaxQueryCondition> TQWT_YKYJ_TaxItemManagerGZXJ::MonthCondition(const std::string& month) {
    ComPtr<IQWT_YKYJ_TaxQueryCondition> condition;
    NewQueryCondition(condition);
    if (!condition) throw std::runtime_error("创建查询条件失败。");
    // A new condition holds the current month's period dates: only the month here.
    condition->SetQSRQ(MinDateTime);
    condition->SetZZRQ(MinDateTime);
    condition->SetSDYF_Q(month);
    condition->SetSDYF_Z(month);
    // With several codes, or none, the condition carries no single code and restricts by month
    // alone.
    if (SDXMList.size() == 1) condition->SetSDXM(SDXMList.front());
    return condition;
}

// ---- the copy of the previous month -------------------------------------------------------------

bool TQWT_YKYJ_TaxItemManagerGZXJ::CanImportFromPreMonth(const std::string& month) {
    TraceScope trace(TraceName("CanImportFromPreMonth"));
    try {
        // Clears what an earlier call left, so that an error found after a false answer belongs to
        // this call.
        ErrorInfo->Reset();
        const std::string current = CurrentMonth();
        const std::string previous = preMonthOf(month);
        // Months compare as text, which follows the calendar while the year comes first and the
        // month has two digits. With current 202403, asking for 202404 makes 202403 the source and
        // is refused; asking for 202403 makes it 202402 and passes.
        if (previous >= current) {
            ErrorInfo->SetError(kGzxjPreMonthRefused, Format(kPreMonthNotEarlier, previous, current));
            return false;
        }
        auto declare = RequiredDeclareManager();
        ComPtr<IQWT_DeclareInfo> info;
        declare->LoadData(month, info);
        // A plain false without an error set here, as is the answer below when the source month
        // has no rows. A caller cannot take an empty ErrorInfo to mean yes.
        if (info && info->GetSBLX() == 1 && declare->IsDeclaredNextSDYF(info.get()) == 1) return false;
        std::string sql;
        BoundValues values;
        // Uses the load statement of the manager itself with the same condition as the copy, so
        // the answer concerns the rows that DoImportFromPreMonth would load.
        if (DoGetLoadSQL(sql, values, "", MonthCondition(previous).get()) != 0) return false;
        auto db = WagetaxDatabase();
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        std::string reason;
        if (!OpenQuery(query.get(), sql, values, reason)) {
            LogError("[" + TraceName("CanImportFromPreMonth") + "]" + reason, sql);
            ErrorInfo->SetError(kItemMgrQueryFailed, DbFailureMessage("查询数据库信息失败！", reason));
            return false;
        }
        // One row is enough for the answer; no record objects are built.
        const bool any = !query->Eof();
        query->Close();
        return any;
    } catch (const std::exception& e) {
        Fail("CanImportFromPreMonth", e.what());
        return false;
    }
}

std::int32_t TQWT_YKYJ_TaxItemManagerGZXJ::ImportFromPreMonth(const std::string& month, std::int32_t,
                                                              IProgressView* progress, IQWT_YKYJ_TaxItems* target) {
    TraceScope trace(TraceName("ImportFromPreMonth"));
    try {
        if (!Initialized && Init() != 0) return -1;
        if (RefuseDeclaredMonth()) return -1;
        ComPtr<IProgressView> view(progress);
        if (!view) view = DefaultProgressView();
        // Everything or nothing: a refusal, a failure or an exception takes the whole copy back.
        auto db = WagetaxDatabase();
        // Declared after db, so it is destroyed first and can still reach the connection when it
        // rolls back.
        TransactionGuard transaction(db.get());
        const std::int32_t result = DoImportFromPreMonth(month, view.get(), target);
        // Only 0 commits. kItemMgrNothingDone and -1 both leave the scope uncommitted, so a new
        // success code would have to be added here.
        if (result == 0) transaction.commit();
        return result;
    } catch (const std::exception& e) {
        Fail("ImportFromPreMonth", e.what());
        return -1;
    }
}

// Loads the source month, drops the records that may not be copied, renews the others in place and
// saves them as new rows of the current month. Returns 0, kItemMgrNothingDone when no record is
// left to copy, or -1. It opens no transaction itself and depends on ImportFromPreMonth to undo
// rows already written.
std::int32_t TQWT_YKYJ_TaxItemManagerGZXJ::DoImportFromPreMonth(const std::string& month, IProgressView* progress,
                                                                IQWT_YKYJ_TaxItems* target) {
    TraceScope trace(TraceName("DoImportFromPreMonth"));
    try {
        const std::string current = CurrentMonth();
        const std::string previous = preMonthOf(month);
        // Repeated from CanImportFromPreMonth, because nothing obliges a caller to ask there
        // first.
        if (previous >= current) {
            ErrorInfo->SetError(kGzxjPreMonthRefused, Format(kPreMonthNotEarlier, previous, current));
            return -1;
        }
        ComPtr<IQWT_YKYJ_TaxItems> records;
        NewTaxItems(records);
        if (LoadObjects(records, true, nullptr, progress, MonthCondition(previous).get(), false) != 0) return -1;
        // Taken before any deletion; the failed count in the report is this less what remains.
        const int loaded = records->GetCount();
        ProgressRun run(progress);
        if (loaded == 0) {
            ErrorInfo->SetError(kItemMgrReportFile, "没有可处理的数据！");
            return kItemMgrNothingDone;
        }
        run.start("", loaded, kPreMonthCaption);

        PreMonthCopyFrame frame;
        frame.month = month;
        frame.current = current;
        MonthPeriod(current, frame.first, frame.last);
        std::string sdyf;
        SystemMonths(sdyf, frame.kjyf);
        // The type and state tests run only when the system's income month is not before its KJYF.
        // With 202403 and 202403 they run; with 202402 and 202403 they are skipped.
        frame.checkState = sdyf >= frame.kjyf;
        frame.employee = EmploymentTypeCode(&IRZSGCYLXCodeDict::GetEmployeeCode);
        auto payees = gzxj::RegisterPayees();
        auto parameters = GetCodeDict(&ICodeDictService::GetZHCSCodeDict);
        if (!parameters) throw std::runtime_error("创建综合参数字典失败！");
        frame.standard = parameters->GetYZSFYKCS();
        // Compares the present standard with the one valid for the source month, not with the
        // value in each record.
        frame.newStandard = frame.standard != parameters->GetYZSFYKCSBySDYF(previous);
        // The payees who have a record of the month: those loaded, and those stored, whose rows a
        // copy would otherwise overwrite.
        GetAllTaxItems(frame.present);
        std::string table;
        GetTableName(table);
        if (!ReadMonthPayeeIds("DoImportFromPreMonth", table, current,
                               "SELECT NSRID FROM " + table + " WHERE KJYWRID=? AND SDYF=? AND SDXM=?",
                               {std::int64_t{RequiredAgentId()}, current, WageCode}, frame.stored))
            return -1;

        std::string failures, hints, nsrid;
        // Runs backwards because Delete(i) shifts the records behind i, which are done by then;
        // going forwards would skip the one after each deletion. The reasons in the report
        // therefore stand in reverse order of loading.
        for (int i = loaded - 1; i >= 0; --i) {
            // Counts up while i counts down: with 5 loaded, i = 4 gives position 1 and i = 0 gives
            // position 5.
            run->SetPosition(loaded - i);
            run->SetText(Format("正在重新算税[%d/%d]", i + 1, records->GetCount()));
            run->ProcessMessages();
            ComPtr<IQWT_YKYJ_TaxItem> record;
            records->GetTaxItem(i, record);
            auto wage = record ? record.as<IQWT_YKYJ_TaxItemGZXJ>() : nullptr;
            // Ends the whole copy rather than dropping one record, unlike the refusals below.
            if (!wage) {
                ErrorInfo->SetError(1, "传入的税收对象不支持工资薪金接口。");
                return -1;
            }
            record->GetNSRID(nsrid);
            const int at = payees->IndexOfNSRID(nsrid);
            // The payee is gone from the register, so no name can be given; the NSRID goes to the
            // log and the report gets a general line.
            if (at < 0) {
                LogError(Format("TQWT_YKYJ_TaxItemManagerGZXJ.DoImportFromPreMonth NSRID【%s】无对应人员信息。", nsrid));
                records->Delete(i);
                failures += std::string("存在无对应人员的无效数据。") + kCrLf;
                continue;
            }
            ComPtr<INsrItem> payee;
            payees->GetNsrItem(at, payee);
            const std::string who = gzxj::PayeeLine(payee.get());
            if (const std::string refusal = preMonthRefusal(frame, payee.get(), nsrid, who); !refusal.empty()) {
                records->Delete(i);
                failures += refusal + kCrLf;
                continue;
            }
            // The function has already added the reasons to failures, so only the deletion is left
            // to do here.
            if (renewPreMonthRecord(frame, record.get(), wage.get(), payee.get(), who, failures, hints))
                records->Delete(i);
        }

        const int kept = records->GetCount();
        std::string caption;
        GetSDXMMC(caption);
        // Built before the save but shown only if every kept record is stored; a failed save
        // replaces it with its own message.
        const std::string report = preMonthCopyReport(caption, loaded, kept, failures, hints);
        run.finish();
        if (kept == 0) {
            // With kItemMgrReportFile the message is the path of a written report, not the text
            // itself.
            ErrorInfo->SetError(kItemMgrReportFile, WriteTempReport(report));
            return kItemMgrNothingDone;
        }

        // Inserts only: payees with a row in the current month were dropped above by way of
        // frame.stored.
        const std::int32_t saved = SaveObjects(records.get(), "SAVETYPE=INSERT;", progress);
        if (saved != 0) {
            // The caller takes the whole copy back; the save's own reason stays for the user.
            std::string reason;
            ErrorInfo->GetErrorMsg(reason);
            if (reason.empty()) reason = Format("保存数据失败（返回值%d）。", saved);
            // A failure without a code of its own gets 1, so that the error is not left with code
            // 0.
            ErrorInfo->SetError(ErrorInfo->GetErrorCode() == 0 ? 1 : ErrorInfo->GetErrorCode(), reason);
            return -1;
        }
        // A row the database refused would leave the month half copied: the copy fails as a whole
        // and the save's report, which names each refused row and why, goes to the user.
        const int unsaved = unsavedPreMonthRecords(records.get(), kept);
        if (unsaved > 0) {
            std::string saveReport;
            ErrorInfo->GetErrorMsg(saveReport);
            // The message left by the save is the path of its report. The text has to be read
            // before SetError replaces that message.
            const std::string details = saveReport.empty() ? std::string() : LoadFileToString(saveReport);
            ErrorInfo->SetError(kItemMgrReportFile,
                                WriteTempReport(caption + " 复制上月当期数据" + kCrLf + kPreMonthRule + kCrLf +
                                                Format("复制失败：有【%d】条数据保存出错，本次复制已全部撤销，"
                                                       "当前月份数据未做任何修改。",
                                                       unsaved) +
                                                kCrLf + details));
            return -1;
        }
        // Set on success too: the return value 0 tells the outcome, and the message leads to the
        // report with the counts and hints.
        ErrorInfo->SetError(kItemMgrReportFile, WriteTempReport(report));
        std::string result;
        // A null target is allowed and skips the loop; the rows are saved either way.
        for (int i = 0; target && i < kept; ++i) {
            ComPtr<IQWT_YKYJ_TaxItem> record;
            records->GetTaxItem(i, record);
            record->GetTagValue("SAVERESULT", result);
            if (result == "1") target->AddTaxItem(record.get());
        }
        return 0;
    } catch (const std::exception& e) {
        Fail("DoImportFromPreMonth", e.what());
        return -1;
    }
}

// ---- the special additional deductions -------------------------------------------------------------

std::int32_t TQWT_YKYJ_TaxItemManagerGZXJ::AutoCalcZxfjkc(INsrItems* payees, const std::string& options,
                                                          IProgressView* progress) {
    TraceScope trace(TraceName("AutoCalcZxfjkc"));
    ComPtr<IErrorInfo> message;
    const std::int32_t result = AutoFillSpecialDeductions(options, payees, progress, message);
    // ErrorInfo is replaced only when the fill supplied a message; otherwise it keeps its earlier
    // content.
    if (message) ErrorInfo->Assign(message.get());
    return result;
}

// Sums ZXFJKCHJLJ in the database for the current agent and month, without a filter on the income
// item. A failed query also returns a zero amount, so zero alone does not tell an empty month from
// an error.
Currency TQWT_YKYJ_TaxItemManagerGZXJ::GetTotalZXFJKCHJLJ() {
    TraceScope trace(TraceName("GetTotalZXFJKCHJLJ"));
    try {
        std::string table;
        GetTableName(table);
        const std::string month = CurrentMonth();
        const std::string sql = "SELECT SUM(ZXFJKCHJLJ) FROM " + table + " WHERE KJYWRID=? AND SDYF=? ";
        auto db = WagetaxDatabase();
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        std::string reason;
        if (!OpenQuery(query.get(), sql, {std::int64_t{RequiredAgentId()}, month}, reason)) {
            LogError("[" + TraceName("GetTotalZXFJKCHJLJ") + "]" + reason, sql);
            ErrorInfo->SetError(kItemMgrMonthListFailed, Format("查询[%s]表[%s]所得月份的明细数据出错。", table, month));
            return {};
        }
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        // One row with the sum, or none at all.
        Currency total;
        if (!query->Eof()) {
            total = AmountAt(row.get(), 0);
            query->Next();
            if (!query->Eof()) total = Currency();
        }
        query->Close();
        return total;
    } catch (const std::exception& e) {
        Fail("GetTotalZXFJKCHJLJ", e.what());
        return {};
    }
}

std::int32_t TQWT_YKYJ_TaxItemManagerGZXJ::CheckZxfjkcYTJE(std::int32_t, ComPtr<INsrItems>& left,
                                                           ComPtr<INsrItems>& undownloaded) {
    TraceScope trace(TraceName("CheckZxfjkcYTJE"));
    try {
        // Lists the caller passes in are kept and added to, not emptied; new ones are made only
        // for null pointers.
        if (!left) left = gzxj::NewPayeeList();
        if (!undownloaded) undownloaded = gzxj::NewPayeeList();
        std::string table;
        GetTableName(table);
        const std::string month = CurrentMonth();
        // The values follow the order of the first three placeholders in both statements: KJYWRID,
        // SDYF, SDXM.
        const BoundValues head{std::int64_t{RequiredAgentId()}, month, WageCode};
        // A leaving date that is NULL, empty or 0100-01-01 is none.
        constexpr const char* kLeft = "CASE WHEN (B.LZRQ IS NULL) OR (Date(B.LZRQ) = '0100-01-01')    OR (B.LZRQ = '') "
                                      "THEN '9999-99-99' ELSE B.LZRQ END";
        // Payees with no accumulated deduction whose period ends on or after the leaving date. For
        // a period ending 2024-03-31, leaving on 2024-03-15 or on the 31st qualifies. Without a
        // leaving date the substitute 9999-99-99 sorts after any period end, so the payee does
        // not.
        const std::string gone = "SELECT NSRID FROM " + table +
                                 " A WHERE A.KJYWRID =? AND SDYF =? AND SDXM =?    AND ZXFJKCHJLJ <= 0 AND EXISTS  "
                                 "(SELECT 1 FROM QWT_NSRJCXXZB B WHERE A.KJYWRID = B.KJYWRID AND A.NSRID = B.NSRID"
                                 "    AND A.ZZRQ >= " +
                                 kLeft + ")";
        // The opposite case: an accumulated deduction above zero, SBFS 1, still there after the
        // period's end, and no row in QWT_ZXFJKC_KCJEB for the year. The same substitute date
        // makes a payee without a leaving date count as staying.
        const std::string staying = "SELECT NSRID FROM " + table +
                                    " A WHERE A.KJYWRID =? AND SDYF =? AND SDXM =?  AND ZXFJKCHJLJ > 0 AND EXISTS  "
                                    "(SELECT 1 FROM QWT_NSRJCXXZB B WHERE A.KJYWRID = B.KJYWRID AND A.NSRID = B.NSRID"
                                    "    AND B.SBFS = 1    AND A.ZZRQ < " +
                                    std::string(kLeft) +
                                    ")  AND NOT EXISTS  (SELECT 1 FROM QWT_ZXFJKC_KCJEB C WHERE A.KJYWRID = C.KJYWRID "
                                    "AND A.NSRID = C.NSRID    AND C.BSND =?)";
        auto payees = gzxj::RegisterPayees();
        auto db = WagetaxDatabase();
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        // Both statements share one query object, which is why it is closed after each run. The
        // captured payees list turns the NSRIDs into payee objects.
        auto collect = [&](const std::string& sql, const BoundValues& values, INsrItems* into) {
            std::string reason;
            if (!OpenQuery(query.get(), sql, values, reason)) {
                LogError(Format("[TQWT_YKYJ_TaxItemManagerGZXJ.CheckZxfjkcYTJE]错误：%s，SQL：%s", reason, sql));
                return false;
            }
            ComPtr<IDBRecord> row;
            query->GetRecord(row);
            for (; !query->Eof(); query->Next()) {
                const int at = payees->IndexOfNSRID(TextAt(row.get(), 0));
                // A wage row whose payee is not in the register is passed over without an error,
                // so a list can be shorter than the query's result.
                if (at < 0) continue;
                ComPtr<INsrItem> payee;
                payees->GetNsrItem(at, payee);
                into->AddNsr(payee.get());
            }
            query->Close();
            return true;
        };
        BoundValues withYear = head;
        // The year goes last because its placeholder ends the second statement; month 202403 gives
        // 2024.
        withYear.emplace_back(month.substr(0, 4));
        // A failure of the first query skips the second. If only the second fails, left is already
        // filled although -1 is returned, so the lists count only with 0.
        if (!collect(gone, head, left.get()) || !collect(staying, withYear, undownloaded.get())) return -1;
        return 0;
    } catch (const std::exception& e) {
        LogError("[" + TraceName("CheckZxfjkcYTJE") + "]" + e.what());
        return -1;
    }
}

// Returns 0 when the accumulated deductions of both records agree, 1 with a reminder for the user
// when they differ, and -1 when they cannot be compared. Neither record is changed.
std::int32_t TQWT_YKYJ_TaxItemManagerGZXJ::CheckZxfjkcChanged(std::int32_t, IQWT_YKYJ_TaxItem* subject,
                                                              IQWT_YKYJ_TaxItem* reference) {
    try {
        ErrorInfo->Reset();
        if (!subject && !reference) {
            ErrorInfo->SetError(1, "待检查对象或者参照对象不存在。");
            return -1;
        }
        // Gives null for a missing item, for one without the wage interface and for one without
        // accumulated deductions, so the two tests below cover all three cases.
        auto accumulated = [](IQWT_YKYJ_TaxItem* item) {
            ComPtr<IQWT_YKYJ_BQZXFJKC> out;
            if (auto wage = item ? ComPtr<IQWT_YKYJ_TaxItem>(item).as<IQWT_YKYJ_TaxItemGZXJ>() : nullptr)
                wage->GetLJZXFJKC(out);
            return out;
        };
        auto mine = accumulated(subject);
        if (!mine) {
            ErrorInfo->SetError(1, "不支持该待检查对象。");
            return -1;
        }
        auto theirs = accumulated(reference);
        if (!theirs) {
            ErrorInfo->SetError(1, "不支持该参照对象。");
            return -1;
        }
        // Compares six amounts one by one rather than their sum. ZNJYZC 1000 and ZFZJZC 0 against
        // 0 and 1000 have equal totals but still count as changed.
        const bool same = mine->GetZNJYZC() == theirs->GetZNJYZC() && mine->GetDBYLZC() == theirs->GetDBYLZC() &&
                          mine->GetJXJYZC() == theirs->GetJXJYZC() && mine->GetSYLRZC() == theirs->GetSYLRZC() &&
                          mine->GetZFDKLXZC() == theirs->GetZFDKLXZC() && mine->GetZFZJZC() == theirs->GetZFZJZC();
        if (same) return 0;
        ErrorInfo->SetError(1, "您手工填写了累计专项附加扣除，请确保依法合规享受扣除，不得虚假申报。"
                               "建议优先使用【预填专项附加扣除】功能填报。");
        return 1;
    } catch (const std::exception& e) {
        LogError("[" + TraceName("CheckZxfjkcChanged") + "]" + e.what());
        return -1;
    }
}

// ---- the months declared before ------------------------------------------------------------------

void TQWT_YKYJ_TaxItemManagerGZXJ::GetHistorySBYFList(std::string& out) {
    TraceScope trace(TraceName("GetHistorySBYFList"));
    out.clear();
    try {
        auto declare = RequiredDeclareManager();
        ComPtr<IQWT_DeclareInfos> all;
        declare->LoadDataList(0, all);
        ComPtr<IQWT_DeclareInfo> currentInfo;
        declare->GetDeclareInfo(currentInfo);
        const std::string current = CurrentMonth();
        auto funcs = RequireBaseFuncs();
        std::unordered_set<std::string> seen;
        std::string sdyf, text;
        for (int i = 0; all && i < all->GetCount(); ++i) {
            ComPtr<IQWT_DeclareInfo> info;
            all->GetItem(i, info);
            // The declaration now open is left out by identity, in addition to the month test
            // below.
            if (!info || info.get() == currentInfo.get()) continue;
            info->GetSDYF(sdyf);
            // Declared: the same test as the cumulative labour manager's, a declaration that succeeded.
            if (sdyf >= current || info->GetSBBZ() != 2) continue;
            funcs->FormatDateText(sdyf, "yyyy年MM月", text);
            // Several declarations of one month give one line. The months 202401, 202401 and
            // 202402 produce two lines, each ended by a line break, in the order LoadDataList
            // delivered them.
            if (seen.insert(text).second) out += text + kCrLf;
        }
    } catch (const std::exception& e) {
        LogError("[" + TraceName("GetHistorySBYFList") + "]" + e.what());
        // Drops the lines gathered so far, so a failure yields an empty list rather than a partial
        // one.
        out.clear();
    }
}

}  // namespace qwt::wagetax

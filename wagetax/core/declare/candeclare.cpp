// The declaration manager's checks before a month is declared: the item checks of the data
// checker reported as one JSON object, the check after an amendment, and the whole-staff check
// (payees of the register without wages or continuous-labour income, and payees with both).
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "kernel/db/transaction.h"
#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/db/sqlbind.h"
#include "kernel/intf/codedict.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/declare/declare_manager.h"
#include "wagetax/core/declare/precheck.h"
#include "wagetax/core/managers/gzxj_support.h"
#include "wagetax/core/records/category_manager.h"
#include "kernel/rules/hostfuncs.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kCheckDbFailed = "执行数据库操作失败，请联系主管税务机关。";
constexpr const char* kCheckCrLf = "\r\n";
constexpr std::int32_t kMessageFile = 2;  // the error text is the path of a message file

// The check run: the key of each check in the JSON object and the check.
using CheckCall = std::function<bool(IYKYJDeclareDataChecker&)>;
// Hands out a static table and its length. The table order is both the order of the checks and the
// order of the keys in the result. "jcht" and "JCHT" differ only in case and are two separate keys
// with different checks, so key handling has to stay case-sensitive.
const std::pair<const char*, CheckCall>* checkRun(std::size_t& count) {
    static const std::pair<const char*, CheckCall> run[] = {
        {"wage", [](IYKYJDeclareDataChecker& c) { return c.CheckWage(); }},
        {"NTBC", [](IYKYJDeclareDataChecker& c) { return c.CheckNTBC(); }},
        {"labor", [](IYKYJDeclareDataChecker& c) { return c.CheckLabor(); }},
        {"laboraccu", [](IYKYJDeclareDataChecker& c) { return c.CheckAccumulateLabor(); }},
        {"Royalty", [](IYKYJDeclareDataChecker& c) { return c.CheckGCSD(); }},
        {"Franchise", [](IYKYJDeclareDataChecker& c) { return c.CheckTXQSYFSD(); }},
        {"qnj", [](IYKYJDeclareDataChecker& c) { return c.CheckQNJ(); }},
        {"njlq", [](IYKYJDeclareDataChecker& c) { return c.CheckNJLQ(); }},
        {"jcht", [](IYKYJDeclareDataChecker& c) { return c.CheckJCHT(); }},
        {"yqfzrsr", [](IYKYJDeclareDataChecker& c) { return c.CheckYQFZRSR(); }},
        {"dwdjxzgsf", [](IYKYJDeclareDataChecker& c) { return c.CheckDWDJXZGSF(); }},
        {"SSDYXSYYLJ", [](IYKYJDeclareDataChecker& c) { return c.CheckSSDYXSYYLJ(); }},
        {"TQTX", [](IYKYJDeclareDataChecker& c) { return c.CheckTQTX(); }},
        {"JCHT", [](IYKYJDeclareDataChecker& c) { return c.DoCalcCheck(ItemCode(&ISDXMCodeDict::Get0108DM)); }},
        {"GRGQJL", [](IYKYJDeclareDataChecker& c) { return c.CheckGQJL(); }},
    };
    count = std::size(run);
    return run;
}

// Gives an empty text when the checker holds no error information, so a failed check still gets
// its key in the JSON object.
std::string checkerMessage(IYKYJDeclareDataChecker& checker) {
    ComPtr<IErrorInfo> error;
    checker.GetErrorInfo(error);
    std::string text;
    if (error) error->GetErrorMsg(text);
    return text;
}

// Sets the position to done × 100 ÷ (count + 1) when that moves it, and lets messages through.
void stepProgress(IProgressView* progress, std::size_t done, std::size_t count) {
    // The extra one avoids a division by zero for an empty list and keeps the result below 100: 3
    // of 3 gives 300 ÷ 4 = 75. The phase's end, not the last step, completes the range.
    const auto position = static_cast<std::int32_t>(done * 100 / (count + 1));
    if (position == progress->GetPosition()) return;
    progress->SetPosition(position);
    progress->ProcessMessages();
}

// Ends a progress phase on every way out of a step.
class ProgressPhase {
public:
    // The view must not be null and must outlive the phase, as it is used again on destruction.
    // Early returns and exceptions end the phase too.
    ProgressPhase(IProgressView* view, std::int32_t from, std::int32_t to) : view_(view) { view_->BeginPhase(from, to); }
    ~ProgressPhase() { view_->EndPhase(); }
    // A copy would end the same phase a second time.
    ProgressPhase(const ProgressPhase&) = delete;
    ProgressPhase& operator=(const ProgressPhase&) = delete;

private:
    IProgressView* view_;  // not owned
};

}  // namespace

// Runs the whole check table against one checker and gathers the text of each failed check under
// its key. The result is true only when no check failed; an exception is recorded through caught
// and counts as a refusal.
bool TYKYJDeclareManager::CanDeclare() {
    TraceScope trace("TYKYJDeclareManager.CanDeclare");
    try {
        bool result = true;
        auto checker = makeCom<TYKYJDeclareDataChecker>(this);
        nlohmann::ordered_json failures = nlohmann::ordered_json::object();
        std::size_t count = 0;
        const auto* run = checkRun(count);
        for (std::size_t i = 0; i < count; ++i) {
            // Every check runs, so that the view shows all that stand in the way at once.
            if (run[i].second(*checker)) continue;
            // Read straight after the failed check, because the same checker goes on to run the
            // next one.
            failures[run[i].first] = checkerMessage(*checker);
            result = false;
        }
        // Stored on success as well, then as the empty object "{}", so the return value and not
        // the error code tells the outcome. The dump keeps Chinese text unescaped, and bytes that
        // are not valid UTF-8 are replaced; the default handling would throw and lose the whole
        // report.
        error_->SetError(1, failures.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        return result;
    } catch (const std::exception& e) {
        caught("CanDeclare", e.what());
        return false;
    }
}

// Chooses the check by the "Check" parameter: the whole-staff check, the check after an amendment,
// or for other values CanDeclare with its bool turned into 0 or -1. The whole-staff check can also
// return 1, so callers must not treat the result as a plain yes or no.
std::int32_t TYKYJDeclareManager::CanDeclareEx(IProgressView* progress, const std::string& params) {
    TraceScope trace("TYKYJDeclareManager.CanDeclareEx");
    try {
        ComPtr<IProgressView> view(progress);
        // Keeps a reference for the length of the call and falls back to the default view, because
        // the checks below use the view without testing it.
        if (!view) view = DefaultProgressView();
        const std::string mode = trim(ParamOf(params, "Check"));
        if (sameText(mode, "WholeClerk")) return WholeClerkCheck(view.get(), mode);
        if (sameText(mode, "AfterAmend")) {
            auto checker = makeCom<TYKYJDeclareDataChecker>(this);
            const std::int32_t result = checker->HasAddTaxItemAfterAmend(view.get());
            ComPtr<IErrorInfo> reason;
            checker->GetErrorInfo(reason);
            // The checker is local to this branch, so its reason is assigned to the manager's own
            // error information, where the caller looks for it.
            if (reason) error_->Assign(reason.get());
            return result;
        }
        return CanDeclare() ? 0 : -1;
    } catch (const std::exception& e) {
        return caught("CanDeclareEx", e.what());
    }
}

// Compares the payee register with the month's wage and continuous-labour rows. 0 means nothing
// was found, 1 that the user may confirm and go on, -1 that the check failed or found something
// that blocks the declaration. The steps share one progress run, in the ranges 0 to 30, 30 to 50,
// 50 to 70 and 70 to 100; the month decides which of the last two take place.
std::int32_t TYKYJDeclareManager::WholeClerkCheck(IProgressView* progress, const std::string&) {
    TraceScope trace("TYKYJDeclareManager.WholeClerkCheck");
    std::int32_t result = -1;
    ProgressRun run(progress);
    run.start("正在检查全员明细数据，请稍候...", 100, "进度");
    PayeeIds wages, labour;
    LabourRows labourRows;
    // Both queries catch their own exceptions and store the reason, so a failure is only passed
    // on. They must come first, since the later checks work on the sets filled here.
    if (QueryWageData(wages, progress) != 0) return -1;
    if (DoQueryLaborData(labourRows, labour, progress) != 0) return -1;
    try {
        std::string sdyf, kjyf;
        SystemMonths(sdyf, kjyf);
        // The months are compared as text, which gives calendar order for year-month text of equal
        // length: "202405" sorts before "202406".
        if (sdyf < kjyf) {
            // A past month: wages and continuous labour of one payee cannot both stand; the
            // missing payees matter only for a normal return.
            result = DoCheckWageLaborFillSameTime(labourRows, wages, progress);
            // A payee with both kinds of income ends the check here, so its message is not
            // overwritten by the one about missing payees.
            if (result != 0) return result;
            ComPtr<IQWT_DeclareInfo> info;
            GetDeclareInfo(info);
            // Without a declaration record, or with an SBLX other than 0, the result stays 0 from
            // the check before.
            if (info && info->GetSBLX() == 0) result = DoWholeClerkCheck(wages, labour, progress);
        } else {
            result = DoWholeClerkCheck(wages, labour, progress);
        }
    } catch (const std::exception& e) {
        caught("WholeClerkCheck", e.what());
        result = -1;
    }
    return result;
}

// Fills the set of payees with at least one wage row of the agent and month. Returns 0 on success,
// also when there are none, and -1 with the reason stored.
std::int32_t TYKYJDeclareManager::QueryWageData(PayeeIds& list, IProgressView* progress) {
    TraceScope trace("TYKYJDeclareManager.QueryWageData");
    try {
        const std::string table = ItemTableOf(CategoryItemManager(&IQWT_YKYJ_CategoryManager::GetGZXJManager).get());
        std::string sdyf;
        GetSDYF(sdyf);
        std::vector<std::vector<std::string>> ids;
        std::string reason;
        // The table name comes from the item manager and is joined into the statement, since a
        // table name cannot be bound; agent and month are bound as parameters. The 1 is the number
        // of columns read, and the loop below relies on it with ids[i][0].
        if (!ReadDeclareRows("SELECT DISTINCT NSRID FROM " + table + " WHERE KJYWRID = ? AND SDYF = ? ",
                             {std::int64_t{RequiredAgentId()}, sdyf}, 1, ids, reason)) {
            error_->SetError(1, DbFailureMessage(kCheckDbFailed, reason));
            // The table, not the statement: the log holds no whole SQL text.
            LogError(Format("TYKYJDeclareManager.QueryWageData 查询【%s】异常，原因：%s。", table, reason));
            return -1;
        }
        ProgressPhase phase(progress, 0, 30);
        list.reserve(ids.size() + 1);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            list.insert(ids[i][0]);
            stepProgress(progress, i + 1, ids.size());
        }
        return 0;
    } catch (const std::exception& e) {
        caught("QueryWageData", e.what());
        return -1;
    }
}

// Reads the rows of three continuous-labour items and fills two results: the rows with their item
// code, which the both-incomes check needs for its message, and the set of payees, which the
// missing-payee check looks up.
std::int32_t TYKYJDeclareManager::DoQueryLaborData(LabourRows& rows, PayeeIds& list, IProgressView* progress) {
    TraceScope trace("TYKYJDeclareManager.DoQueryLaborData");
    try {
        ProgressPhase phase(progress, 30, 50);
        const std::string table = ItemTableOf(CategoryItemManager(&IQWT_YKYJ_CategoryManager::GetLWBCManager).get());
        std::string sdyf;
        GetSDYF(sdyf);
        std::vector<std::vector<std::string>> found;
        std::string reason;
        if (!ReadDeclareRows(" SELECT NSRID, SDXM FROM " + table + " WHERE KJYWRID = ? AND SDYF = ? AND SDXM IN (?, ?, ?) ",
                             {std::int64_t{RequiredAgentId()}, sdyf, ItemCode(&ISDXMCodeDict::Get0402DM),
                              ItemCode(&ISDXMCodeDict::Get0403DM), ItemCode(&ISDXMCodeDict::Get0489DM)},
                             2, found, reason)) {
            error_->SetError(1, DbFailureMessage(kCheckDbFailed, reason));
            LogError(Format("TYKYJDeclareManager.DoQueryLaborData 查询【%s】异常，原因：%s。", table, reason));
            return -1;
        }
        // The strings are moved out, so found must not be read afterwards. Each row holds the two
        // columns asked for in the query.
        for (auto& row : found) rows.emplace_back(std::move(row[0]), std::move(row[1]));
        list.reserve(rows.size() + 1);
        // Several rows of one payee become a single entry in the set, while rows keeps them all.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            list.insert(rows[i].first);
            stepProgress(progress, i + 1, rows.size());
        }
        return 0;
    } catch (const std::exception& e) {
        caught("DoQueryLaborData", e.what());
        return -1;
    }
}

// Looks for labour rows whose payee also has wages. Returns 0 when there are none, otherwise -1
// with the findings in a message file.
std::int32_t TYKYJDeclareManager::DoCheckWageLaborFillSameTime(const LabourRows& rows, const PayeeIds& wages,
                                                               IProgressView* progress) {
    TraceScope trace("TYKYJDeclareManager.DoCheckWageLaborFillSameTime");
    try {
        ProgressPhase phase(progress, 50, 70);
        ComPtr<INsrItems> payees = gzxj::RegisterPayees();
        std::string findings;
        int count = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto& [nsrid, sdxm] = rows[i];
            // The register is searched only for payees who have wages. One who is not in the
            // register yields no finding, as there is no entry to take the name and document from.
            const int at = wages.count(nsrid) ? payees->IndexOfNSRID(nsrid) : -1;
            ComPtr<INsrItem> payee;
            if (at >= 0) payees->GetItem(at, payee);
            if (payee) {
                ++count;
                findings += kCheckCrLf + DeclarePayeeLine(payee.get()) +
                            Format("：不能同时填报“正常工资薪金所得”和“%s”。", IncomeItemName(sdxm));
            }
            stepProgress(progress, i + 1, rows.size());
        }
        if (count == 0) return 0;
        const std::string text = "以下" + std::to_string(count) + "位纳税人同时填写了“正常工资薪金所得”" +
                                 "和“劳务报酬（保险营销员、证券经纪人、其他连续劳务）所得”，请确认。" + kCheckCrLf +
                                 std::string(51, '-') + findings;
        // The error text is the path returned by the writer, not the message; kMessageFile tells
        // the reader to open it.
        error_->SetError(kMessageFile, WriteDeclareMessageFile(text));
        return -1;
    } catch (const std::exception& e) {
        caught("DoCheckWageLaborFillSameTime", e.what());
        return -1;
    }
}

// Walks the register for payees employed in the month who lack the rows their employment type
// calls for, and writes them to one message file. Missing payees with a resident identity card
// give -1; if none of the missing has one, the result is 1 and the user may continue. No missing
// payee gives 0 and leaves the error information untouched.
std::int32_t TYKYJDeclareManager::DoWholeClerkCheck(const PayeeIds& wages, const PayeeIds& labour,
                                                    IProgressView* progress) {
    TraceScope trace("TYKYJDeclareManager.DoWholeClerkCheck");
    try {
        ProgressPhase phase(progress, 70, 100);
        std::string sdyf, kjyf;
        SystemMonths(sdyf, kjyf);
        const double firstDay = RequireBaseFuncs()->MonthTextToDate(sdyf);
        // Zero is taken as an unreadable month. The throw is caught in this method and ends in -1,
        // before the date could be used as a limit below.
        if (firstDay == 0) throw std::runtime_error("所得月份【" + sdyf + "】无效。");
        const std::int32_t employee = EmploymentTypeCode(&IRZSGCYLXCodeDict::GetEmployeeCode);
        const std::int32_t agent = EmploymentTypeCode(&IRZSGCYLXCodeDict::GetInsuranceAgentCode);
        const std::int32_t broker = EmploymentTypeCode(&IRZSGCYLXCodeDict::GetSecuritiesBrokerCode);
        const std::int32_t intern = EmploymentTypeCode(&IRZSGCYLXCodeDict::GetInternCode);
        // Stays empty when the document dictionary is not available. Then nobody counts as a
        // resident, and missing payees lead to 1 rather than -1.
        std::string residentCard;
        if (auto types = GetCodeDict(&ICodeDictService::GetZZLXCodeDict)) types->GetJMSFZDM(residentCard);
        // Interns owe continuous-labour records from July 2020 on.
        const bool internsCount = !(sdyf < "202007");

        ComPtr<INsrItems> payees = gzxj::RegisterPayees();
        const int total = payees->GetCount();
        std::string wageLines, labourLines;
        // u counts employees without wages and j the resident card holders among them; c and k do
        // the same for the continuous-labour types. So j never exceeds u, nor k exceeds c.
        int u = 0, j = 0, c = 0, k = 0;
        for (int i = 0; i < total; ++i) {
            ComPtr<INsrItem> payee;
            payees->GetItem(i, payee);
            // Called before the filters, so that payees passed over move the progress as well.
            stepProgress(progress, static_cast<std::size_t>(i), static_cast<std::size_t>(total));
            if (!payee || payee->GetNSRZT() != 0) continue;
            const TDateTime left = payee->GetLZRQ();
            // MinDateTime stands for no leaving date. For the month 202405 a payee who left on 30
            // April 2024 is passed over, one who left on 1 May still counts.
            if (left.value != MinDateTime.value && left.value < firstDay) continue;
            // Compares whole months: for 202405 a hire on 31 May 2024 counts, one on 1 June does
            // not.
            const bool hired = !(formatDateTime("yyyyMM", payee->GetRZSGRQ()) > sdyf);
            if (!hired) continue;
            std::string nsrid, xm, zzlx, zzhm;
            payee->GetNSRID(nsrid);
            payee->GetXM(xm);
            payee->GetZZLX(zzlx);
            payee->GetZZHM(zzhm);
            const std::string line =
                Format("姓名:【%s】证件类型:【%s】证件号码:【%s】", xm, DocumentTypeName(zzlx), zzhm) + kCheckCrLf;
            const bool resident = !residentCard.empty() && zzlx == residentCard;
            const std::int32_t type = payee->GetRZSGLX();
            if (type == employee && !wages.count(nsrid)) {
                ++u;
                wageLines += line;
                if (resident) ++j;
            }
            // The employment type decides which set is looked up, so a broker with wage rows but
            // no labour rows is still listed.
            if ((type == agent || type == broker || (type == intern && internsCount)) && !labour.count(nsrid)) {
                ++c;
                labourLines += line;
                if (resident) ++k;
            }
        }
        if (u == 0 && c == 0) return 0;
        std::int32_t result = 0;
        if (u > 0) {
            // The heading goes in front of the gathered lines, and its wording depends on whether
            // a resident is among them.
            if (j == 0) {
                wageLines = Format("以下%d名人员未填写正常工资薪金所得，若是居民的需进行综合所得申报。若是非居民的请确保在"
                                   "非居民所得申报无住所个人正常工资薪金，以免影响员工的纳税记录和后续累计算税。",
                                   u) +
                            kCheckCrLf + wageLines;
                result = 1;
            } else {
                wageLines = Format("以下%d名人员未填写正常工资薪金所得，其中%d名人员的证件类型为居民身份证，需进行综合所"
                                   "得申报。其余人员若属于居民的要进行综合所得申报，非居民的请确保在非居民所得申报无住所"
                                   "个人正常工资薪金，以免影响员工的纳税记录和后续累计算税。",
                                   u, j) +
                            kCheckCrLf + wageLines;
                result = -1;
            }
        }
        if (c > 0) {
            if (k == 0) {
                labourLines = Format("以下%d名人员未填写保险营销员/证券经纪人佣金收入/其他连续劳务报酬，若是居民的需进行综"
                                     "合所得申报，没有产生收入的可以零申报，以免影响员工的纳税记录和后续累计算税。",
                                     c) +
                              kCheckCrLf + labourLines;
                // Set only when the wage part found nothing, so that an earlier -1 is not
                // softened. With u = 2, j = 1, c = 3 and k = 0 the result stays -1.
                if (u == 0) result = 1;
            } else {
                labourLines = Format("以下%d名人员未填写保险营销员/证券经纪人佣金收入/其他连续劳务报酬，其中%d名人员的证件"
                                     "类型为居民身份证，需进行综合所得申报，没有产生收入的可以零申报，以免影响员工的纳税记"
                                     "录和后续累计算税。",
                                     c, k) +
                              kCheckCrLf + labourLines;
                // Overrides a 1 from the wage part: one resident without labour rows is enough to
                // block.
                result = -1;
            }
        }
        std::string text;
        if (u > 0 && c > 0) text = wageLines + kCheckCrLf + std::string(51, '-') + kCheckCrLf + labourLines;
        else text = u > 0 ? wageLines : labourLines;
        // The offer to continue is added only when nothing blocks; with -1 the text ends after the
        // lists.
        if (result == 1) text += std::string(kCheckCrLf) + "确定继续申报的请点击【继续申报】。";
        error_->SetError(kMessageFile, WriteDeclareMessageFile(text));
        return result;
    } catch (const std::exception& e) {
        caught("DoWholeClerkCheck", e.what());
        return -1;
    }
}

}  // namespace qwt::wagetax

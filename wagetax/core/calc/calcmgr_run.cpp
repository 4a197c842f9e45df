// The calculation manager's construction, the run over the whole month, the clean-up of stale
// results, the deletion of results whose payee is gone, and the parameterised and selected-payee
// calculation.
#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <utility>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/getters.h"
#include "kernel/info/errorinfo.h"
#include "kernel/info/progress.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/codedict.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/sqltext.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/calc/calcmgr.h"
#include "wagetax/core/calc/calcrecord.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/calc/pretaxitem.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/globalaccess.h"
#include "kernel/rules/hostfuncs.h"
#include "wagetax/core/records/itemchecks.h"

namespace qwt::wagetax {

namespace {

// An error with this code carries what WriteTempReport returned for the collected messages, not
// the messages themselves. With code 1 the text is the message.
constexpr std::int32_t kFailureFile = 2;

constexpr const char* kCalcText = "正在计算税款，请稍候...";
constexpr const char* kNotSubmitted =
    "当前申报表中，存在人员报送状态不是【报送成功】的人员，请先通过【人员信息采集】功能报送成功后，"
    "再进行税款计算或切换为离线算税方式。";
constexpr const char* kJcfyRefused = "参数传递异常：非往期更正不可选择不计算累计减除费用";
constexpr const char* kNothingToDelete = "未指定待删除数据。";
// The three places are filled in this order: the payee's name, the name of the document type and
// the document number.
constexpr const char* kStillValid = "姓名【%s】证件类型【%s】证件号码【%s】税款数据有效，不可删除。";
constexpr const char* kSelectedOnly = "仅支持对%s和%s所得进行选中人员税款计算";
constexpr const char* kSelectedLabour = "劳务报酬(保险营销员、证券经纪人)";
constexpr const char* kCalcFailed = "税款计算失败。";
constexpr const char* kNoPayeeId = "所得月份【%s】所得项目【%s】的税款数据未关联纳税人，无法删除。";

// The clean-up conditions hold the code quoted (" AND SDXM = 'code'"); the statements bind it.
std::string conditionCode(const std::string& condition) {
    // Takes the text between the first and the last quote. A condition without two quotes gives an
    // empty code.
    const auto first = condition.find('\'');
    const auto last = condition.rfind('\'');
    if (first == std::string::npos || last <= first) return {};
    std::string code;
    for (auto i = first + 1; i < last; ++i) {
        code += condition[i];
        // A quote inside the code was doubled when the condition was written, so one of the pair
        // is skipped: 'a''b' gives a'b. The bound value must be the plain code, since no quoting
        // is undone when a value is bound.
        if (condition[i] == '\'' && i + 1 < last && condition[i + 1] == '\'') ++i;
    }
    return code;
}

// The map is searched by the exact table name, and the first match counts. CleanDirtyData takes an
// empty answer as a sign to pass over the table.
std::string detailTableFor(const std::vector<std::pair<std::string, std::string>>& map, const std::string& result) {
    for (const auto& [name, value] : map)
        if (name == result) return value;
    return {};
}

// Begins the operation's transaction; false with the database failure recorded.
bool beginTrans(std::optional<TransactionGuard>& trans, IDBMechanism* db, IErrorInfo* error, const char* operation) {
    // The guard is placed in the caller's optional, so the transaction lasts as long as that
    // variable. After a failed start the guard is present but not opened, which endTrans
    // recognises.
    trans.emplace(db, false);
    if (trans->opened()) return true;
    LogError(Format("%s 开启事务失败，原因：%s。", CalcTag(operation), trans->failure()));
    error->SetError(1, trans->failureMessage(kDbFailed));
    return false;
}

// Ends a transaction the operation began: result -1 rolls back, anything else commits; a commit
// that fails rolls back and turns the result into -1, since nothing of it was stored.
std::int32_t endTrans(std::optional<TransactionGuard>& trans, std::int32_t result, IErrorInfo* error,
                      const char* operation) {
    // A transaction that never began leaves nothing to commit, so the caller's result passes
    // through unchanged. This lets callers use endTrans after a failed beginTrans too.
    if (!trans || !trans->opened()) return result;
    try {
        if (result == -1) {
            // Destroying the guard without a commit is what rolls the work back.
            trans.reset();
            return result;
        }
        // A result of 1, some payees failed, is committed like 0, so what was calculated for the
        // other payees stays.
        if (trans->commit()) return result;
        LogError(Format("%s 提交事务失败，原因：%s。", CalcTag(operation), trans->failure()));
        error->SetError(1, trans->failureMessage(kDbFailed));
    } catch (const std::exception& e) {
        ReportCaught(error, CalcTag(operation), e.what());
    }
    return -1;
}

// The yearly basic-deduction list of the current agent and year; a list that does not come back
// is replaced by an empty one. False with the list manager's error taken over.
bool loadJcfyList(IErrorInfo* error, IProgressView* view, ComPtr<IQWT_YKYJ_Jcfy6wItems>& out) {
    out = nullptr;
    ComPtr<IInterface> instance;
    GetJcfy6wManager(instance);
    ComPtr<IQWT_YKYJ_Jcfy6wManager> manager;
    As(instance, manager);
    if (!manager) {
        error->SetError(1, "创建预扣预缴扣除6W管理接口失败！");
        return false;
    }
    // The list manager keeps its own error info. Its cause is copied into the caller's, and a
    // general message is used only if it has none to give.
    if (manager->LoadData(out, view) != 0) {
        ComPtr<IErrorInfo> cause;
        manager->GetErrorInfo(cause);
        if (cause)
            error->Assign(cause.get());
        else
            error->SetError(1, "加载扣除6万元减除费用名单失败。");
        return false;
    }
    // No list is not treated as a failure: the accumulations receive an empty one, so they need
    // not deal with a null pointer. Only when even that cannot be made does the load fail.
    if (!out) manager->NewJcfy6wItems(out);
    if (!out) {
        error->SetError(1, "加载扣除6万元减除费用名单失败。");
        return false;
    }
    return true;
}

// A result table paired with the item whose detail table it is compared with.
struct ResultOf {
    const char* table;
    CalcItemKind kind;
};

// Wage and labour appear twice because each has two result tables that are checked against one
// detail table. The constructor turns these pairs into detailTables_, which CleanDirtyData
// searches by result table. A result table that is cleaned up needs an entry here, or its clean-up
// is passed over.
constexpr ResultOf kDetailMap[] = {
    {kGzxjFcb, CalcItemKind::Wage},
    {kGzxjJsb, CalcItemKind::Wage},
    {kNjlqJsb, CalcItemKind::NJLQ},
    {kJchtJsb, CalcItemKind::JCLDHTYCXBC},
    {kTqtxJsb, CalcItemKind::TQTX},
    {kQnjJsb, CalcItemKind::QNJ},
    {kGqjlJsb, CalcItemKind::GQJL},
    {kFgzxjLjJsb, CalcItemKind::Labor},
    {kFgzxjJsb, CalcItemKind::Labor},
    {kYqfzrsrJsb, CalcItemKind::YQFZRSR},
    {kDwdjxzgsfJsb, CalcItemKind::DWDJXZGSF},
    {kNtbcJsb, CalcItemKind::NTBC},
    {kSsdyxsyyljJsb, CalcItemKind::SSDYXSYYLJ},
};

using CodeReader = void (ISDXMCodeDict::*)(std::string&);

// One clean-up step: a result table and, optionally, the reader of the item code it is limited to.
struct Cleanup {
    const char* table;
    CodeReader code;  // none: the whole table
};

// Tables shared by several items are cleaned code by code. A payee who still has details of one
// code but none of another then loses the results of the second, which a check over the whole
// table would keep. The number of entries also sets the steps of the progress bar in
// CleanDirtyData.
const Cleanup kCleanups[] = {
    {kGzxjFcb, nullptr},
    {kGzxjJsb, nullptr},
    {kNjlqJsb, nullptr},
    {kJchtJsb, nullptr},
    {kTqtxJsb, nullptr},
    {kQnjJsb, nullptr},
    {kGqjlJsb, nullptr},
    {kYqfzrsrJsb, nullptr},
    {kFgzxjJsb, &ISDXMCodeDict::Get0500DM},
    {kFgzxjJsb, &ISDXMCodeDict::Get0600DM},
    {kFgzxjJsb, &ISDXMCodeDict::Get0401DM},
    {kFgzxjJsb, &ISDXMCodeDict::Get0499DM},
    {kFgzxjLjJsb, &ISDXMCodeDict::Get0402DM},
    {kFgzxjLjJsb, &ISDXMCodeDict::Get0403DM},
    {kFgzxjLjJsb, &ISDXMCodeDict::Get0489DM},
    {kDwdjxzgsfJsb, nullptr},
    {kNtbcJsb, nullptr},
    {kSsdyxsyyljJsb, nullptr},
};

// A deletion prepared by DoDeleteInvalidItem. The statements are collected first and then run
// together in one transaction.
struct Statement {
    std::string sql;
    SqlValues values;
};

// Steps 3 to 7 of the month's run, inside its transaction: the submission check of the online
// source, the basic-deduction list, the payees to calculate and the eleven accumulations.
std::int32_t runMonth(TYKYJTaxCalcManager& m, CalcRun& run, const std::string& params, IProgressView* view) {
    // The error info is the manager's own, shared with the accumulations, so MessageOf(error)
    // further down reads what a step has just recorded. The answer is 0 when no payee failed, 1
    // when some did and -1 when the run must be rolled back.
    IErrorInfo* error = m.errorInfo();
    auto previous = GetPreviousTaxManager();
    // The submission check belongs to the online source only. With another source, or without a
    // previous-tax manager, the calculation starts at once.
    if (previous && previous->GetTaxBaseSource() == TTaxBaseSource::tbsOnline) {
        auto declare = CalcDeclareManager();
        if (!declare) throw ServiceError("创建申报管理接口失败！");
        ComPtr<IStringList> nsrids;
        GetListFactory()->NewStringList(nsrids);
        if (declare->LoadAllNsridListBySDYF(SystemIncomeMonth(), nsrids, view) != 0) {
            ComPtr<IErrorInfo> cause;
            declare->GetErrorInfo(cause);
            if (cause)
                error->Assign(cause.get());
            else
                error->SetError(1, kDbFailed);
            return -1;
        }
        ComPtr<ITaxNsrManager> register_ = TryGetTaxNsrManager();
        if (!register_) throw ServiceError("创建纳税人管理接口失败！");
        // Payees whose submission failed stop the run before anything is calculated, with a
        // message telling the user what to do first.
        if (register_->HasDeclareFailData(nsrids.get(), view)) {
            error->SetError(1, kNotSubmitted);
            return -1;
        }
    }

    ComPtr<IQWT_YKYJ_Jcfy6wItems> jcfy;
    if (!loadJcfyList(error, view, jcfy)) return -1;
    // Only the number of the payees to calculate is wanted here: counted, not listed.
    std::int32_t pending = 0;
    try {
        // The empty function is allowed because a counter is passed, and PendingPayees then does
        // not call it. Its exceptions are caught here, so that they are reported under
        // UnCalcClerkList and not as a failure of the whole calculation.
        if (!m.PendingPayees(run, {}, &pending)) return -1;
    } catch (const std::exception& e) {
        ReportCaught(error, CalcTag("UnCalcClerkList"), e.what());
        return -1;
    }
    // The progress started with a maximum of 100. From here on it is measured in payees.
    view->SetMax(pending);

    using Step = std::function<std::int32_t(std::int32_t& failures, std::int32_t& total)>;
    // Mind the order of the arguments: the wage and non-wage accumulations take failures before
    // total, the nine others total before failures. Both are plain integers, so the compiler would
    // not notice an exchange, and the loop below would judge the step by the wrong number.
    const Step steps[] = {
        [&](std::int32_t& f, std::int32_t& t) { return m.AccumulateWage(run, nullptr, params, jcfy.get(), view, f, t); },
        [&](std::int32_t& f, std::int32_t& t) {
            return m.AccumulateNonWage(run, nullptr, params, jcfy.get(), view, f, t);
        },
        [&](std::int32_t& f, std::int32_t& t) { return m.AccumulateQNJ(run, t, f, view); },
        [&](std::int32_t& f, std::int32_t& t) { return m.AccumulateNJLQ(run, t, f, view); },
        [&](std::int32_t& f, std::int32_t& t) { return m.AccumulateTQTX(run, t, f, view); },
        [&](std::int32_t& f, std::int32_t& t) { return m.AccumulateJCHT(run, t, f, view); },
        [&](std::int32_t& f, std::int32_t& t) { return m.AccumulateGQJL(run, t, f, view); },
        [&](std::int32_t& f, std::int32_t& t) { return m.AccumulateYQFZESR(run, t, f, view); },
        [&](std::int32_t& f, std::int32_t& t) { return m.AccumulateDWDJXZGSF(run, t, f, view); },
        [&](std::int32_t& f, std::int32_t& t) { return m.AccumulateNTBC(run, t, f, view); },
        [&](std::int32_t& f, std::int32_t& t) { return m.AccumulateSSDYXSYYLJ(run, t, f, view); },
    };
    std::int32_t failed = 0;
    std::string collected;
    for (const auto& step : steps) {
        // The counters start anew for each step, because the test below must see the failures of
        // this accumulation alone.
        std::int32_t failures = 0, total = 0;
        const std::int32_t answer = step(failures, total);
        // The text is fetched right after the step, before a later one can replace the message in
        // the shared error info.
        if (answer != 0) collected += MessageOf(error);
        // A negative answer with at least one failed payee does not end the run. The other items
        // are still calculated, and the failures are told at the end.
        if (answer < 0 && failures < 1) {
            // The accumulation stopped before any payee (no manager, a failed statement, no
            // previous months): its item went uncalculated, so the run must not pass for done.
            error->SetError(1, collected.empty() ? std::string(kCalcFailed) : collected);
            return -1;
        }
        if (failures > 0) failed += failures;
    }
    // With two failed payees in the wage step and none elsewhere, failed is 2, the collected
    // messages go to a report and the answer is 1. The caller then commits, so the other payees'
    // results are kept.
    if (failed < 1) return 0;
    try {
        error->SetError(kFailureFile, WriteTempReport(collected));
    } catch (const std::exception& e) {
        // Without the file the messages still reach the user; the stored results stay.
        LogError("[TYKYJTaxCalcManager.DoCalcTax]" + std::string(e.what()));
        error->SetError(1, collected);
    }
    return 1;
}

// The result tables and the previous-period table holding no row of the current agent's month
// (checked inside the run's transaction).
std::set<std::string> tablesWithoutMonth(CalcRun& run) {
    std::set<std::string> fresh;
    // Agent and month are the same for all the tables, so one value list serves the whole loop.
    const SqlValues key{run.agent(), run.month()};
    for (const char* table : {kGzxjJsb, kGzxjFcb, kFgzxjJsb, kFgzxjLjJsb, kQnjJsb, kNjlqJsb, kJchtJsb, kTqtxJsb,
                              kGqjlJsb, kYqfzrsrJsb, kDwdjxzgsfJsb, kNtbcJsb, kSsdyxsyyljJsb, kWyljb}) {
        ComPtr<IDBQuery> query = run.newQuery();
        std::string error;
        // Only the presence of a row matters, so the statement asks for a constant and stops at
        // the first match.
        const std::string sql = std::string("SELECT 1 FROM ") + table + " WHERE KJYWRID = ? AND SDYF = ? LIMIT 1";
        if (!OpenBound(query.get(), sql, key, error)) continue;  // unknown: the usual replacement
        if (query->Eof()) fresh.insert(table);
        query->Close();
    }
    return fresh;
}

}  // namespace

TYKYJTaxCalcManager::TYKYJTaxCalcManager() {
    try {
        // The error info is created before everything else, since the second block reports its own
        // failures through it.
        errorInfo_ = CreateErrorInfo();
    } catch (const std::exception& e) {
        LogError(std::string("[TYKYJTaxCalcManager.Create]") + e.what());
    }
    // Without the host's export the kernel's own class serves: every failure must be told.
    if (!errorInfo_) errorInfo_ = makeCom<TErrorInfo>();
    try {
        // The codes are stored in the order of the CalcItemKind values, one for each kind. If
        // reading a code raises an exception, the lists stay as far as they were filled, and
        // loadData then refuses a code that is not in validCodes_.
        for (int i = 0; i < kCalcItemKindCount; ++i) validCodes_.push_back(ItemCodeOf(static_cast<CalcItemKind>(i)));
        for (const auto& entry : kDetailMap) detailTables_.emplace_back(entry.table, DetailTableOf(entry.kind));
        for (const auto& entry : kCleanups)
            cleanupConditions_.emplace_back(
                entry.table, entry.code ? FormatSQL(" AND SDXM = %q", ItemCode(entry.code)) : std::string());
    } catch (const std::exception& e) {
        // The factory's creator must not raise: the manager stands, its error tells why.
        ReportCaught(errorInfo_.get(), CalcTag("Create"), e.what());
    }
}

TYKYJTaxCalcManager::~TYKYJTaxCalcManager() = default;

// Calculates the whole month without parameters. amendFlag_ is not set here: the run takes it as
// it stands, while the overload with parameters determines it first.
std::int32_t TYKYJTaxCalcManager::CalcTax(IProgressView* progress) {
    TraceScope trace(CalcTag("CalcTax"));
    try {
        // The temporary view lives until the call has returned, so passing its raw pointer is
        // enough.
        return DoCalcTax(std::string(), ViewOr(progress).get());
    } catch (const std::exception& e) {
        ReportCaught(errorInfo_.get(), CalcTag("CalcTax"), e.what());
    }
    return -1;
}

// The whole month is one transaction: 0 means that all went well, 1 that some payees failed and
// the rest was stored, -1 that nothing was stored. The variables are declared outside the try
// block so that the transaction can still be ended after an exception, and their order fixes the
// order in which they are released.
std::int32_t TYKYJTaxCalcManager::DoCalcTax(const std::string& params, IProgressView* progress) {
    TraceScope trace(CalcTag("DoCalcTax"));
    const auto started = std::chrono::steady_clock::now();
    std::int32_t result = -1;
    ComPtr<IProgressView> view;
    // Optional, so that the run is constructed inside the try block and a failure to open it is
    // reported like any other.
    std::optional<CalcRun> run;
    // The connection's page cache while the month is computed (a workflow holds it wide from its
    // download on): with the engine's small cache every detail and result page the run reads and
    // rewrites over and over is decrypted and encrypted again each time. Declared before the run:
    // given back once the run's database is done.
    std::optional<WidePageCache> cache;
    std::optional<TransactionGuard> trans;  // after the run: ends before the run's database goes
    try {
        view = ViewOr(progress);
        view->Start(kCalcText, 100, kProgressCaption);
        run.emplace();
        cache.emplace(run->db(), WidePageCache::kMonthKibibytes);
        run->setAmend(amendFlag_);
        // A previous-period list handed over earlier is reused only if it has the expected class
        // and was stored for this very agent and month. A list of another month would bring wrong
        // accumulated amounts into the calculation. A null pointer fails the cast and is passed
        // over.
        if (auto* list = dynamic_cast<TYKYJPreviousTaxItems*>(handedPrevious_.get());
            list && list->storedAs(run->agent(), run->month()))
            run->setStoredPrevious(handedPrevious_);
        if (beginTrans(trans, run->db(), errorInfo_.get(), "DoCalcTax")) {
            // Looked up once the transaction is open and before the first accumulation writes,
            // because the answer describes the tables as they are before this run.
            run->setFreshTables(tablesWithoutMonth(*run));
            // Set while the accumulations run and cleared below on success and failure alike,
            // since the catch block falls through to that line.
            busy_ = true;
            result = runMonth(*this, *run, params, view.get());
        }
    } catch (const std::exception& e) {
        ReportCaught(errorInfo_.get(), CalcTag("DoCalcTax"), e.what());
        result = -1;
    }
    busy_ = false;
    // Outside the try block, so an exception, which has set the result to -1, leads to a rollback
    // here. A failed commit also changes the result to -1.
    result = endTrans(trans, result, errorInfo_.get(), "DoCalcTax");
    if (view) view->Finish();
    // Taken after the commit, so the logged time includes writing the results. The steady clock is
    // not affected by changes to the system time.
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    LogInfoFmt("TYKYJTaxCalcManager.DoCalcTax 计税耗时：%d毫秒。", static_cast<long long>(elapsed));
    return result;
}

// Deletes the month's results that no longer have a detail row, in one transaction. Each return of
// false after the transaction began leaves the guard uncommitted, so the deletions already made
// are rolled back with it.
bool TYKYJTaxCalcManager::CleanDirtyData(const std::string& sdyf, IProgressView* progress) {
    TraceScope trace(CalcTag("CleanDirtyData"));
    // Declared before the guard, so the guard is destroyed first and can still reach the database
    // for its rollback.
    ComPtr<IDBMechanism> db;
    std::optional<TransactionGuard> trans;
    try {
        auto view = ViewOr(progress);
        db = CalcDB();
        ComPtr<IDBCommand> command;
        db->NewCommand(0, command);
        if (!beginTrans(trans, db.get(), errorInfo_.get(), "CleanDirtyData")) return false;
        const std::int64_t agent = CurrentAgentId();
        // Returns false itself, so that a failing statement can be reported and the method left in
        // one line.
        auto failed = [&](const std::string& sql, const std::string& error, const std::string& message) {
            errorInfo_->SetError(1, message);
            LogError(Format("TYKYJTaxCalcManager.CleanDirtyData 执行SQL【%s】异常，原因：%s。", sql, error));
            return false;
        };
        const int count = static_cast<int>(cleanupConditions_.size());
        for (int i = 0; i < count; ++i) {
            const auto& [table, condition] = cleanupConditions_[i];
            const std::string detail = detailTableFor(detailTables_, table);
            if (!detail.empty()) {
                const std::string code = conditionCode(condition);
                const std::string cond = condition.empty() ? std::string() : std::string(" AND SDXM = ?");
                // The condition stands both in the deletion and in its subselect, so the values
                // are needed twice: four without a code, agent, month, agent, month, and six with
                // the code after each month.
                SqlValues values{agent, sdyf};
                if (!cond.empty()) values.emplace_back(code);
                values.emplace_back(agent);
                values.emplace_back(sdyf);
                if (!cond.empty()) values.emplace_back(code);
                // The code is also compared inside the subselect. A payee with a result for one
                // code and details only for another is therefore not found there, and the result
                // is deleted.
                const std::string sql = "DELETE FROM " + table + " WHERE KJYWRID = ? AND SDYF = ? " + cond +
                                        " AND  NSRID NOT IN (SELECT NSRID FROM " + detail +
                                        " WHERE KJYWRID = ? AND SDYF = ? " + cond + ")";
                std::string error;
                if (!ExecBound(command.get(), sql, values, error)) return failed(sql, error, kInitFailed);
            }
            // Counted from i + 1 so that the last step reaches 100. With the eighteen conditions
            // the first step gives 100 / 18 = 5 and the ninth 50. An empty list skips the loop, so
            // there is no division by zero.
            const std::int32_t position = (i + 1) * 100 / count;
            if (position != view->GetPosition()) view->SetPosition(position);
            view->ProcessMessages();
        }
        // One-off labour results whose detail row is gone, of the month asked for. A detail row
        // without a row id counts as the empty id the results hold, so that it neither keeps
        // every orphan (NOT IN over a NULL is never true) nor loses its own result.
        const std::string sql = std::string(" DELETE FROM ") + kFgzxjJsb +
                                " WHERE KJYWRID = ? AND SDYF = ?  AND WYID NOT IN (SELECT IFNULL(WYID, '') FROM " +
                                DetailTableOf(CalcItemKind::Labor) +
                                " WHERE KJYWRID = ? AND SDYF = ?)";
        std::string error;
        // The loop above looks at payees, this statement at single payments. When a payee had two
        // one-off payments and one was removed, the payee is still among the details and the loop
        // keeps both results. The comparison by WYID removes the one left over.
        if (!ExecBound(command.get(), sql, {agent, sdyf, agent, sdyf}, error))
            return failed(sql, error, DbFailureMessage(kDbFailed, error));
        return endTrans(trans, 0, errorInfo_.get(), "CleanDirtyData") == 0;
    } catch (const std::exception& e) {
        ReportCaught(errorInfo_.get(), CalcTag("CleanDirtyData"), e.what());
    }
    return false;
}

// Deletes the given results one by one, each in its own transaction, so a refused one does not
// undo the others. The answer is 0 without messages, 1 with messages for some items and -1 for a
// missing or empty list or an exception.
std::int32_t TYKYJTaxCalcManager::DeleteInvalidItems(IYKYJCalcItems* items) {
    TraceScope trace(CalcTag("DeleteInvalidItems"));
    try {
        if (!items || items->GetCount() == 0) {
            errorInfo_->SetError(1, kNothingToDelete);
            LogError(Format("TYKYJTaxCalcManager.DeleteInvalidItems 参数AItems = nil【%s】", BoolText(items != nullptr)));
            return -1;
        }
        std::string messages;
        for (int i = 0; i < items->GetCount(); ++i) {
            ComPtr<IYKYJCalcItem> item;
            items->GetItem(i, item);
            if (!item) continue;
            std::string message;
            // A false answer with a message is collected and the loop goes on. The messages are
            // joined by line breaks into a single error at the end.
            if (DoDeleteInvalidItem(item.get(), message) || message.empty()) continue;
            if (!messages.empty()) messages += kCrLf;
            messages += message;
        }
        if (messages.empty()) return 0;
        errorInfo_->SetError(1, messages);
        return 1;
    } catch (const std::exception& e) {
        ReportCaught(errorInfo_.get(), CalcTag("DeleteInvalidItems"), e.what());
    }
    return -1;
}

// Deletes the stored results of one row and answers true once the deletion is committed. Otherwise
// message tells why, for the list that DeleteInvalidItems puts together.
bool TYKYJTaxCalcManager::DoDeleteInvalidItem(IYKYJCalcItem* item, std::string& message) {
    TraceScope trace(CalcTag("DoDeleteInvalidItem"));
    message.clear();
    ComPtr<IDBMechanism> db;
    std::optional<TransactionGuard> trans;
    try {
        if (!item) return false;
        ComPtr<INsrItem> payee;
        item->GetNsrItem(payee);
        // A payee with state 0 still counts as valid, and the results are protected. A row without
        // a payee, or with one in another state, may be deleted.
        if (payee && payee->GetNSRZT() == 0) {
            std::string xm, zzlx, zzhm, typeName;
            payee->GetXM(xm);
            payee->GetZZLX(zzlx);
            payee->GetZZHM(zzhm);
            ComPtr<IZZLXCodeDict> types;
            GetCodeDictService()->GetZZLXCodeDict(types);
            // Without the code dictionary the type's name stays empty, but the refusal is still
            // given.
            if (types) types->GetNameByCode(zzlx, typeName);
            message = Format(kStillValid, xm, typeName, zzhm);
            return false;
        }

        std::string sdyf, nsrid, sdxm, sdzm;
        item->GetSDYF(sdyf);
        item->GetNSRID(nsrid);
        item->GetSDXM(sdxm);
        item->GetSDZM(sdzm);
        if (nsrid.empty()) {
            // A record that lost its payee id would match no stored row: say so rather than
            // report a deletion that did not happen.
            message = Format(kNoPayeeId, sdyf, sdxm);
            return false;
        }
        const std::int64_t agent = CurrentAgentId();
        // Covers the tables in which one payee can have results of several codes. The table name
        // comes from a constant, and the values are bound.
        auto remove = [&](const char* table, const std::string& code) {
            return Statement{std::string("DELETE FROM ") + table +
                                 " WHERE KJYWRID = ? AND SDYF = ? AND NSRID = ? AND SDXM = ?",
                             {agent, sdyf, nsrid, code}};
        };
        // Each item's results are deleted from its own table; labour by its sub-item.
        std::vector<Statement> script;
        CalcItemKind kind{};
        const bool known = KindOfCode(sdxm, kind);
        // Wages have two result tables, and both are emptied for this payee and month without
        // regard to the code.
        if (known && kind == CalcItemKind::Wage) {
            script.push_back({std::string("DELETE FROM ") + kGzxjFcb + " WHERE KJYWRID = ? AND SDYF = ? AND NSRID = ?",
                              {agent, sdyf, nsrid}});
            script.push_back({std::string("DELETE FROM ") + kGzxjJsb + " WHERE KJYWRID = ? AND SDYF = ? AND NSRID = ?",
                              {agent, sdyf, nsrid}});
        } else if (known && kind == CalcItemKind::Labor) {
            // Labour rows loaded from the database carry their sub-item in SDZM. If it is empty,
            // the item code takes its place. The sub-item decides between the continuous and the
            // one-off table and is also the code to delete by.
            const std::string sub = sdzm.empty() ? sdxm : sdzm;
            script.push_back(remove(IsContinuousLabour(sub) ? kFgzxjLjJsb : kFgzxjJsb, sub));
        } else {
            // A code that belongs to no known kind is looked for in the one-off table.
            script.push_back(remove(known ? ResultTableOf(kind) : kFgzxjJsb, sdxm));
        }

        db = CalcDB();
        // The guard is made directly, not through beginTrans, because the failure belongs in
        // message and not in the shared error info.
        trans.emplace(db.get(), false);
        if (!trans->opened()) {
            LogError(Format("TYKYJTaxCalcManager.DoDeleteInvalidItem 开启事务失败，原因：%s。", trans->failure()));
            message = trans->failureMessage(kDbFailed);
            return false;
        }
        ComPtr<IDBCommand> command;
        db->NewCommand(0, command);
        for (const auto& s : script) {
            std::string error;
            if (!ExecBound(command.get(), s.sql, s.values, error)) {
                message = DbFailureMessage(kDbFailed, error);
                LogError(Format("TYKYJTaxCalcManager.DoDeleteInvalidItem 执行SQL【%s】异常，原因：%s。", s.sql, error));
                // Returning here destroys the uncommitted guard. If the second wage deletion
                // fails, the first is therefore undone too, and the two tables stay in step.
                return false;
            }
        }
        if (endTrans(trans, 0, errorInfo_.get(), "DoDeleteInvalidItem") != 0) {
            // endTrans records a failed commit in the error info, so the text is fetched from
            // there for the caller.
            message = MessageOf(errorInfo_.get());
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        ReportCaught(errorInfo_.get(), CalcTag("DoDeleteInvalidItem"), e.what());
        message = MessageOf(errorInfo_.get());
    }
    return false;
}

// Runs a query on the database that CalcDB supplies, for callers without a run. out is null unless
// the answer is true.
bool TYKYJTaxCalcManager::DoExecuteQuery(const std::string& sql, const SqlValues& values, ComPtr<IDBQuery>& out) {
    TraceScope trace(CalcTag("DoExecuteQuery"));
    out = nullptr;
    try {
        return executeQuery(CalcDB().get(), sql, values, out);
    } catch (const std::exception& e) {
        ReportCaught(errorInfo_.get(), CalcTag("DoExecuteQuery"), e.what());
    }
    return false;
}

// The same on the run's own database, where its transaction was begun, so a calculation reads
// through the connection it also writes to.
bool TYKYJTaxCalcManager::DoExecuteQuery(CalcRun& run, const std::string& sql, const SqlValues& values,
                                         ComPtr<IDBQuery>& out) {
    TraceScope trace(CalcTag("DoExecuteQuery"));
    out = nullptr;
    try {
        return executeQuery(run.db(), sql, values, out);
    } catch (const std::exception& e) {
        ReportCaught(errorInfo_.get(), CalcTag("DoExecuteQuery"), e.what());
    }
    return false;
}

// The common part of both DoExecuteQuery overloads. Failures are recorded in two forms, a message
// for the user in the error info and the statement with its cause in the log.
bool TYKYJTaxCalcManager::executeQuery(IDBMechanism* db, const std::string& sql, const SqlValues& values,
                                       ComPtr<IDBQuery>& out) {
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    if (!query) {
        std::string text;
        db->GetLastError(text);
        errorInfo_->SetError(1, DbFailureMessage("创建数据库查询接口失败，请联系主管税务机关。", text));
        LogError(Format("TYKYJTaxCalcManager.DoExecuteQuery DOZAMechanism.CreateQuery() = nil：%s，提示：%s。", text,
                        MessageOf(errorInfo_.get())));
        return false;
    }
    std::string error;
    if (!OpenBound(query.get(), sql, values, error)) {
        errorInfo_->SetError(1, DbFailureMessage("数据库查询失败，请联系主管税务机关。", error));
        LogError(Format("TYKYJTaxCalcManager.DoExecuteQuery 执行SQL：%s失败，原因：%s，提示：%s。", sql, error,
                        MessageOf(errorInfo_.get())));
        return false;
    }
    // Handed over only after the query has been opened, so a caller that gets true can read rows
    // at once.
    out = query;
    return true;
}

void TYKYJTaxCalcManager::NewCalcFilter(ComPtr<IYKYJCalcFilter>& out) { out = makeCom<TYKYJCalcFilter>(); }

// The entry with parameters: it determines whether this is an amendment, checks the JCFY choice
// and then calculates either the selected payees or, without a selection, the whole month. In the
// second case sdxm has no effect.
std::int32_t TYKYJTaxCalcManager::CalcTax(IStringList* nsrids, const std::string& sdxm, IProgressView* progress,
                                          const std::string& params) {
    TraceScope trace(CalcTag("CalcTax"));
    try {
        std::string jcfy = ParamOf(params, "JCFY");
        // A missing parameter counts as "1", so callers that do not know it are not refused below.
        if (jcfy.empty()) jcfy = "1";
        bool amend = false;
        if (auto declare = CalcDeclareManager()) {
            ComPtr<IQWT_DeclareInfo> info;
            declare->GetDeclareInfo(info);
            // Both conditions are needed, SBLX being 1 and the next month being declared already.
            // Without a declaration manager or its info the calculation counts as no amendment,
            // and JCFY "0" is refused.
            amend = info && info->GetSBLX() == 1 && declare->IsDeclaredNextSDYF(info.get()) == 1;
        }
        // Kept in the manager because DoCalcTax and CalcSpecifiedTax create the run and hand the
        // flag on to it.
        amendFlag_ = amend;
        if (!amend && jcfy == "0") {
            errorInfo_->SetError(1, kJcfyRefused);
            return -1;
        }
        auto view = ViewOr(progress);
        if (nsrids && nsrids->GetCount() > 0) return CalcSpecifiedTax(nsrids, sdxm, view.get(), params);
        return DoCalcTax(params, view.get());
    } catch (const std::exception& e) {
        ReportCaught(errorInfo_.get(), CalcTag("CalcTax"), e.what());
    }
    return -1;
}

// Calculates one item for the selected payees in its own transaction. Only wage and labour are
// supported. Unlike DoCalcTax it passes neither a stored previous-period list nor the set of fresh
// tables to the run, and it does not check the submission state.
std::int32_t TYKYJTaxCalcManager::CalcSpecifiedTax(IStringList* nsrids, const std::string& sdxm,
                                                   IProgressView* progress, const std::string& params) {
    TraceScope trace(CalcTag("CalcSpecifiedTax"));
    // Stays -1 when the transaction does not begin, the deduction list cannot be loaded or the
    // item is not supported. Each of these thus ends without a commit.
    std::int32_t result = -1;
    ComPtr<IProgressView> view;
    std::optional<CalcRun> run;
    std::optional<TransactionGuard> trans;  // after the run: ends before the run's database goes
    try {
        view = ViewOr(progress);
        run.emplace();
        run->setAmend(amendFlag_);
        if (beginTrans(trans, run->db(), errorInfo_.get(), "CalcSpecifiedTax")) {
            busy_ = true;
            view->Start(kCalcText, 100, kProgressCaption);
            ComPtr<IQWT_YKYJ_Jcfy6wItems> jcfyList;
            if (loadJcfyList(errorInfo_.get(), view.get(), jcfyList)) {
                std::int32_t failures = 0, total = 0;
                if (run->isKind(sdxm, CalcItemKind::Wage)) {
                    result = AccumulateWage(*run, nsrids, params, jcfyList.get(), view.get(), failures, total);
                } else if (run->isKind(sdxm, CalcItemKind::Labor)) {
                    result = AccumulateNonWage(*run, nsrids, params, jcfyList.get(), view.get(), failures, total);
                } else {
                    std::string wageName;
                    // The wage item's name is taken from the dictionary for the message, while the
                    // labour part is a fixed text because it names sub-items.
                    IncomeItemDict()->GetNameByCode(ItemCode(&ISDXMCodeDict::Get0101DM), wageName);
                    errorInfo_->SetError(1, Format(kSelectedOnly, wageName, kSelectedLabour));
                }
            }
        }
    } catch (const std::exception& e) {
        ReportCaught(errorInfo_.get(), CalcTag("CalcSpecifiedTax"), e.what());
        result = -1;
    }
    // Reached after an exception as well, so the manager does not remain marked as busy.
    busy_ = false;
    result = endTrans(trans, result, errorInfo_.get(), "CalcSpecifiedTax");
    if (view) view->Finish();
    return result;
}

// Gets the declaration manager through a newly made category manager. The pointer can be null, and
// the callers treat that differently: the month's run with the online source raises an error,
// while the parameterised CalcTax goes on without an amendment.
ComPtr<IYKYJDeclareManager> CalcDeclareManager() {
    ComPtr<IYKYJDeclareManager> declare;
    makeCom<TQWT_YKYJ_CategoryManager>()->GetDeclareManager(declare);
    return declare;
}

}  // namespace qwt::wagetax

/*
 * Keeps one income month and its declaration record in memory for the current agent, and reads and
 * stores such records in the declaration table. The getters run Init by themselves when it has not
 * succeeded yet, then answer from the cached month and record; ResetDeclareInfo drops the record
 * and has the month read anew. Records are stored through storeDeclareInfo, which also decides on
 * the status entry. GuardWorkflow and CanDeclare answer yes or no and leave their reason in the
 * manager's one error object, where callers read it after a refusal.
 */
#include "nonres/core/declare/declare_manager.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>

#include "kernel/db/declarestore.h"
#include "kernel/getters.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "nonres/core/declare/declare_schema.h"
#include "nonres/core/records/declareinfo.h"

namespace qwt::nonres {

namespace {

constexpr const char* kFjmDeclareTag = "TFJMDeclareManager.";
// Both halves of the UNION filter by agent and month, so the four placeholders are bound as agent,
// month, agent, month. A payee with rows in both income tables is still matched once.
constexpr const char* kFjmNeverReported =
    "SELECT NSRID FROM QWT_NSRJCXXZB WHERE NSRID IN (SELECT NSRID FROM QWT_FJM_LDSDB WHERE KJYWRID = ? AND "
    "SDYF = ? UNION SELECT NSRID FROM QWT_FJM_FLDSDB WHERE KJYWRID = ? AND SDYF = ?) AND ZRRDZDAH = ''";

// One row per workflow operation, read only by GuardWorkflow. The texts differ between operations,
// and so does the place of the month check, which decides the refusal the user sees when both
// checks fail: for a record of 201908 that also forbids the action, Declare reports the month,
// while FeedBack reports the action.
struct FjmWorkflowRule {
    const char* name;
    // Null for an operation that has no text of its own for a missing record; such a call then
    // gets the same refusal as a record of the wrong type.
    const char* nilText;
    const char* nilLog;  // followed by the error text unless it ends with "。"
    TDeclareAction action;
    const char* refusal;  // none: no action check
    enum { None, BeforeAction, AfterAction } monthCheck;
};

// The enum value is the index, so the rows must stand in the order of WorkflowOp. A new operation
// needs its row at the matching position, and reordering either side alone would give operations
// each other's rules.
const FjmWorkflowRule& fjmWorkflowRule(TFJMDeclareManager::WorkflowOp op) {
    static const FjmWorkflowRule rules[] = {
        {"Declare", "参数异常。", "TFJMDeclareManager.Declare ADeclareInfo = nil，提示：", TDeclareAction::daDeclare,
         "当前申报记录不可执行申报操作。", FjmWorkflowRule::BeforeAction},
        {"FeedBack", "参数异常。", "TFJMDeclareManager.FeedBack 参数ADeclareInfo = nil。", TDeclareAction::daFeedback,
         "当前申报记录不能执行获取反馈操作。", FjmWorkflowRule::AfterAction},
        {"InvalidDeclare", "作废申报参数异常。", "TFJMDeclareManager.InvalidDeclare ADeclareInfo = nil，提示：",
         TDeclareAction::daCancel, "当前申报记录不可执行作废操作。", FjmWorkflowRule::AfterAction},
        {"StartAmend", "启动更正参数异常，请联系主管税务机关。",
         "TFJMDeclareManager.StartAmend ADeclareInfo = nil，提示：", TDeclareAction::daStartAmend,
         "当前申报记录不可执行更正操作。", FjmWorkflowRule::AfterAction},
        {"RevokeAmend", "撤销更正参数异常，请联系主管税务机关。",
         "TFJMDeclareManager.RevokeAmend ADeclareInfo = nil，提示：", TDeclareAction::daRevokeAmend,
         "当前所得月份申报数据不可执行撤销更正操作。", FjmWorkflowRule::None},
        {"GetTaxPaymentResult", nullptr, nullptr, TDeclareAction::daNull, nullptr, FjmWorkflowRule::AfterAction},
    };
    return rules[static_cast<int>(op)];
}

// Built on first use and shared by the functions here that read declaration rows. The factory
// handed over makes the record objects for this table.
const DeclareTable& fjmDeclareTable() {
    static const DeclareTable table(kFJMDeclareTable, &NewFJMDeclareInfo);
    return table;
}

}  // namespace

// False stands for two cases, a month that is not declared and a month that could not be read;
// only the log tells them apart.
bool FJMMonthDeclared(const std::string& month) {
    DeclareTable::Records found;
    std::string sql, reason;
    if (!fjmDeclareTable().NewestOfMonth(FJMDeclareDatabase().get(), FJMCurrentAgent(), month, found, sql, reason)) {
        LogError(Format("FJMMonthDeclared 执行SQL【%s】异常，原因：%s。", sql, reason));
        return false;
    }
    // The query may hand back several records; one in state 2, the value IsDeclared tests as well,
    // is enough.
    for (const auto& record : found)
        if (record->GetSBBZ() == 2) return true;
    return false;
}

ComPtr<IQWT_DeclareInfo> NewFJMDeclareInfo() {
    auto made = makeCom<TFJMDeclareInfo>();
    return ComPtr<IQWT_DeclareInfo>(static_cast<IQWT_DeclareInfo*>(made.get()));
}

// ---- the data checker -------------------------------------------------------------------------

TFJMDeclareDataChecker::TFJMDeclareDataChecker() : error_(CreateErrorInfo()) {
    // The methods use error_ without testing it, so an object without one must not come into
    // being.
    if (!error_) throw ServiceError("创建错误信息对象失败！");
}

// True only when the query ran and found nobody. A payee found, a failed query and an exception
// all answer false with a text in the checker's own error object; code 1000001 marks the
// exception, code 1 the other two.
bool TFJMDeclareDataChecker::DOcheckNSRDjxh(const std::string& sdyf) {
    try {
        const std::int64_t agent = FJMCurrentAgent();
        ComPtr<IDBQuery> query;
        FJMDeclareDatabase()->NewQuery(0, query);
        std::string reason;
        if (!OpenQuery(query.get(), kFjmNeverReported, {agent, sdyf, agent, sdyf}, reason)) {
            error_->SetError(1, DbFailureMessage(kFJMDeclareDbFailed, reason));
            LogError(Format("DOcheckNSRDjxh 执行SQL【%s】异常，原因：%s。", kFjmNeverReported, reason));
            return false;
        }
        // One row is enough to block the declaration, so the result is only tested for being empty
        // and the payees are not read.
        const bool found = !query->Eof();
        query->Close();
        if (found) {
            error_->SetError(1, "存在人员信息采集后，从未报送成功过的人员，请从【人员信息采集】菜单进行【报送】和【获取反馈】。");
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        const std::string text = std::string("[TFJMDeclareDataChecker.DOcheckNSRDjxh]") + e.what();
        LogError(text);
        error_->SetError(1000001, text);
        return false;
    }
}

// ---- the manager ------------------------------------------------------------------------------

TFJMDeclareManager::TFJMDeclareManager() : error_(CreateErrorInfo()) {
    if (!error_) throw ServiceError("创建错误信息对象失败！");
}

// Common end of the catch blocks: the same text goes to the log and to the error information.
// Operation "Init" with the text "x" gives "[TFJMDeclareManager.Init]x". The fixed -1 lets a
// method with a status result return this call directly.
std::int32_t TFJMDeclareManager::caught(const char* operation, const char* what) {
    const std::string text = std::string("[") + kFjmDeclareTag + operation + "]" + what;
    LogError(text);
    error_->SetError(1000001, text);
    return -1;
}

std::int32_t TFJMDeclareManager::Init() {
    TraceScope trace(std::string(kFjmDeclareTag) + "Init");
    try {
        ComPtr<ISystemBusinessInfo> periods = GetGlobalSystemBusinessInfo();
        if (!periods) throw ServiceError("创建全局访问接口失败！");
        periods->GetSDYF(sdyf_);
        // Set only after the month has been read, so a failed Init leaves the flag off and the
        // next getter tries again.
        initialized_ = true;
        return 0;
    } catch (const std::exception& e) {
        return caught("Init", e.what());
    }
}

// A failed Init is not reported by this call: out then gets the month held before, which is empty
// on a new manager, and the reason is in the error information.
void TFJMDeclareManager::GetSDYF(std::string& out) {
    if (!initialized_) Init();
    out = sdyf_;
}

// Looks in the cache first, then in the table, and last makes a record. The call can therefore
// write to the database, even when it is reached through a plain question such as IsDeclared. On
// failure out stays null.
void TFJMDeclareManager::GetDeclareInfo(ComPtr<IQWT_DeclareInfo>& out) {
    TraceScope trace(std::string(kFjmDeclareTag) + "GetDeclareInfo");
    out = nullptr;
    try {
        if (!initialized_ && Init() != 0) return;
        if (!current_) {
            LoadData(sdyf_, current_);
            if (!current_) {
                // The month has no record yet: its first one is made and stored at once, marked as
                // made on demand. The load's message stays in the error information.
                auto made = makeCom<TFJMDeclareInfo>();
                // The record has to carry its month before it is stored, because the month is part
                // of the table's key.
                made->InitialiseNew(sdyf_);
                ComPtr<IQWT_DeclareInfo> first(static_cast<IQWT_DeclareInfo*>(made.get()));
                if (storeDeclareInfo(first.get(), true) != 0) return;
                // Cached only after the store returned 0. A failed store leaves the cache empty,
                // and the next call starts again with the load.
                current_ = first;
            }
        }
        out = current_;
    } catch (const std::exception& e) {
        out = nullptr;
        caught("GetDeclareInfo", e.what());
    }
}

// Setting the month already held does nothing, so the cached record survives. For another month
// the old record is dropped before the load; if nothing is loaded the cache stays empty, and no
// record is made here as GetDeclareInfo would do.
void TFJMDeclareManager::SetSDYF(const std::string& sdyf) {
    TraceScope trace(std::string(kFjmDeclareTag) + "SetSDYF");
    if (sameText(sdyf, sdyf_)) return;
    sdyf_ = sdyf;
    current_ = nullptr;
    LoadData(sdyf_, current_);
}

void TFJMDeclareManager::NewDeclareInfo(ComPtr<IQWT_DeclareInfo>& out) { out = NewFJMDeclareInfo(); }

void TFJMDeclareManager::NewDeclareInfos(ComPtr<IQWT_DeclareInfos>& out) { out = makeCom<TQWT_DeclareInfos>(); }

// Accepts only records of this family, since the statement is built for this family's table. The
// cached record is not replaced by the one saved: a caller that saves a separate copy and wants it
// seen must have the month loaded again.
std::int32_t TFJMDeclareManager::SaveDeclareInfo(IQWT_DeclareInfo* info) {
    TraceScope trace(std::string(kFjmDeclareTag) + "SaveDeclareInfo");
    try {
        if (!queryAs<IFJMDeclareInfo>(info)) {
            error_->SetError(1, "参数异常，非非居民代扣代缴报表不可保存。");
            LogError("TFJMDeclareManager.SaveDeclareInfo AItem非非居民代扣代缴类型。");
            return -1;
        }
        return storeDeclareInfo(info, false);
    } catch (const std::exception& e) {
        return caught("SaveDeclareInfo", e.what());
    }
}

// Answers whether saving this record must also write a status entry. Both flags are tested first,
// so the stored row is read only for a record that can need an entry. If that read fails the
// answer is false: the save goes on without an entry, and the reason is kept in the log and the
// error information.
bool TFJMDeclareManager::statusEntryDue(IQWT_DeclareInfo* info) {
    if (info->GetSBBZ() != 2 || info->GetSBFKBZ() != 3) return false;
    ComPtr<IQWT_DeclareInfo> stored;
    std::string sql, reason;
    if (!fjmDeclareTable().StoredRowOf(FJMDeclareDatabase().get(), FJMCurrentAgent(), info, stored, sql, reason)) {
        error_->SetError(1, DbFailureMessage(kFJMDeclareDbFailed, reason));
        LogError(Format("[DoSaveDeclareInfoToFile]执行SQL【%s】异常，原因：%s。", sql, reason));
        return false;
    }
    return DeclareStatusDue(stored.get(), info);
}

// Common path of SaveDeclareInfo and of the first record made by GetDeclareInfo; mark is true only
// for the latter. Exceptions pass through to these callers, which turn them into an error text.
std::int32_t TFJMDeclareManager::storeDeclareInfo(IQWT_DeclareInfo* info, bool mark) {
    BoundValues values;
    // The statement and its values are produced together and must be executed as a pair.
    const std::string sql = DeclareStoreStatement(info, kFJMDeclareTable, mark, values);
    // Compared with the row still stored; the entry is written only once the row is kept, so that
    // other programs never read a state the table does not hold.
    const bool due = statusEntryDue(info);
    ComPtr<IDBCommand> command;
    FJMDeclareDatabase()->NewCommand(0, command);
    std::string reason;
    if (!ExecCommand(command.get(), sql, values, reason)) {
        error_->SetError(1, DbFailureMessage(kFJMDeclareDbFailed, reason));
        LogError(Format("TFJMDeclareManager.SaveDeclareInfo 执行SQL【%s】失败，原因：%s。", sql, reason));
        return -1;
    }
    if (due) WriteDeclareStatusRecord(info, kFJMStatusFamily);
    return 0;
}

// The month given is only used for the query and does not become the manager's month. out may be
// the cached record itself, as in GetDeclareInfo and SetSDYF, so clearing it first also empties
// the cache, and a failed load never leaves the previous month's record behind.
void TFJMDeclareManager::LoadData(const std::string& sdyf, ComPtr<IQWT_DeclareInfo>& out) {
    TraceScope trace(std::string(kFjmDeclareTag) + "LoadData");
    out = nullptr;
    try {
        fjmDeclareTable().LoadMonth(FJMDeclareDatabase().get(), FJMCurrentAgent(), sdyf, out, error_.get(),
                                    "TFJMDeclareManager");
    } catch (const std::exception& e) {
        out = nullptr;
        caught("LoadData", e.what());
    }
}

// A list passed in is filled as it is; a null one is replaced by a new list that the caller then
// holds. The number argument has no effect.
std::int32_t TFJMDeclareManager::LoadDataList(std::int32_t, ComPtr<IQWT_DeclareInfos>& list) {
    TraceScope trace(std::string(kFjmDeclareTag) + "LoadDataList");
    try {
        if (!list) NewDeclareInfos(list);
        return fjmDeclareTable().LoadNewestList(FJMDeclareDatabase().get(), FJMCurrentAgent(), list.get(),
                                                error_.get(), "TFJMDeclareManager")
                   ? 0
                   : -1;
    } catch (const std::exception& e) {
        return caught("LoadDataList", e.what());
    }
}

void TFJMDeclareManager::LogRefusedAction(IQWT_DeclareInfo* info, TDeclareAction action) {
    LogError(RefusedDeclareActionText(info, action));
}

// Checks in a fixed order and stops at the first refusal: record present, record of this family,
// then action and month in the order the operation's rule gives. Later steps call methods on the
// record, so the presence and type checks must stay in front.
bool TFJMDeclareManager::GuardWorkflow(WorkflowOp op, IQWT_DeclareInfo* info) {
    const FjmWorkflowRule& rule = fjmWorkflowRule(op);
    // Replaces what an earlier operation left, so that a text found after a refusal comes from
    // this check.
    error_->SetError(1, "");
    if (info && !rule.nilText && !queryAs<IFJMDeclareInfo>(info)) info = nullptr;
    if (!info && rule.nilText) {
        error_->SetError(1, rule.nilText);
        const std::string log = rule.nilLog;
        // The character "。" takes three bytes in UTF-8, hence the 3. FeedBack's log text ends with
        // it and is logged alone; Declare's ends with "：" and gets the user's text appended.
        const bool alone = log.size() >= 3 && log.compare(log.size() - 3, 3, "。") == 0;
        LogError(alone ? log : log + rule.nilText);
        return false;
    }
    if (!info || !queryAs<IFJMDeclareInfo>(info)) {
        // A record of another family, or none where the operation treats that alike.
        error_->SetError(1, "参数异常。");
        LogError(std::string(kFjmDeclareTag) + rule.name +
                 (op == WorkflowOp::TaxPaymentResult ? " ADeclareInfo未实现非居民申报信息类型。"
                                                     : " ADeclareInfo ADeclareInfo未实现非居民代扣代缴申报信息类型。"));
        return false;
    }
    // True means refused. Months are six-digit texts with the year first, so comparing them as
    // strings follows the calendar: "201908" is below "201909" and is refused, "201909" and
    // "202001" pass. An empty month sorts first and is refused too.
    auto monthRefused = [&] {
        std::string sdyf;
        info->GetSDYF(sdyf);
        if (sdyf >= kFJMEarliestMonth) return false;
        error_->SetError(1, "系统当前不支持2019年8月及之前属期的申报表操作。");
        return true;
    };
    if (rule.monthCheck == FjmWorkflowRule::BeforeAction && monthRefused()) return false;
    // The record's allowed actions are a bit set, and the rule's action must be among them. The
    // payment result query has no refusal text and skips this test.
    if (rule.refusal && (info->GetAllowedActions() & declareActionBit(rule.action)) == 0) {
        error_->SetError(1, rule.refusal);
        LogRefusedAction(info, rule.action);
        return false;
    }
    if (rule.monthCheck == FjmWorkflowRule::AfterAction && monthRefused()) return false;
    return true;
}

// Without a cached record this goes through GetDeclareInfo, which may make and store the month's
// first record. No record at all counts as not declared.
bool TFJMDeclareManager::IsDeclared() {
    ComPtr<IQWT_DeclareInfo> info;
    if (!current_) GetDeclareInfo(info);
    else info = current_;
    return info && info->GetSBBZ() == 2;
}

bool TFJMDeclareManager::CanDeclare() {
    TraceScope trace(std::string(kFjmDeclareTag) + "CanDeclare");
    try {
        std::string sdyf;
        GetSDYF(sdyf);
        // A new checker per call, with its own error object; its finding is copied into the
        // manager's, because callers read the reason there.
        TFJMDeclareDataChecker checker;
        if (!checker.DOcheckNSRDjxh(sdyf)) {
            error_->Assign(checker.GetErrorInfo().get());
            return false;
        }
        // Success writes to the error information as well, with the same code 1 as a refusal.
        // Callers must go by the return value and not by the code.
        error_->SetError(1, "{}");
        return true;
    } catch (const std::exception& e) {
        caught("CanDeclare", e.what());
        return false;
    }
}

std::int32_t TFJMDeclareManager::CanDeclareEx(IProgressView*, const std::string&) { return CanDeclare() ? 0 : -1; }

// The month text itself stays, but with the flag off the next GetSDYF or GetDeclareInfo runs Init
// and overwrites it, and the record is then loaded for the month read.
void TFJMDeclareManager::ResetDeclareInfo() {
    TraceScope trace(std::string(kFjmDeclareTag) + "ResetDeclareInfo");
    current_ = nullptr;
    initialized_ = false;
}

std::int32_t TFJMDeclareManager::GenerateReport(IQWT_DeclareInfo*, const std::string&, IProgressView*) { return 0; }

// Collects from the same two income tables as the check before declaring. A null list is created
// for the caller; a given one is handed on as it is.
std::int32_t TFJMDeclareManager::LoadAllNsridListBySDYF(const std::string& sdyf, ComPtr<IStringList>& list,
                                                        IProgressView*) {
    TraceScope trace(std::string(kFjmDeclareTag) + "LoadAllNsridListBySDYF");
    try {
        if (!list) GetListFactory()->NewStringList(list);
        if (!list) throw ServiceError("创建字符串列表失败！");
        std::string sql, reason;
        if (!ReadMonthPayees(FJMDeclareDatabase().get(), {"QWT_FJM_LDSDB", "QWT_FJM_FLDSDB"}, FJMCurrentAgent(), sdyf,
                             list.get(), sql, reason)) {
            error_->SetError(1000002, DbFailureMessage(kFJMDeclareDbFailed, reason));
            LogError(Format("[TFJMDeclareManager.LoadAllNsridListBySDYF]出错:%s，SQL:%s", reason, sql));
            return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TFJMDeclareManager.LoadAllNsridListBySDYF]") + e.what());
        return -1;
    }
}

std::int32_t TFJMDeclareManager::IsDeclaredNextSDYF(IQWT_DeclareInfo*) { return -1; }

// The search starts from the amendment record alone, without the manager's month or agent, and
// leaves the cached record untouched. After an exception out is null.
void TFJMDeclareManager::GetNormalDeclareByAmend(IQWT_DeclareInfo* amend, ComPtr<IQWT_DeclareInfo>& out) {
    TraceScope trace(std::string(kFjmDeclareTag) + "GetNormalDeclareByAmend");
    out = nullptr;
    try {
        fjmDeclareTable().NormalOf(FJMDeclareDatabase().get(), amend, out, error_.get(), "TFJMDeclareManager");
    } catch (const std::exception& e) {
        out = nullptr;
        caught("GetNormalDeclareByAmend", e.what());
    }
}

}  // namespace qwt::nonres

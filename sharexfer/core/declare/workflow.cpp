// The restricted-share declaration workflow with the tax servers (cloud channel): declare (ND002),
// feedback (ND003 / ND004), payment result (NM002), invalidation (ND005), and the amendment start
// and revocation with the backup of the month's transfer records.
#include <exception>
#include <filesystem>

#include "kernel/bo/declare/answers.h"
#include "kernel/bo/declare/flowparts.h"
#include "kernel/bo/declare/steps.h"
#include "kernel/bo/declare/workflow.h"
#include "kernel/bo/declareinfo.h"
#include "kernel/bo/itemmgr/support.h"
#include "kernel/getters.h"
#include "kernel/db/declarestore.h"
#include "kernel/rules/hostfuncs.h"
#include "kernel/rules/itemrules.h"
#include "kernel/intf/dicts.h"
#include "kernel/info/progress.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/globalvars.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "sharexfer/core/access.h"
#include "sharexfer/core/declare/amend.h"
#include "sharexfer/core/records/declareinfo.h"
#include "sharexfer/core/declare/declaremanager.h"
#include "sharexfer/core/declare/reportgen.h"
#include "sharexfer/core/records/xsgitem.h"
#include "sharexfer/core/records/schema.h"

namespace qwt::sharexfer {

namespace {

// The prefix ends in a dot, so trace scopes and log lines append the bare method name directly.
constexpr const char* kFlowTag = "TQWT_XSGZR_DeclareManager.";
constexpr const char* k2019 = "系统当前不支持2019年8月及之前属期的申报表操作。";

// Throws instead of returning null, so callers can use the result without a test. Code that calls
// this needs a try block above it, such as those in the public operations that end in caught().
ComPtr<IKjywrInfo> requiredAgent() {
    auto agent = GetGlobalKjywrInfo();
    if (!agent) throw ServiceError("创建全局访问接口失败！");
    return agent;
}

// Adapts the out-parameter getters to a return value, so that they can stand directly in an
// argument list such as the one for Format. The agent is fetched anew on each call, and a missing
// agent throws.
std::string agentText(void (IKjywrInfo::*getter)(std::string&)) {
    std::string v;
    (requiredAgent().get()->*getter)(v);
    return v;
}

// Same adapter for a declaration record. The pointer is not tested here, so the caller must
// already know that info is set.
std::string infoText(IQWT_DeclareInfo* info, void (IQWT_DeclareInfo::*getter)(std::string&)) {
    std::string v;
    (info->*getter)(v);
    return v;
}

}  // namespace

// What the shared declaration pieces need to know of this family.
const DeclareFamily& XSGDeclareFamily() {
    // Built once on the first call and kept for the life of the program, so the returned reference
    // can be held. The values are positional and must follow the member order of DeclareFamily.
    static const DeclareFamily family{"TQWT_XSGZR_DeclareManager", "TQWT_XSGZR_AmendDeclare", kXSGBusinessType,
                                      "SB0636", kXSGCaption, false,
                                      "缴款状态未获取到，请稍后再试（建议缴款后的第二天）。", true};
    return family;
}

void TQWT_XSGZR_DeclareManager::LogRefusedAction(IQWT_DeclareInfo* info, TDeclareAction action) {
    LogError(RefusedDeclareActionText(info, action));
}

// True means refused, with the reason already in error_, so callers just return. The months are
// compared as text, which gives calendar order only while both have the same fixed-width form. The
// earliest month itself passes, and an empty month sorts first and is refused.
bool TQWT_XSGZR_DeclareManager::before201909(IQWT_DeclareInfo* info) {
    if (infoText(info, &IQWT_DeclareInfo::GetSDYF) >= kXSGEarliestMonth) return false;
    error_->SetError(1, k2019);
    return true;
}

// Reads the month from info at the moment of the call, so the line describes the record as it then
// stands. DoInvalidDeclare acts on a false result and the sending step receives it; the other
// callers in this workflow ignore it.
bool TQWT_XSGZR_DeclareManager::writeActionLog(IQWT_DeclareInfo* info, const char* action) {
    return WriteOperationLog(Format("ID[%d]税号[%s]登记序号[%s]所得月份[%s]报表类别[%s]：%s。", info->GetKJYWRID(),
                             agentText(&IKjywrInfo::GetKJYWRBM), agentText(&IKjywrInfo::GetDJXH),
                             infoText(info, &IQWT_DeclareInfo::GetSDYF), kXSGCaption, action));
}

// ---- CanDeclare ----------------------------------------------------------------------------

bool TQWT_XSGZR_DeclareManager::CheckSBData() {
    try {
        auto mgr = GetXSGMgr();
        ComPtr<INsrItems> payees;
        // A non-zero result is a failed load, not an empty one. The manager's own error is taken
        // over when it offers one, otherwise error_ stays as it was.
        if (mgr->LoadNsrByOption(payees, true, nullptr, 5, "") != 0) {
            ComPtr<IErrorInfo> e;
            mgr->GetLastError(e);
            if (e) error_->Assign(e.get());
            return false;
        }
        // The load asks for the payees that stand in the way, so an empty or absent list is the
        // good case and anything found blocks the declaration.
        if (!payees || payees->GetCount() == 0) return true;
        std::string sdxm;
        mgr->GetSDXM(sdxm);
        std::string message = Format("所得项目【%s】存在以下非正常人员记录，请修改。", IncomeItemName(sdxm));
        auto dict = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
        // Collects every person into one message, one line each. A missing entry is skipped in the
        // text, but the check still fails because the list was not empty.
        for (int i = 0; i < payees->GetCount(); ++i) {
            ComPtr<INsrItem> p;
            payees->GetNsrItem(i, p);
            if (!p) continue;
            std::string xm, zzlx, zzhm, typeName;
            p->GetXM(xm);
            p->GetZZLX(zzlx);
            p->GetZZHM(zzhm);
            dict->GetNameByCode(zzlx, typeName);
            message += "\r\n" + Format("姓名【%s】证件类型【%s】证件号码【%s】。", xm, typeName, zzhm);
        }
        error_->SetError(1, message);
        return false;
    } catch (const std::exception& e) {
        // The exception goes to the log only and error_ is not set. Declare supplies a general
        // text if error_ holds no message by then.
        LogError(std::string("[") + kFlowTag + "CheckSBData]" + e.what());
        return false;
    }
}

bool TQWT_XSGZR_DeclareManager::CanDeclare() {
    ComPtr<IQWT_DeclareInfo> info;
    GetDeclareInfo(info);
    if (!info) return false;
    const std::int32_t status = SBStatus(info.get());
    // Status 0 and 3 to 98 may be declared: 3 and 98 pass, while 1, 2 and 99 are refused.
    const bool acceptable = status == 0 || (status >= 3 && status <= 98);
    // Once IsDeclared holds, the status alone decides and the payee check is not run. Otherwise
    // both must pass, and the payees are loaded only if the status is acceptable.
    if (IsDeclared()) return acceptable;
    return acceptable && CheckSBData();
}

// Turns the yes or no of CanDeclare into 0 or -1. Both arguments are ignored.
std::int32_t TQWT_XSGZR_DeclareManager::CanDeclareEx(IProgressView*, const std::string&) {
    try {
        return CanDeclare() ? 0 : -1;
    } catch (const std::exception& e) {
        return caught("CanDeclareEx", e);
    }
}

// Looks for payees with records in the month sdyf_ whose ZRRDZDAH is blank; IFNULL makes NULL and
// the empty text count alike. A failed query also returns false, so the declaration does not go on
// unchecked. The text parameter is filled only when such a person is found.
bool TQWT_XSGZR_DeclareManager::DOcheckNSRDjxh(std::string& text) {
    const std::string sql = std::string("select NSRID from QWT_NSRJCXXZB where KJYWRID=? AND NSRID in (select nsrid from ") +
                            kXSGTable + " where KJYWRID=? and sdyf=?) AND IFNULL(ZRRDZDAH,'')=''";
    const std::int64_t agent = requiredAgent()->GetKJYWRID();
    ComPtr<IDBQuery> query;
    GetGlobalDBMechanism()->NewQuery(0, query);
    std::string reason;
    // The values bind in order of the question marks: agent for the outer table, agent again for
    // the subquery, then the month.
    if (!query || !OpenQuery(query.get(), sql, {agent, agent, sdyf_}, reason)) {
        error_->SetError(1, kDbFailed);
        LogError(Format("DOcheckNSRDjxh 执行SQL【%s】异常，原因：%s。", sql, reason));
        return false;
    }
    // Only the existence of a row matters, and it must be read before the query is closed.
    const bool any = !query->Eof();
    query->Close();
    if (any) {
        text = "存在人员信息采集后，从未报送成功过的人员，请从【人员信息采集】菜单进行【报送】和【获取反馈】。";
        error_->SetError(1, text);
        return false;
    }
    return true;
}

// ---- Declare --------------------------------------------------------------------------------

std::int32_t TQWT_XSGZR_DeclareManager::Declare(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kFlowTag) + "Declare");
    // Lives until Declare returns, so it also covers building the package and sending it in
    // DoDeclare.
    ForceCryptScope forceCrypt("[TQWT_XSGZR_DeclareManager.Declare]");
    try {
        if (!ownRecord(info) || before201909(info)) return -1;
        // GetAllowedActions is a bit set with one bit per action; the operation goes on only if
        // its own bit is there.
        if (!(info->GetAllowedActions() & declareActionBit(TDeclareAction::daDeclare))) {
            error_->SetError(1, "当前申报记录不可执行申报操作。");
            LogRefusedAction(info, TDeclareAction::daDeclare);
            return -1;
        }
        // CanDeclare judges the record that GetDeclareInfo delivers, not the info argument, which
        // the action bit above has already covered.
        if (!CanDeclare()) {
            ComPtr<IErrorInfo> reason = CreateErrorInfo();
            reason->Assign(error_.get());
            std::string text;
            reason->GetErrorMsg(text);
            // The general text is only a fallback. A specific reason, such as the list of persons
            // from CheckSBData, must not be overwritten.
            if (text.empty()) error_->SetError(1, "当前申报数据不可执行申报操作。");
            return -1;
        }
        if (!DeclareSendGatesPass(this, XSGCurrentSDYF(), progress, error_.get())) return -1;
        std::string text;
        if (!DOcheckNSRDjxh(text)) return -1;
        ComPtr<IProgressView> view(progress);
        // The caller may pass no progress view; the default one then takes its place, and view
        // keeps it alive for the whole call.
        if (!view) view = DefaultProgressView();
        return DoDeclare(info, view.get()) ? 0 : -1;
    } catch (const std::exception& e) {
        return caught("Declare", e);
    }
}

// Built anew for each use. It holds a plain pointer to error_ and lambdas over this manager, so it
// must not outlive the manager. The shared steps save and copy records through these lambdas, and
// their messages arrive in error_.
DeclareSteps TQWT_XSGZR_DeclareManager::steps() {
    return DeclareSteps(XSGDeclareFamily(), error_.get(), [this](IQWT_DeclareInfo* r) { return SaveDeclareInfo(r) == 0; },
                        [this](IQWT_DeclareInfo* r) { return copyOf(r); });
}

// Supplies only what is particular to this family: how the package is made, how the sending is
// logged and how an exception is reported. Send decides when each part runs, and its result is the
// result of this method.
bool TQWT_XSGZR_DeclareManager::DoDeclare(IQWT_DeclareInfo* info, IProgressView* progress) {
    DeclareSendParts parts;
    parts.generate = [this](IQWT_DeclareInfo* r, std::string& package, IProgressView* view) {
        std::vector<std::string> files;
        TXSGReportFileGenerator generator;
        if (!generator.GenerateReportFile(r, files, view)) {
            // The generator keeps its own error object and goes away with this lambda, so the
            // reason has to be copied to the manager here.
            error_->Assign(generator.GetErrorInfo().get());
            return false;
        }
        // A generator that reports success but delivers no file counts as a failure, which also
        // keeps front() from being called on an empty list.
        if (files.empty()) return false;
        package = files.front();
        return true;
    };
    parts.logSent = [this](IQWT_DeclareInfo* r) { return writeActionLog(r, "发送申报"); };
    parts.caught = [this](const std::exception& e) { caught("DoDeclare", e); };
    parts.tag = "TQWT_XSGZR_DeclareManager.DoDeclare";
    return steps().Send(info, progress, parts);
}

// ---- FeedBack -------------------------------------------------------------------------------

std::int32_t TQWT_XSGZR_DeclareManager::FeedBack(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kFlowTag) + "FeedBack");
    try {
        if (!ownRecord(info)) return -1;
        if (!(info->GetAllowedActions() & declareActionBit(TDeclareAction::daFeedback))) {
            error_->SetError(1, "当前申报记录不能执行获取反馈操作。");
            LogRefusedAction(info, TDeclareAction::daFeedback);
            return -1;
        }
        // Here the month is tested after the action bit, so a record that fails both gets the
        // message about the action.
        if (before201909(info)) return -1;
        ComPtr<IProgressView> view(progress);
        if (!view) view = DefaultProgressView();
        return DoFeedBack(info, view.get()) ? 0 : -1;
    } catch (const std::exception& e) {
        return caught("FeedBack", e);
    }
}

bool TQWT_XSGZR_DeclareManager::DoFeedBack(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kFlowTag) + "DoFeedBack");
    ProgressRun run(progress);
    run.start("正在获取反馈信息，请稍候...", 100, kDeclareFlowCaption);
    run->SetPosition(10);
    std::string result;
    // On failure the reason is left to the shared step, which writes to the same error_. On
    // success result holds the text for the report.
    if (!steps().Feedback(info, result)) return false;
    writeActionLog(info, "获取反馈");
    // Success also leaves a message in error_, with code 2 where the refusals here use 1. A filled
    // error_ therefore does not mean failure; the return value decides.
    error_->SetError(2, WriteTempReport("“获取反馈”操作完成。\r\n" + result));
    run->SetPosition(100);
    return true;
}

// ---- payment result -------------------------------------------------------------------------

std::int32_t TQWT_XSGZR_DeclareManager::GetTaxPaymentResult(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kFlowTag) + "GetTaxPaymentResult");
    try {
        if (!ownRecord(info) || before201909(info)) return -1;
        // Unlike the other operations, no action bit is tested here. The code from the payment
        // step is passed on unchanged rather than reduced to 0 or -1.
        return DoGetTaxPaymentResult(info, 2, progress);
    } catch (const std::exception& e) {
        return caught("GetTaxPaymentResult", e);
    }
}

std::int32_t TQWT_XSGZR_DeclareManager::DoGetTaxPaymentResult(IQWT_DeclareInfo* info, int mode, IProgressView*) {
    // The payment state and the payment table's code are saved together or not at all.
    return steps().Payment(info, mode, GetGlobalDBMechanism().get(), requiredAgent()->GetKJYWRID());
}

// ---- invalidation ---------------------------------------------------------------------------

std::int32_t TQWT_XSGZR_DeclareManager::InvalidDeclare(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kFlowTag) + "InvalidDeclare");
    try {
        // Tested before ownRecord so that a missing argument gets its own message.
        if (!info) {
            error_->SetError(1, "作废申报参数异常。");
            return -1;
        }
        if (!ownRecord(info)) return -1;
        if (!(info->GetAllowedActions() & declareActionBit(TDeclareAction::daCancel))) {
            error_->SetError(1, "当前申报记录不可执行作废操作。");
            LogRefusedAction(info, TDeclareAction::daCancel);
            return -1;
        }
        if (before201909(info)) return -1;
        ComPtr<IQWT_DeclareInfo> stored;
        // Fetches the month's stored record for comparison with info. Nothing may be found, so
        // DoInvalidDeclare has to accept a null here.
        LoadData(infoText(info, &IQWT_DeclareInfo::GetSDYF), stored);
        ComPtr<IProgressView> view(progress);
        if (!view) view = DefaultProgressView();
        return DoInvalidDeclare(info, stored.get(), view.get());
    } catch (const std::exception& e) {
        return caught("InvalidDeclare", e);
    }
}

// The invalidation step delivers its outcome in a separate copy, and info takes it over only near
// the end. If the step or the save fails, the caller's record has not been overwritten by this
// method.
std::int32_t TQWT_XSGZR_DeclareManager::DoInvalidDeclare(IQWT_DeclareInfo* info, IQWT_DeclareInfo* stored,
                                                         IProgressView* progress) {
    TraceScope trace(std::string(kFlowTag) + "DoInvalidDeclare");
    ProgressRun run(progress);
    ComPtr<IQWT_DeclareInfo> copy;
    if (!steps().Invalidation(info, progress, copy)) return -1;
    // The copy is saved only if the stored record is the same declaration, by equal SBXH. If the
    // month now holds another one, that record must not be overwritten; info is still updated for
    // the caller.
    if (stored && infoText(stored, &IQWT_DeclareInfo::GetSBXH) == infoText(info, &IQWT_DeclareInfo::GetSBXH)) {
        ComPtr<IErrorInfo> message = CreateErrorInfo();
        // The message of the invalidation step is kept aside, because saving works with the same
        // error_ and could replace it. If the save fails, the message is not put back, so the
        // save's own reason remains.
        message->Assign(error_.get());
        if (SaveDeclareInfo(copy.get()) != 0) return -1;
        error_->Assign(message.get());
    }
    info->CopyFrom(copy.get());
    run->SetPosition(100);
    ResetDeclareInfo();
    // The invalidation has already taken effect, so a failed log entry is only noted in error_ and
    // the result stays 0.
    if (!writeActionLog(info, "作废申报")) NoteUnloggedAction(error_.get(), "作废申报");
    return 0;
}

// ---- amendment ------------------------------------------------------------------------------

std::int32_t TQWT_XSGZR_DeclareManager::StartAmend(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kFlowTag) + "StartAmend");
    try {
        if (!info) {
            error_->SetError(1, "启动更正参数异常，请联系主管税务机关。");
            return -1;
        }
        if (!ownRecord(info)) return -1;
        if (!(info->GetAllowedActions() & declareActionBit(TDeclareAction::daStartAmend))) {
            error_->SetError(1, "当前申报记录不可执行更正操作。");
            LogRefusedAction(info, TDeclareAction::daStartAmend);
            return -1;
        }
        if (before201909(info)) return -1;
        ComPtr<IProgressView> view(progress);
        if (!view) view = DefaultProgressView();
        return DoStartAmendDeclare(info, view.get());
    } catch (const std::exception& e) {
        return caught("StartAmend", e);
    }
}

std::int32_t TQWT_XSGZR_DeclareManager::DoStartAmendDeclare(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kFlowTag) + "DoStartAmendDeclare");
    auto db = GetGlobalDBMechanism();
    // Spans both the work of the amendment object and the new declaration record, so that neither
    // is kept without the other. Each early return below leaves before the commit.
    TransactionGuard tx(db.get());
    ProgressRun run(progress);
    run.start("正在启动申报更正，请稍候...", 100, "进度");
    {
        TQWT_XSGZR_AmendDeclare amend;
        if (!amend.DoStartAmendDeclare(info, progress)) {
            // The amendment object has its own error, which must be copied before its block ends.
            error_->Assign(amend.GetErrorInfo().get());
            return -1;
        }
    }
    auto record = makeCom<TQWT_XSGZR_DeclareInfo>();
    // The new record gets the next round number: amending a record with SBCS 1 gives 2.
    // DoRevokeAmend later deletes by this number.
    record->InitialiseForAmend(XSGCurrentSDYF(), 1, info->GetSBCS() + 1);
    record->SetSCSJ(now());
    // The current calendar month, for example 202403 during March 2024. It is independent of the
    // income month SDYF set below.
    record->SetKJYF(formatDateTime("yyyymm", now()));
    // The counts and amounts are carried over, so the amendment starts from the figures of the
    // declaration it replaces.
    record->SetSBRS(info->GetSBRS());
    record->SetSBRC(info->GetSBRC());
    record->SetSRE(info->GetSRE());
    record->SetYNSE(info->GetYNSE());
    record->SetYINGKJSE(info->GetYINGKJSE());
    record->SetYKJSE(info->GetYKJSE());
    record->SetYBTSE(info->GetYBTSE());
    record->SetSYBZ(info->GetSYBZ());
    record->SetQDSY(info->GetQDSY());
    // Set after InitialiseForAmend, so the record belongs to the month of the amended declaration
    // whatever month was passed there.
    record->SetSDYF(infoText(info, &IQWT_DeclareInfo::GetSDYF));
    // The SBLSH of the amended declaration goes into YSBLSH of the new one, which ties the two
    // together.
    record->SetYSBLSH(infoText(info, &IQWT_DeclareInfo::GetSBLSH));
    if (SaveDeclareInfo(record.get()) != 0) return -1;
    if (!tx.commit()) {
        error_->SetError(1, tx.failureMessage(kDbFailed));
        return -1;
    }
    // Only after the commit does the caller's record become the new one; on any earlier failure it
    // keeps its old content.
    info->CopyFrom(record.get());
    run->SetPosition(100);
    ResetDeclareInfo();
    writeActionLog(info, "启动更正");
    return 0;
}

std::int32_t TQWT_XSGZR_DeclareManager::RevokeAmend(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kFlowTag) + "RevokeAmend");
    try {
        if (!info) {
            error_->SetError(1, "撤销更正参数异常，请联系服务主管税务机关。");
            return -1;
        }
        if (!ownRecord(info)) return -1;
        if (!(info->GetAllowedActions() & declareActionBit(TDeclareAction::daRevokeAmend))) {
            error_->SetError(1, "当前所得月份申报数据不可执行撤销更正操作。");
            LogRefusedAction(info, TDeclareAction::daRevokeAmend);
            return -1;
        }
        ComPtr<IProgressView> view(progress);
        if (!view) view = DefaultProgressView();
        return DoRevokeAmend(info, view.get());
    } catch (const std::exception& e) {
        return caught("RevokeAmend", e);
    }
}

// Undoes a started amendment in one transaction: the amendment object does its part, the
// amendment's declaration record is deleted, and the record that remains for the month is loaded
// into info.
std::int32_t TQWT_XSGZR_DeclareManager::DoRevokeAmend(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kFlowTag) + "DoRevokeAmend");
    auto db = GetGlobalDBMechanism();
    TransactionGuard tx(db.get());
    {
        TQWT_XSGZR_AmendDeclare amend;
        if (!amend.DoRevokeAmend(info, progress)) {
            error_->Assign(amend.GetErrorInfo().get());
            return -1;
        }
    }
    const std::string sdyf = infoText(info, &IQWT_DeclareInfo::GetSDYF);
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    std::string reason;
    // SBCS limits the delete to this round. With rounds 1 and 2 stored for a month, revoking round
    // 2 leaves round 1 for the load below.
    if (!ExecCommand(command.get(), std::string("DELETE FROM ") + kXSGDeclareTable + " WHERE KJYWRID = ? AND SDYF = ? AND SBCS = ?",
                     {std::int64_t{info->GetKJYWRID()}, sdyf, std::int64_t{info->GetSBCS()}}, reason)) {
        // The database's reason goes to the log, while the user sees only the general message.
        LogError(std::string(kFlowTag) + "DeleteDeclareInfo " + reason);
        error_->SetError(1, kDbFailed);
        return -1;
    }
    ComPtr<IQWT_DeclareInfo> previous;
    // Must follow the delete, or the revoked record itself could be loaded. It runs before the
    // commit, so that finding no earlier record can still abandon the whole revocation.
    LoadData(sdyf, previous);
    if (!previous) return -1;
    if (!tx.commit()) {
        error_->SetError(1, tx.failureMessage(kDbFailed));
        return -1;
    }
    // As in the start of an amendment, info changes only once the commit has succeeded.
    info->CopyFrom(previous.get());
    ResetDeclareInfo();
    writeActionLog(info, "撤销更正");
    return 0;
}

// Needs no action bit and no month test, only that the record passes ownRecord. The generator
// fills fileName, and the last parameter is ignored.
bool TQWT_XSGZR_DeclareManager::GenerateQueryFile(IQWT_DeclareInfo* info, std::string& fileName, std::int32_t) {
    TraceScope trace(std::string(kFlowTag) + "GenerateQueryFile");
    try {
        if (!ownRecord(info)) return false;
        TXSGReportFileGenerator generator;
        if (!generator.GenerateQueryFile(info, fileName)) {
            error_->Assign(generator.GetErrorInfo().get());
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        caught("GenerateQueryFile", e);
        return false;
    }
}

}  // namespace qwt::sharexfer

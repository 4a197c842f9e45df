/*
 * Carries a declaration record through its exchanges with the servers: locking and sending, asking
 * for feedback, invalidating, and asking for the payment result. Each exchange builds a request,
 * sends it under a message code and, except in Send, reads the answer into a copy of the record,
 * so the caller's record does not take on an answer that was not stored. The save_ and copy_
 * callbacks do the storing and copying, and error_ is the one place where all steps leave their
 * reason. Send leaves a record locked when the outcome is unknown, and Feedback settles it later.
 */
#include "kernel/bo/declare/steps.h"

#include <filesystem>

#include "kernel/bo/declare/workflow.h"
#include "kernel/getters.h"
#include "kernel/db/transaction.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"

namespace qwt {

namespace {

constexpr const char* kStepsDbFailed = "执行数据库操作失败，请联系主管税务机关。";

std::string recordText(IQWT_DeclareInfo* info, void (IQWT_DeclareInfo::*getter)(std::string&)) {
    std::string text;
    (info->*getter)(text);
    return text;
}

}  // namespace

DeclareSteps::DeclareSteps(const DeclareFamily& family, IErrorInfo* error, Save save, Copy copy)
    : family_(family), error_(error), save_(std::move(save)), copy_(std::move(copy)) {}

bool DeclareSteps::Lock(IQWT_DeclareInfo* info) {
    TraceScope trace(std::string(family_.managerName) + ".LockSBB");
    // Only a normal return asks for the cloud flag; an amendment keeps the SYBZ it already has.
    if (info->GetSBLX() == 0) {
        ComPtr<ISystemBusinessInfo> periods = GetGlobalSystemBusinessInfo();
        if (!periods) throw ServiceError("创建全局访问接口失败！");
        const std::int32_t flag = periods->GetServerCloudFlag();
        // Nothing has been set on the record yet when the flag cannot be had.
        if (flag == -1) {
            ComPtr<IErrorInfo> reason;
            periods->GetErrorInfo(reason);
            if (reason) error_->Assign(reason.get());
            return false;
        }
        info->SetSYBZ(flag);
        info->SetQDSY(1);
    }
    // From here the record counts as sent with its answer to come, and it is stored so before any
    // request leaves. If the save fails, Send still calls Unlock, which resets SBBZ, SBFKBZ and
    // SBSJ in memory as well.
    info->SetSBBZ(2);
    info->SetSBSJ(now());
    info->SetSBFKBZ(5);
    info->SetYBLSH(Guid::create().toString());
    return save_(info);
}

bool DeclareSteps::Unlock(IQWT_DeclareInfo* info) {
    TraceScope trace(std::string(family_.managerName) + ".UnLockSBB");
    // The error that led to the unlock is put aside, because the save may write its own into
    // error_. It is restored after a good save; after a failed one the save's reason stays.
    ComPtr<IErrorInfo> kept = CreateErrorInfo();
    kept->Assign(error_);
    info->SetSBFKBZ(0);
    // SBBZ becomes 1 whatever it was before Lock, so a fresh return (SBBZ 0) comes back as one to
    // be declared again.
    info->SetSBBZ(1);
    info->SetSBSJ(MinDateTime);
    if (!save_(info)) return false;
    error_->Assign(kept.get());
    return true;
}

bool DeclareSteps::Send(IQWT_DeclareInfo* info, IProgressView* progress, const DeclareSendParts& parts) {
    TraceScope trace(parts.tag);
    bool result = false;
    bool unlock = true;  // a refusal or a failure before the request left takes the lock back
    // Keeps what whileSending returns alive through the request and the cleanup; it is let go only
    // after the progress has finished.
    std::shared_ptr<void> held;
    progress->Start("正在生成申报信息，请稍候...", 100, kDeclareFlowCaption);
    try {
        if (Lock(info)) {
            progress->SetPosition(DeclareRandomStep());
            progress->ProcessMessages();
            progress->BeginPhase(progress->GetPosition(), 70);
            std::string package;
            const bool generated = parts.generate(info, package, progress);
            progress->EndPhase();
            if (generated) {
                progress->ProcessMessages();
                progress->SetText("正在发送申报信息，请稍候...");
                if (parts.whileSending) held = parts.whileSending();
                progress->BeginPhase(70, 100);
                // The request is built after Lock, so the record already carries its new YBLSH.
                // The package is a file path and has to be read before ClearSendingFiles empties
                // the temporary folder.
                std::string text = DeclareSendRequest(family_, info, LoadFileToString(package));
                std::string response;
                // A network failure keeps the lock (unlock false): the feedback is asked instead.
                const bool sent = SendDeclareRequest("ND002", unlock, response, text, error_);
                progress->EndPhase();
                progress->ProcessMessages();
                if (sent) {
                    result = true;
                    // The return is already with the servers, so a failed log entry is only noted
                    // and the result stays true.
                    if (!parts.logSent(info)) NoteUnloggedAction(error_, "发送申报");
                }
            }
        }
    } catch (const std::exception& e) {
        parts.caught(e);
        result = false;
    }
    try {
        ClearSendingFiles(parts.tag);
        // A record that was never locked because Lock failed passes through here as well, since
        // unlock is still true.
        if (!result && unlock) Unlock(info);
    } catch (const std::exception& e) {
        parts.caught(e);
        result = false;
    }
    progress->Finish();
    held.reset();
    return result;
}

void DeclareSteps::ClearSendingFiles(const char* tag) {
    std::string temp;
    if (auto subApp = GetGlobalSubAppInfo()) subApp->GetTempPath(temp);
    // An empty path or a missing folder is skipped, and a failed cleanup is only logged, so
    // neither changes the result of the send.
    if (!temp.empty() && std::filesystem::is_directory(temp) && !ClearFolder(temp))
        LogError(std::string(tag) + " 清理临时目录失败：" + temp);
}

bool DeclareSteps::Feedback(IQWT_DeclareInfo* info, std::string& message) {
    TraceScope trace(std::string(family_.managerName) + ".ParseFeedBackData");
    // An accepted return (SBFKBZ 3) that has a serial is asked for by it with ND004. Others, such
    // as one with SBFKBZ 5, go by ND003.
    const bool bySerial = info->GetSBFKBZ() == 3 && !recordText(info, &IQWT_DeclareInfo::GetSBLSH).empty();
    std::string text = DeclareFeedbackRequest(info, bySerial);
    std::string response;
    if (!SendFeedbackRequest(bySerial ? "ND004" : "ND003", response, text, error_)) return false;
    ComPtr<IQWT_DeclareInfo> copy = copy_(info);
    const DeclareAnswerResult read = ReadFeedbackAnswer(family_, copy.get(), response, CurrentAnswerAgent(), bySerial);
    if (!read.ok) {
        error_->SetError(1, read.message);
        LogError(read.logLine);
        return false;
    }
    message += read.summary;
    if (read.store) {
        // A feedback whose new state could not be kept is no success: the save's reason stays.
        if (!SaveAnswered(info, copy.get())) return false;
        info->CopyFrom(copy.get());
    }
    // An accepted amendment settles its payment at once; its outcome is the feedback shown.
    if (info->GetSBLX() == 1 && info->GetSBFKBZ() == 3 && info->GetKKFKBZ() != 3) {
        ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
        ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
        if (!db || !agent) throw ServiceError("创建全局访问接口失败！");
        if (Payment(info, 1, db.get(), agent->GetKJYWRID()) != 0) return false;
        // The payment's outcome replaces the feedback summary added above instead of following it.
        message = recordText(info, &IQWT_DeclareInfo::GetSBFKXX);
    }
    return true;
}

bool DeclareSteps::SaveAnswered(IQWT_DeclareInfo* info, IQWT_DeclareInfo* answered) {
    // A higher count in the answer means the month moved on. With count 1 here and 2 in the
    // answer, the record of count 1 is closed with ZFBZ 1 and the one of count 2 is saved beside
    // it; with equal counts one save is enough.
    if (answered->GetSBCS() <= info->GetSBCS()) return save_(answered);
    // Invalidated at the servers: the return they had stays in the month's history, marked so,
    // beside the month's next count, both or neither.
    ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
    if (!db) throw ServiceError("创建全局访问接口失败！");
    TransactionGuard transaction(db.get());
    ComPtr<IQWT_DeclareInfo> closed = copy_(info);
    closed->SetZFBZ(1);
    if (!save_(closed.get()) || !save_(answered)) return false;
    if (!transaction.commit()) {
        error_->SetError(1, DbFailureMessage(kStepsDbFailed, transaction.failure()));
        return false;
    }
    return true;
}

// On true, copy holds the record as the answer left it, not yet saved: storing it is left to the
// caller.
bool DeclareSteps::Invalidation(IQWT_DeclareInfo* info, IProgressView* progress, ComPtr<IQWT_DeclareInfo>& copy) {
    progress->Start("正在作废申报记录，请稍候...", 100, kDeclareFlowCaption);
    // The intent is kept before the request goes: whatever becomes of the answer (a failure, a
    // kill), the next feedback asks the servers and settles it.
    const std::int32_t before = info->GetZFBZ();
    ComPtr<IQWT_DeclareInfo> marked = copy_(info);
    marked->SetZFBZ(-1);
    if (!save_(marked.get())) return false;
    info->SetZFBZ(-1);
    // Taken after the mark, so the answer is read into a record with ZFBZ -1, while marked stays
    // apart for taking the intent back.
    copy = copy_(info);
    std::string text = DeclareInvalidRequest(family_, copy.get());
    progress->SetPosition(60 - DeclareRandomStep());
    progress->ProcessMessages();
    // Starts as true, so the intent is taken back unless SendDeclareRequest reports that the
    // request may have gone out.
    bool refused = true;
    std::string response;
    if (!SendDeclareRequest("ND005", refused, response, text, error_)) {
        std::string reason;
        error_->GetErrorMsg(reason);
        if (refused) {
            // Refused before anything was done: the intent is taken back.
            ComPtr<IErrorInfo> kept = CreateErrorInfo();
            kept->Assign(error_);
            marked->SetZFBZ(before);
            if (!save_(marked.get())) return false;
            info->SetZFBZ(before);
            error_->Assign(kept.get());
            return false;
        }
        error_->SetError(1, reason + (reason.empty() ? "" : "\r\n") +
                                "作废请求已发出但未收到答复，请稍后【获取反馈】确认作废结果。");
        return false;
    }
    const DeclareAnswerResult read = ReadInvalidAnswer(family_, copy.get(), response, CurrentAnswerAgent());
    if (!read.logLine.empty()) LogError(read.logLine);
    // The text is set on success too, so a caller has to go by the return value and not by whether
    // error_ holds something.
    error_->SetError(1, read.ok ? read.summary : read.message);
    if (!read.ok) return false;
    // Invalidated: the return the servers had is marked so in the history before the month's
    // next count is kept (a kill in between leaves it to the next feedback).
    if (copy->GetSBCS() > info->GetSBCS()) {
        // The summary just set has to outlive the save, which may write to error_.
        ComPtr<IErrorInfo> kept = CreateErrorInfo();
        kept->Assign(error_);
        ComPtr<IQWT_DeclareInfo> closed = copy_(info);
        closed->SetZFBZ(1);
        if (!save_(closed.get())) return false;
        error_->Assign(kept.get());
    }
    return true;
}

std::int32_t DeclareSteps::Payment(IQWT_DeclareInfo* info, int mode, IDBMechanism* db, std::int64_t agent) {
    TraceScope trace(std::string(family_.managerName) + ".DoGetTaxPaymentResult");
    error_->Reset();
    ComPtr<IQWT_DeclareInfo> copy = copy_(info);
    std::string text = DeclarePaymentRequest(copy.get());
    // SendDeclareRequest needs this flag, but its value is not used afterwards: asking for the
    // payment result takes no lock that would have to be undone.
    bool unlock = true;
    std::string response;
    if (!SendDeclareRequest("NM002", unlock, response, text, error_)) {
        std::string message;
        error_->GetErrorMsg(message);
        LogError("[" + std::string(family_.managerName) + ".DoGetTaxPaymentResult]  " + message);
        return -1;
    }
    const DeclareAnswerResult read = ReadPaymentAnswer(family_, copy.get(), response, mode);
    if (!read.ok) {
        error_->SetError(1, read.message);
        LogError(read.logLine);
        return -1;
    }
    // Opened only once the answer has been read, so no transaction stays open while the servers
    // are waited for.
    TransactionGuard transaction(db);
    if (!save_(copy.get())) return -1;
    // Mode 2 also updates the payment table, in the same transaction as the record. Feedback
    // passes mode 1 and leaves that table alone.
    if (mode == 2 && UpdatePaymentTableCode(family_, db, agent, copy.get(), error_) != 0) return -1;
    if (!transaction.commit()) {
        error_->SetError(1, DbFailureMessage(kStepsDbFailed, transaction.failure()));
        return -1;
    }
    // Done after the commit, so on any failure the caller's record still shows the state before
    // the question.
    info->CopyFrom(copy.get());
    return 0;
}

}  // namespace qwt

// Feedback and invalidation of a sent return, and the declaration-status record. Each answer is
// worked into a copy of the record; the copy is stored and only then copied back, so a failed
// store leaves the caller's record as it was.
#include <exception>
#include <string>

#include <nlohmann/json.hpp>

#include "kernel/bo/declare/steps.h"
#include "kernel/db/transaction.h"
#include "kernel/db/declarestore.h"
#include "kernel/getters.h"
#include "kernel/db/sqlbind.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/declare/declare_manager.h"
#include "wagetax/core/declare/declare_status.h"
#include "wagetax/core/declare/declare_support.h"
#include "wagetax/core/declare/precheck.h"

namespace qwt::wagetax {

namespace {

std::string recordText(IQWT_DeclareInfo* info, void (IQWT_DeclareInfo::*getter)(std::string&)) {
    std::string text;
    (info->*getter)(text);
    return text;
}

}  // namespace

std::int32_t TYKYJDeclareManager::FeedBack(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kDeclareTag) + "FeedBack");
    try {
        ComPtr<IProgressView> view;
        if (!guardWorkflow(WorkflowOp::FeedBack, info, progress, view)) return -1;
        return DoFeedBack(info, view.get()) ? 0 : -1;
    } catch (const std::exception& e) {
        return caught("FeedBack", e.what());
    }
}

bool TYKYJDeclareManager::DoFeedBack(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kDeclareTag) + "DoFeedBack");
    DeclareBusyState busy;
    struct Finish {
        IProgressView* view;
        ~Finish() { view->Finish(); }
    } finish{progress};
    progress->Start("正在获取反馈信息，请稍候...", 100, kDeclareProgressCaption);
    progress->SetPosition(10);

    // Once the servers accepted the return it has their serial, and its state is asked by that.
    const std::string sblsh = recordText(info, &IQWT_DeclareInfo::GetSBLSH);
    const bool secondStage = info->GetSBFKBZ() == 3 && !sblsh.empty();
    std::string text = DeclareFeedbackRequest(info, secondStage);
    std::string response;
    if (!SendFeedbackRequest(secondStage ? "ND004" : "ND003", response, text, error_.get())) return false;
    std::string summary;
    if (!ParseFeedBackData(info, response, summary, secondStage)) return false;

    // An accepted amendment settles its payment at once; its outcome is the feedback shown.
    if (info->GetSBLX() == 1 && info->GetSBFKBZ() == 3 && info->GetKKFKBZ() != 3) {
        if (DoGetTaxPaymentResult(info, 1) == -1) return false;
        summary = recordText(info, &IQWT_DeclareInfo::GetSBFKXX);
    }
    writeOperationLog(info, "获取反馈");
    const std::string file = WriteDeclareMessageFile("“获取反馈”操作完成。\r\n" + summary);
    error_->SetError(2, file);
    progress->SetPosition(100);
    return true;
}

bool TYKYJDeclareManager::ParseFeedBackData(IQWT_DeclareInfo* info, const std::string& response,
                                            std::string& summary, bool secondStage) {
    TraceScope trace(std::string(kDeclareTag) + "ParseFeedBackData");
    ComPtr<IQWT_DeclareInfo> copy = declareWorkingCopy(info);
    const DeclareAnswerResult read = ReadFeedbackAnswer(YkyjDeclareFamily(), copy.get(), response, CurrentAnswerAgent(), secondStage);
    if (!read.ok) {
        error_->SetError(1, read.message);
        LogError(read.logLine);
        return false;
    }
    summary += read.summary;
    if (!read.store) return true;
    if (!steps().SaveAnswered(info, copy.get())) return false;
    info->CopyFrom(copy.get());
    return true;
}

DeclareSteps TYKYJDeclareManager::steps() {
    return DeclareSteps(YkyjDeclareFamily(), error_.get(), [this](IQWT_DeclareInfo* r) { return SaveDeclareInfo(r) == 0; },
                        [](IQWT_DeclareInfo* r) { return declareWorkingCopy(r); });
}

std::int32_t TYKYJDeclareManager::InvalidDeclare(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kDeclareTag) + "InvalidDeclare");
    try {
        ComPtr<IProgressView> view;
        if (!guardWorkflow(WorkflowOp::InvalidDeclare, info, progress, view)) return -1;
        const std::int32_t next = IsDeclaredNextSDYF(info);
        // Not knowing whether the next month is declared is no ground to invalidate.
        if (next == -1) return -1;
        if (next == 1) {
            error_->SetError(1, "扣缴义务人已进行后期申报，不能再进行作废申报数据。");
            LogRefusedAction(info, TDeclareAction::daCancel);
            return -1;
        }
        ComPtr<IQWT_DeclareInfo> latest;
        LoadData(recordText(info, &IQWT_DeclareInfo::GetSDYF), latest);
        return DoInvalidDeclare(info, latest.get(), view.get());
    } catch (const std::exception& e) {
        return caught("InvalidDeclare", e.what());
    }
}

std::int32_t TYKYJDeclareManager::DoInvalidDeclare(IQWT_DeclareInfo* info, IQWT_DeclareInfo* latest,
                                                   IProgressView* progress) {
    TraceScope trace(std::string(kDeclareTag) + "DoInvalidDeclare");
    struct Finish {
        IProgressView* view;
        ~Finish() { view->Finish(); }
    } finish{progress};
    ComPtr<IQWT_DeclareInfo> copy;
    // The intent stored before the request goes (the shared steps): a failure or a kill after it is
    // settled by the next feedback.
    if (!steps().Invalidation(info, progress, copy)) return -1;
    progress->SetPosition(100);
    // Only the latest return of the month is stored; an older one changes in memory alone.
    if (latest && recordText(latest, &IQWT_DeclareInfo::GetSBXH) == recordText(info, &IQWT_DeclareInfo::GetSBXH)) {
        // The message of the answer stays for the agent; a failed store puts its own there.
        ComPtr<IErrorInfo> message = CreateErrorInfo();
        message->Assign(error_.get());
        if (SaveDeclareInfo(copy.get()) != 0) return -1;
        error_->Assign(message.get());
        // A record loaded apart from the cached one (the query's) leaves the cache behind the
        // month's new return: it is read again when next asked.
        if (current_.get() != info) current_ = nullptr;
    }
    info->CopyFrom(copy.get());
    if (!writeOperationLog(info, "作废申报")) NoteUnloggedAction(error_.get(), "作废申报");
    return 0;
}

bool TYKYJDeclareManager::statusChangeDue(IQWT_DeclareInfo* info) {
    // Only accepted returns are followed by the other programs.
    if (!info || info->GetSBBZ() != 2 || info->GetSBFKBZ() != 3) return false;
    ComPtr<IQWT_DeclareInfo> stored;
    std::string sql, reason;
    if (!YkyjDeclareTable().StoredRowOf(declareDatabase().get(), declareAgent(), info, stored, sql, reason)) {
        error_->SetError(1, DbFailureMessage(kDeclareDbFailed, reason));
        LogError(Format("[DoSaveDeclareInfoToFile]执行SQL【%s】异常，原因：%s。", sql, reason));
        return false;
    }
    return DeclareStatusDue(stored.get(), info);
}

void TYKYJDeclareManager::DoSaveDeclareInfoToFile(IQWT_DeclareInfo* info) {
    if (info) WriteDeclareStatusRecord(info, kDeclareStatusFamily);
}

}  // namespace qwt::wagetax

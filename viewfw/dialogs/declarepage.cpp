/*
 * Runs a declaration page's commands against the family's declaration manager and hands each
 * outcome back to the family to show. Run takes the commands one by one: it stops the pending
 * timer, asks the family whether the command may start, and reports an exception that escapes.
 * After a successful send, RunAfterSend waits for the answer and may enter Run a second time, for
 * the feedback, while the first call is still on the stack. The calls share the timer, the flag
 * that picks the progress view, and laterMonthsTold_, which carries the nested fetch's answer back
 * to the send.
 */
#include "viewfw/dialogs/declarepage.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTimer>
#include <exception>
#include <stdexcept>

#include "kernel/bo/declare/amendtip.h"
#include "kernel/bo/declare/desk.h"
#include "kernel/bo/declare/flowparts.h"
#include "kernel/bo/declare/states.h"
#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/payees.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/text.h"
#include "viewfw/dialogs/feedbackwaitdlg.h"
#include "viewfw/failurereport.h"
#include "viewfw/familyroutines.h"

namespace qwt::viewfw {

namespace declarepage_detail {  // named: the library's files compile in batches

using family::Ask;
using family::ErrorOf;
using family::Info;
using family::MessageOf;
using family::Progress;
using family::RecordText;

// The manager's answer as it came: what the page does next may ask the manager again.
ComPtr<IErrorInfo> CopyOf(IErrorInfo* error) {
    // When no new object can be created the caller gets the manager's own, and a later call on the
    // manager may then change what the caller holds.
    ComPtr<IErrorInfo> copy = CreateErrorInfo();
    if (!copy) return ComPtr<IErrorInfo>(error);
    copy->Assign(error);
    return copy;
}

}  // namespace declarepage_detail

namespace dpg = declarepage_detail;

// The timer is a child of owner, and owner is also the context of the connection, so both end with
// it. The lambda captures this, so the page object has to live for as long as the timer can fire.
TDeclarePage::TDeclarePage(DeclarePageFamily& family, QObject* owner) : family_(family), pending_(new QTimer(owner)) {
    pending_->setInterval(1000);
    QObject::connect(pending_, &QTimer::timeout, owner, [this] { AutoFeedback(); });
}

std::string TDeclarePage::Trace(const char* what) const { return std::string(family_.TraceName()) + "." + what; }

// Starting a running timer begins its second anew: two calls 400 ms apart lead to one fetch, a
// second after the later call.
void TDeclarePage::ScheduleAutoFeedback() { pending_->start(); }

void TDeclarePage::AutoFeedback() {
    // The timer is not single-shot, so without this stop it would fire again every second.
    pending_->stop();
    // The automatic fetch belongs to the open desk: a clerk who left it within the second is busy
    // elsewhere, and a progress box of a fetch would come over that work and take its clicks.
    if (auto* desk = qobject_cast<QWidget*>(pending_->parent()); desk && !desk->isVisible()) return;
    // Work the clerk did not start: its progress in the background, and no command of his starts
    // while it runs.
    background_ = true;
    // Lowers the flag on every way out from here, also when no fetch follows or when
    // AutoFeedbackDue, which runs outside Run's try block, throws. A flag left up would send the
    // progress of the clerk's next fetch to the background.
    struct Lower {
        bool& flag;
        ~Lower() { flag = false; }
    } lower{background_};
    // Comes before the test below, so the page gets its turn even when no fetch turns out to be
    // due.
    family_.AutoFeedbackDue();
    std::string month;
    if (auto periods = GetGlobalSystemBusinessInfo()) periods->GetSDYF(month);
    if (DeskFetchesFeedbackItself(family_.Record().get(), month) && family_.OffersFeedback())
        Run(TDeclareAction::daFeedback);
}

void TDeclarePage::Run(TDeclareAction command) {
    // The agent's own command replaces the automatic feedback fetch still pending.
    pending_->stop();
    // Asked after the stop above: a command that may not start has cancelled the pending fetch all
    // the same.
    if (!family_.MayStart(command)) return;
    // The scope is built from a bare pointer, so the string is a named local, declared first and
    // therefore destroyed after it.
    const std::string trace = Trace("Run");
    TraceScope scope(trace.c_str());
    family_.Starting(command);
    try {
        switch (command) {
            case TDeclareAction::daDeclare: Send(); break;
            // Run returns nothing, so the answer is left in a member for AfterSend to read. If
            // Feedback throws, the assignment does not happen and the former value stays.
            case TDeclareAction::daFeedback: laterMonthsTold_ = Feedback(); break;
            case TDeclareAction::daCancel: Invalidate(); break;
            case TDeclareAction::daStartAmend: StartAmend(); break;
            case TDeclareAction::daRevokeAmend: RevokeAmend(); break;
            default: dpg::Info("异常申报操作标识。"); break;
        }
    } catch (const std::exception& e) {
        // A fetch that throws after a send is caught here by the nested Run and told as a feedback
        // failure; the outer send then carries on with its remaining steps.
        const TDeclareCommandFailure failure = family_.Failure(command);
        ReportActionFailure(failure.action, failure.where, e);
    }
}

void TDeclarePage::Send() {
    auto declare = family_.Manager("发送申报");
    if (!declare) return;
    auto progress = dpg::Progress();
    auto record = family_.Record();
    if (!family_.SendChecksPass(declare.get(), record.get(), progress.get())) return;
    // Zero is success. The refusal ends the send here, so neither Sent nor SendEnded is called for
    // it.
    if (declare->Declare(record.get(), progress.get()) != 0) {
        // A send whose answer was lost stays locked for the feedback: the page shows it.
        family_.Refused(TDeclareAction::daDeclare, dpg::CopyOf(dpg::ErrorOf(declare.get()).get()).get());
        return;
    }
    // Sent comes before the wait for the servers' answer and SendEnded after the wait, the fetch
    // and the payment offer, so a family can pair the two around those steps.
    family_.Sent();
    AfterSend();
    family_.SendEnded();
}

bool DeclarePageFamily::SendChecksPass(IQWT_DeclareManager* declare, IQWT_DeclareInfo* record,
                                       IProgressView* progress) {
    std::string month;
    if (auto periods = GetGlobalSystemBusinessInfo()) periods->GetSDYF(month);
    // The core's gates of a send (period, payees reported), asked before the desk's refusal.
    ComPtr<IErrorInfo> refused = CreateErrorInfo();
    if (!DeclareSendGatesPass(declare, month, progress, refused.get())) {
        dpg::Info(dpg::MessageOf(refused.get()));
        return false;
    }
    // Reached only when the gates have passed, so the clerk is told one reason at a time. This one
    // goes through SendRefused, which a family may override, while the gates' reason goes straight
    // to a message.
    if (const auto refusal = DeskRefusesSend(declare, Prepared(), record)) {
        SendRefused(*refusal);
        return false;
    }
    return true;
}

std::int32_t DeclarePageFamily::FetchFeedback(IQWT_DeclareManager* declare, IQWT_DeclareInfo* record,
                                              IProgressView* progress, bool& laterMonths) {
    // Cleared for the caller first: the plain fetch never reports later months, and an override
    // that finds some has to set this itself.
    laterMonths = false;
    return declare->FeedBack(record, progress);
}

bool DeclarePageFamily::ExportReturn(bool hall, const std::string& params) {
    const TDeclareFormExport request = ExportForm(hall, params);
    auto exporter = Exporter();
    return ExportDeclareForm(request, exporter.get());
}

// The wait ends in one of three ways. Elapsed: fetch, then offer the payment with no closing
// message. Fetch now: fetch, then tell the outcome. Any other answer: waitClosed and nothing more.
void RunAfterSend(const TAfterSendSteps& steps) {
    const int answer = ShowFeedbackWaiting(dpg::RecordText(steps.record().get(), &IQWT_DeclareInfo::GetWYSBH), "");
    bool told = false;
    if (answer == FeedbackWaitElapsed || answer == FeedbackWaitFetchNow) told = steps.fetch();
    else steps.waitClosed();
    if (answer == FeedbackWaitElapsed) {
        steps.offerPayment();
    } else if (answer == FeedbackWaitFetchNow) {
        // Asked for again because the fetch may have changed the return's state. The tests run in
        // order, and in the last one the payment is offered only if the fetch told nothing;
        // success is told only if that offer returns false. A return that is neither locked,
        // refused nor accepted gets no message.
        auto record = steps.record();
        if (IsSendLocked(record)) dpg::Info("当前暂未获取到申报结果，您后续可以通过【获取反馈】按钮手动获取申报结果。");
        else if (IsRefused(record)) dpg::Info("申报失败。");
        else if (IsAccepted(record) && !told && !steps.offerPayment()) dpg::Info("申报成功。");
    }
}

void TDeclarePage::AfterSend() {
    RunAfterSend({[this] { return family_.Record(); },
                  [this] {
                      // Run can come back without storing an answer, when MayStart refuses or the
                      // fetch throws. A true left from an earlier fetch would then suppress both
                      // the payment offer and the success message.
                      laterMonthsTold_ = false;
                      Run(TDeclareAction::daFeedback);
                      return laterMonthsTold_;
                  },
                  [this] { family_.WaitClosed(); }, [this] { return OfferPayment(); }});
}

bool TDeclarePage::OfferPayment() {
    auto record = family_.Record();
    // False stands for no record, no payment due or an offer not made; RunAfterSend takes each of
    // them alike as leave to tell success.
    if (!record || !family_.PaymentDue(record.get())) return false;
    return OfferPaymentAfterDeclare(record.get());
}

bool TDeclarePage::Feedback() {
    auto declare = family_.Manager("获取反馈");
    if (!declare) return false;
    auto progress = background_ ? family::BackgroundProgress() : dpg::Progress();
    bool laterMonths = false;
    // laterMonths counts only when the fetch succeeded; a refused fetch returns false below
    // without looking at it.
    const bool fetched = family_.FetchFeedback(declare.get(), family_.Record().get(), progress.get(), laterMonths) == 0;
    auto result = dpg::CopyOf(dpg::ErrorOf(declare.get()).get());
    if (!fetched) {
        family_.Refused(TDeclareAction::daFeedback, result.get());
        return false;
    }
    family_.ShowResult(result.get());
    if (laterMonths) family_.LaterMonthsTold();
    family_.RefreshState();
    return laterMonths;
}

void TDeclarePage::Invalidate() {
    auto declare = family_.Manager("作废申报");
    if (!declare) return;
    auto record = family_.Record();
    // Tested before the question, so the clerk is not asked to confirm something the family then
    // refuses. The two amendment commands ask first and test afterwards.
    if (!family_.StateAllows(TDeclareAction::daCancel, declare.get(), record.get())) return;
    if (!dpg::Ask("您确定要进行作废申报吗？作废后，如未在法定申报期限内重新申报，将产生逾期申报的风险。")) return;
    // The progress view is a temporary, so its reference is dropped at the end of this statement,
    // before a result or refusal is shown.
    const bool done = declare->InvalidDeclare(record.get(), dpg::Progress().get()) == 0;
    auto result = dpg::CopyOf(dpg::ErrorOf(declare.get()).get());
    if (!done) return family_.Refused(TDeclareAction::daCancel, result.get());
    family_.ShowResult(result.get());
    family_.RefreshState();
    // The servers' answer is told either way: their refusal is an answer too, and no success.
    dpg::Info(DeskInvalidationOutcome(record.get()));
}

void TDeclarePage::StartAmend() {
    if (!dpg::Ask(family_.AmendQuestion())) return;
    auto declare = family_.Manager("更正申报");
    if (!declare) return;
    auto record = family_.Record();
    if (!family_.StateAllows(TDeclareAction::daStartAmend, declare.get(), record.get())) return;
    // Declared outside the block so that the answer outlives the skip scope, which covers the
    // manager's call alone and has ended before the family is told anything.
    std::int32_t started = 0;
    {
        AmendTipSkipScope askedAlready;  // the clerk confirmed above: a manager asks no second time
        started = declare->StartAmend(record.get(), dpg::Progress().get());
    }
    if (started != 0)
        return family_.Refused(TDeclareAction::daStartAmend, dpg::CopyOf(dpg::ErrorOf(declare.get()).get()).get());
    family_.AmendStarted();
}

void TDeclarePage::RevokeAmend() {
    if (!dpg::Ask("撤销更正后，申报表当前修改的内容将无法还原，请确认是否要撤销更正？")) return;
    auto declare = family_.Manager("撤销更正");
    if (!declare) return;
    auto record = family_.Record();
    if (!family_.StateAllows(TDeclareAction::daRevokeAmend, declare.get(), record.get())) return;
    const bool done = declare->RevokeAmend(record.get(), dpg::Progress().get()) == 0;
    auto result = dpg::CopyOf(dpg::ErrorOf(declare.get()).get());
    if (!done) return family_.Refused(TDeclareAction::daRevokeAmend, result.get());
    // Neither amendment command calls RefreshState after success: showing the new state is left to
    // AmendStarted and AmendRevoked.
    family_.AmendRevoked(result.get());
}

// Does not pass through Run, so MayStart, Starting and StateAllows are not asked; it stops the
// timer and catches exceptions itself.
void TDeclarePage::UpdatePaymentState() {
    const std::string trace = Trace("UpdatePaymentState");
    TraceScope scope(trace.c_str());
    pending_->stop();
    try {
        auto declare = family_.Manager("更新缴款状态");
        if (!declare) return;
        auto record = family_.Record();
        // Only -1 is a failure here, unlike the other manager calls, where anything but 0 is one:
        // an answer of 1 goes on to PaymentStateFetched.
        if (declare->GetTaxPaymentResult(record.get(), dpg::Progress().get()) == -1) {
            dpg::Info(dpg::MessageOf(dpg::ErrorOf(declare.get()).get()));
            return;
        }
        family_.PaymentStateFetched(record.get());
    } catch (const std::exception& e) {
        const TDeclareCommandFailure failure = family_.Failure(TDeclareAction::daPay);
        ReportActionFailure(failure.action, failure.where, e);
    }
}

void TDeclarePage::ExportMenuSelect(const std::string& entryName) {
    // An entry without export parameters is passed over silently.
    if (const std::string params = ExportFormParams(entryName); !params.empty()) ExportReport(params);
}

bool TDeclarePage::ExportReport(const std::string& params) {
    const std::string trace = Trace("ExportReport");
    TraceScope scope(trace.c_str());
    try {
        if (!family_.ExportChecksPass()) return false;
        // Stays empty when the base functions cannot be had, which then counts as not being the
        // hall's form.
        std::string form;
        if (auto funcs = GetBaseFuncs()) funcs->GetParamByKey(params, "form", form);
        return family_.ExportReturn(sameText(form, "hall"), params);
    } catch (const std::exception& e) {
        ReportActionFailure("导出申报表", "[" + Trace("DoGenerateReport") + "]", e);
        return false;
    }
}

bool TDeclarePage::FilterEvent(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        // The test for null keeps a link the page never set, which is null, from matching.
        if (watched && watched == links.update) {
            UpdatePaymentState();
            return true;
        }
        if (watched && watched == links.exportMemo) {
            ExportMemoLines(links.memo);
            return true;
        }
    }
    if (watched && watched == links.memo && (e->type() == QEvent::Enter || e->type() == QEvent::Leave))
        SetDeclareMemoHover(links.memo, e->type() == QEvent::Enter);
    // Hover events are reported as not handled, so the memo still receives its own enter and
    // leave; only the two link clicks are consumed.
    return false;
}

void DeclarePageFamily::SendRefused(const std::string& text) { dpg::Info(text); }

// For daDeclare and a page class "TPage", where becomes "[TPage.btnSentClick]". UpdatePaymentState
// passes daPay, which falls to the default along with any value not listed.
TDeclareCommandFailure ButtonCommandFailure(TDeclareAction command, const char* pageClass) {
    const std::string page = std::string("[") + pageClass + ".";
    switch (command) {
        case TDeclareAction::daDeclare: return {"发送申报", page + "btnSentClick]"};
        case TDeclareAction::daFeedback: return {"获取反馈", page + "GetFeedback]"};
        case TDeclareAction::daCancel: return {"作废申报", page + "btnDeleteClick]"};
        case TDeclareAction::daStartAmend: return {"更正申报", page + "btnUpdateClick]"};
        case TDeclareAction::daRevokeAmend: return {"撤销更正", page + "btnCancelClick]"};
        default: return {"更新缴款状态", page + "lblUpdateClick]"};
    }
}

bool AcceptedAndUnpaid(IQWT_DeclareInfo* record) {
    return NeedsPayment(record);
}

}  // namespace qwt::viewfw

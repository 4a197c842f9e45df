#pragma once
// The commands of a family's declaration page, written once: send (the declaration period, the
// payees' report state, the family's own checks, the wait for the servers' answer and the payment
// offer), feedback, invalidation, amendment and its revocation, the payment state behind "(更新)",
// the export of the return, the head's links, and the automatic feedback fetch a page may schedule,
// which every command of the agent cancels. The page brings a DeclarePageFamily: its declaration
// manager, its checks, its names and texts, and how its page shows a state, a result or a refusal.
#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/declaredesk.h"
#include "kernel/intf/declareinfo.h"
#include "viewfw/declarehead.h"

class QEvent;
class QLabel;
class QObject;
class QPlainTextEdit;
class QTimer;

namespace qwt::viewfw {

// How a failure that escaped a command is told: "<action>失败：<reason>", logged under where.
struct TDeclareCommandFailure {
    std::string action;
    std::string where;
};

// The failure texts of a page whose commands are its own buttons (btnSent, btnFeedback's fetch,
// btnDelete, btnUpdate, btnCancel and the "(更新)" link), logged under the page's class.
TDeclareCommandFailure ButtonCommandFailure(TDeclareAction command, const char* pageClass);
// A return the servers accepted whose tax is still to pay: the payment may be offered.
bool AcceptedAndUnpaid(IQWT_DeclareInfo* record);

// What a page does once a send went, every family alike: the wait for the servers' answer; the
// fetch when the wait elapsed or the clerk asked for it at once (fetch: true when it told the
// clerk something that takes the place of "申报成功。", the later months to amend), else
// waitClosed; then the payment offered, or what became of the return told.
struct TAfterSendSteps {
    std::function<ComPtr<IQWT_DeclareInfo>()> record;
    std::function<bool()> fetch;
    std::function<void()> waitClosed;
    std::function<bool()> offerPayment;  // true when the payment was offered
};
void RunAfterSend(const TAfterSendSteps& steps);

// What a family's declaration page does for the shared commands. The commands are the record's
// (TDeclareAction); daPay stands for the payment state behind "(更新)".
class DeclarePageFamily {
public:
    virtual ~DeclarePageFamily() = default;
    // The declaration manager for a command named `action`: none after the agent was told why,
    // or a Chinese message raised.
    virtual ComPtr<IQWT_DeclareManager> Manager(const char* action) = 0;
    virtual ComPtr<IQWT_DeclareInfo> Record() = 0;
    virtual TDeclareCommandFailure Failure(TDeclareAction command) = 0;
    // The page's class, for the log's trace lines.
    virtual const char* TraceName() = 0;
    // Whether the page offers the feedback now (the automatic fetch asks).
    virtual bool OffersFeedback() = 0;
    // Whether a command runs now; before it runs, the message area as the command wants it.
    virtual bool MayStart(TDeclareAction) { return true; }
    virtual void Starting(TDeclareAction) {}
    // The family's own refusal of a state its record allowed the command in (told, then false).
    virtual bool StateAllows(TDeclareAction, IQWT_DeclareManager*, IQWT_DeclareInfo*) { return true; }
    // What the page made ready for its desk when it opened (PrepareDesk): the send is judged at the
    // click by a fresh desk over it (DeskRefusesSend), the desk alone.
    virtual const DeskPreparation& Prepared() = 0;
    // The checks before a send, each told as the page tells it; true when the send may go. By
    // default the core's gates (period, payees reported), then the desk's refusal (SendRefused).
    // A family whose core runs the whole sequence of checks in one call answers from that call.
    virtual bool SendChecksPass(IQWT_DeclareManager* declare, IQWT_DeclareInfo* record, IProgressView* progress);
    // The desk's refusal of a send, told as the page tells a refusal.
    virtual void SendRefused(const std::string& text);
    // The feedback fetched (by default the manager's FeedBack); laterMonths set when the core's
    // answer leaves later months to amend one by one, which the family then tells (LaterMonthsTold)
    // in place of "申报成功。".
    virtual std::int32_t FetchFeedback(IQWT_DeclareManager* declare, IQWT_DeclareInfo* record,
                                       IProgressView* progress, bool& laterMonths);
    virtual void LaterMonthsTold() {}
    // The question before an amendment starts.
    virtual std::string AmendQuestion() { return "是否确认要进行更正（更正后，后续所得月份无需逐月更正）？"; }
    // The automatic fetch is due: what the page shows first (the invitations still to confirm).
    virtual void AutoFeedbackDue() {}
    // Whether a record the servers answered may be offered the payment at all.
    virtual bool PaymentDue(IQWT_DeclareInfo*) { return true; }
    // The state, kind and commands shown again from the record.
    virtual void RefreshState() = 0;
    // A command the manager refused, with its reason; a command's result for the message area.
    virtual void Refused(TDeclareAction command, IErrorInfo* reason) = 0;
    virtual void ShowResult(IErrorInfo* result) = 0;
    // The send accepted, before the wait; the wait closed without a fetch; the send and the steps
    // after it over.
    virtual void Sent() {}
    virtual void WaitClosed() {}
    virtual void SendEnded() {}
    // An amendment started or revoked (result: the manager's answer), the payment state fetched.
    virtual void AmendStarted() = 0;
    virtual void AmendRevoked(IErrorInfo* result) = 0;
    virtual void PaymentStateFetched(IQWT_DeclareInfo* record) = 0;
    // The export of the return: the family's checks (told when they fail), file names, exporter.
    virtual bool ExportChecksPass() = 0;
    virtual TDeclareFormExport ExportForm(bool hall, const std::string& params) = 0;
    virtual ComPtr<IQWT_ExportMgr> Exporter() = 0;
    // The export itself once the checks passed: by default ExportDeclareForm over ExportForm and
    // Exporter; a family whose forms are written another way writes them here.
    virtual bool ExportReturn(bool hall, const std::string& params);
};

// The part of a family's adapter that reads alike for a page whose commands are its own buttons:
// its failure texts and trace name by the page's class, the feedback offered while the page shows
// "获取反馈", and the payment offered for an accepted return still to pay.
template <class View>
class TButtonDeclarePageFamily : public DeclarePageFamily {
public:
    TButtonDeclarePageFamily(View& view, const char* pageClass) : view_(view), pageClass_(pageClass) {}

    TDeclareCommandFailure Failure(TDeclareAction command) override { return ButtonCommandFailure(command, pageClass_); }
    const char* TraceName() override { return pageClass_; }
    bool OffersFeedback() override { return view_.btnFeedback->isVisibleTo(&view_); }
    bool MayStart(TDeclareAction command) override {
        return command != TDeclareAction::daFeedback || OffersFeedback();
    }
    bool PaymentDue(IQWT_DeclareInfo* record) override { return AcceptedAndUnpaid(record); }

protected:
    View& view_;

private:
    const char* pageClass_;
};

class TDeclarePage {
public:
    // owner: the page's widget, which owns the pending-fetch timer. The family outlives the page.
    TDeclarePage(DeclarePageFamily& family, QObject* owner);
    TDeclarePage(const TDeclarePage&) = delete;
    TDeclarePage& operator=(const TDeclarePage&) = delete;

    // A command of the agent (an unknown one is told as such).
    void Run(TDeclareAction command);
    void UpdatePaymentState();
    // The export drop-down's entry; the export with the hall's or the standard form's parameters.
    void ExportMenuSelect(const std::string& entryName);
    bool ExportReport(const std::string& params);

    // The automatic fetch: scheduled a second ahead, or at once; a command cancels it.
    QTimer* PendingFeedback() const { return pending_; }
    void ScheduleAutoFeedback();
    void AutoFeedback();
    // True while the automatic fetch runs (its progress in the background).
    bool InAutoFeedback() const { return background_; }

    // The head's links and the memo's hover: true when the event was the page's.
    struct Links {
        QLabel* update = nullptr;      // "(更新)"
        QLabel* exportMemo = nullptr;  // "导出结果"
        QPlainTextEdit* memo = nullptr;
    };
    Links links;
    bool FilterEvent(QObject* watched, QEvent* e);

private:
    void Send();
    void AfterSend();
    bool OfferPayment();
    // True when the family told the later months to amend in place of success.
    bool Feedback();
    void Invalidate();
    void StartAmend();
    void RevokeAmend();
    std::string Trace(const char* what) const;

    DeclarePageFamily& family_;
    QTimer* pending_;          // owned by the page's widget
    bool background_ = false;  // the automatic fetch runs: its progress in the background
    bool laterMonthsTold_ = false;  // the last fetch told the later months to amend
};

}  // namespace qwt::viewfw

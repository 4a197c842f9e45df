/*
 * Runs a modal count-down and tells the caller how it ended: time ran out, fetch now, or
 * cancelled. ShowFeedbackWaiting reads the settings and passes them to RunFeedbackWaiting, which
 * builds the dialog, sets its texts and blocks in ShowModal. Showing the form starts a one-second
 * timer whose ticks lower remaining_ and close the dialog at zero. The button handlers stop that
 * timer before they close the dialog with their own result.
 */
#include "viewfw/dialogs/feedbackwaitdlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "viewfw/controls/kitdraw.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/dialogs/dlgbutton.h"
#include "viewfw/failurereport.h"

namespace qwt::viewfw {

namespace {
// One tick stands for one second: remaining_ is lowered by one per tick, so changing this interval
// changes the real length of the wait.
constexpr int kFeedbackTickMs = 1000;
// The bracketed name is the text SetButtonName searches for; the two literals must stay identical
// or the replacement silently does nothing.
const char* const kFetchHint = "    您也可以通过【获取反馈】按钮手动获取申报结果。";
const char* const kCancelLog = "用户在报表申报后弹出的自动反馈界面点击了取消按钮，对应申报唯一识别号或异步流水号：%s。";

kit::TQWTSpeedButton* waitButton(const char* caption, kit::TModalButtonKind kind, QWidget* parent) {
    auto* b = NewDialogButton(parent, caption, {76, 32}, kind);
    b->SetHotTrackColor(16024898);
    return b;
}
}  // namespace

// Without a configuration object the defaults of the struct apply: the wait is enabled and lasts
// 30 seconds.
FeedbackWaitSettings ReadFeedbackWaitSettings() {
    FeedbackWaitSettings s;
    auto cfg = GetGlobalSysConfig();
    if (!cfg) return s;
    s.enabled = cfg->GetIfAutoGetFeedback();
    s.seconds = cfg->GetAutoGetFeedbackWaittingTime();
    return s;
}

// Builds the form without starting the count-down. A seconds value of 0 or less is not rejected:
// the dialog then closes on its first tick, about one second after it is shown.
Tfrm_FeedbackWaiting::Tfrm_FeedbackWaiting(int seconds, QWidget* parent)
    : Tfrm_CustomedDlg(parent), remaining_(seconds) {
    setObjectName("frm_FeedbackWaiting");
    setWindowTitle(QStringLiteral("提示"));
    pnl_Titile->hide();
    // With the title hidden and this bar at zero height, only the white body shows; btnUpdate sits
    // on the bar and so is not visible.
    pnl_Bottom->setFixedHeight(0);
    btnUpdate = NewDialogButton(pnl_Bottom, "取消", {76, 32});

    auto* area = new QVBoxLayout(ClientArea());
    area->setContentsMargins(0, 0, 0, 0);
    pnlBody = new kit::TVornPanel(ClientArea());
    pnlBody->setObjectName("pnlBody");
    pnlBody->SetColor(kit::clWhite);
    QFont bodyFont = pnlBody->font();
    kit::SetDefaultFont(bodyFont);
    pnlBody->setFont(bodyFont);
    area->addWidget(pnlBody);

    auto* icon = new QLabel(pnlBody);
    icon->setFixedSize(24, 24);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(24, 24));
    auto* before = new QLabel(QStringLiteral("系统将在"), pnlBody);
    lblTimes = new QLabel(pnlBody);
    lblTimes->setObjectName("lblTimes");
    lblTimes->setAlignment(Qt::AlignCenter);
    lblTimes->setStyleSheet(QStringLiteral("color: purple;"));
    auto* after = new QLabel(QStringLiteral("秒后自动获取申报结果，请您耐心等待。"), pnlBody);
    lbl4 = new QLabel(QString::fromUtf8(kFetchHint), pnlBody);
    lbl4->setObjectName("lbl4");
    lbl4->setWordWrap(true);
    btnFeedback = waitButton("立即获取", kit::TModalButtonKind::mbkNormal, pnlBody);
    btnFeedback->setObjectName("btnFeedback");
    btnCancel = waitButton("取消", kit::TModalButtonKind::mbkCancel, pnlBody);
    btnCancel->setObjectName("btnCancel");

    auto* body = new QVBoxLayout(pnlBody);
    body->setContentsMargins(30, 36, 30, 20);
    // The sentence is split over three labels so that only the number in the middle has to change
    // on a tick.
    auto* line = new QHBoxLayout;
    line->addWidget(icon);
    line->addWidget(before);
    line->addWidget(lblTimes);
    line->addWidget(after);
    line->addStretch(1);
    body->addLayout(line);
    body->addWidget(lbl4);
    body->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnFeedback);
    buttons->addWidget(btnCancel);
    body->addLayout(buttons);
    // The body stands in for the hidden title bar: pressing it drags the window.
    for (QWidget* w : {static_cast<QWidget*>(pnlBody), static_cast<QWidget*>(before), static_cast<QWidget*>(lblTimes),
                       static_cast<QWidget*>(after), static_cast<QWidget*>(lbl4)})
        w->installEventFilter(this);
    resize(431, 197);

    tmr1 = new QTimer(this);
    tmr1->setInterval(kFeedbackTickMs);
    connect(tmr1, &QTimer::timeout, this, &Tfrm_FeedbackWaiting::tmr1Timer);
    connect(btnFeedback, &kit::TQWTSpeedButton::clicked, this, &Tfrm_FeedbackWaiting::btnFeedbackClick);
    connect(btnCancel, &kit::TQWTSpeedButton::clicked, this, &Tfrm_FeedbackWaiting::btnCancelClick);
    connect(btnUpdate, &kit::TQWTSpeedButton::clicked, this, &Tfrm_FeedbackWaiting::btnUpdateClick);
    // Shows the starting value at once; otherwise the number would stay blank until the first
    // tick.
    showRemaining();
}

// The brackets belong to the replaced text, so name must bring its own if they are wanted. The
// search runs on the label's current text: once the marker has been replaced, a later call finds
// nothing to change, unless the earlier name contained the marker.
void Tfrm_FeedbackWaiting::SetButtonName(const std::string& name) {
    if (name.empty()) return;
    lbl4->setText(QString::fromStdString(replaceAll(lbl4->text().toStdString(), "【获取反馈】", name)));
}

void Tfrm_FeedbackWaiting::showRemaining() { lblTimes->setText(QString::number(remaining_)); }

// Starting the timer here rather than in the constructor keeps time spent before showing out of
// the count-down.
void Tfrm_FeedbackWaiting::FormShow() {
    Tfrm_CustomedDlg::FormShow();
    tmr1->start();
}

// With 30 seconds the label goes from 30 to 29 on the first tick, and the thirtieth tick reaches 0
// and closes the dialog. Testing for <= 0 rather than == 0 also ends a wait that began at zero or
// below.
void Tfrm_FeedbackWaiting::tmr1Timer() {
    --remaining_;
    showRemaining();
    if (remaining_ <= 0) {
        tmr1->stop();
        done(FeedbackWaitElapsed);
    }
}

void Tfrm_FeedbackWaiting::btnFeedbackClick() {
    tmr1->stop();
    done(FeedbackWaitFetchNow);
}

void Tfrm_FeedbackWaiting::btnCancelClick() {
    tmr1->stop();
    try {
        GetGlobalVars()->WriteDOZALog(Format(kCancelLog, DeclKey));
    } catch (const std::exception& e) {
        // The agent's log is a record, not a condition of cancelling.
        LogError(std::string("[Tfrm_FeedbackWaiting.btnCancelClick]") + e.what());
    }
    // Placed after the try block, so the dialog closes as cancelled even when writing the log
    // threw.
    done(FeedbackWaitCancelled);
}

// Gives the same result as btnCancelClick but writes no log line.
void Tfrm_FeedbackWaiting::btnUpdateClick() {
    tmr1->stop();  // no tick may reach a closed dialog
    done(FeedbackWaitCancelled);
}

// The type is tested before the cast, since only then is the event known to be a mouse event.
// Returning false lets the press travel on to the watched widget after the drag handler has run.
bool Tfrm_FeedbackWaiting::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        pnl_TitileMouseDown();
        return false;
    }
    return Tfrm_CustomedDlg::eventFilter(watched, e);
}

int RunFeedbackWaiting(const FeedbackWaitSettings& settings, const std::string& declKey,
                       const std::string& buttonName) {
    // A disabled wait answers as if the time had run out, so the caller proceeds without a dialog.
    if (!settings.enabled) return FeedbackWaitElapsed;
    Tfrm_FeedbackWaiting dlg(settings.seconds, ApplicationMainForm());
    // Both texts must be set before ShowModal, which blocks until the dialog is closed.
    dlg.SetButtonName(buttonName);
    dlg.DeclKey = declKey;
    return dlg.ShowModal();
}

int ShowFeedbackWaiting(const std::string& declKey, const std::string& buttonName) {
    const TraceScope trace("ShowFeedbackWaiting");
    try {
        return RunFeedbackWaiting(ReadFeedbackWaitSettings(), declKey, buttonName);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "ShowFeedbackWaiting", e);
        // A failure to show the wait also counts as elapsed, so it does not look like a
        // cancellation by the user.
        return FeedbackWaitElapsed;
    }
}

}  // namespace qwt::viewfw

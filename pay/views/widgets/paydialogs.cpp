/*
 * Runs two modal dialogs and hands their outcome back to plain functions. The wait dialog is
 * driven by a one-second timer that starts in its constructor: each timeout redraws bar and
 * percentage from the tick count, and the dialog closes itself once the percentage reaches 100.
 * Its length comes from the global configuration, with 30 seconds as the fallback, and its sizes
 * and texts from one of two constant layouts. The question dialog instead waits for a button,
 * which records the answer before closing so that the caller can read it afterwards.
 */
#include "pay/views/widgets/paydialogs.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "kernel/getters.h"
#include "viewfw/controls/vornpanel.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "pay/views/widgets/paytexts.h"

namespace qwt::pay::widgets {

namespace dialogs_impl {

// One row of sizes and texts per kind of wait. The progress text ends with an open full-width
// bracket; the code that appends the number also appends the percent sign and the closing bracket.
struct WaitLayout {
    int width, height, barWidth;
    const char* title;
    const char* message;
    const char* progress;  // the percentage's text before the number
};
constexpr WaitLayout kAgreementWait{642, 192, 471, "提示", "您的缴款请求已接收成功，正在为您获取缴款结果。", "请稍候（"};
constexpr WaitLayout kBusinessWait{512, 217, 367, "自动获取反馈", "您的缴款请求已接收成功，正在为你获取缴款结果。",
                                   "请稍后（"};

// Returns a reference to a constant that lives as long as the program, so callers may hold it. A
// kind other than Agreement gets the business layout.
const WaitLayout& layoutOf(FeedbackWaitKind kind) {
    return kind == FeedbackWaitKind::Agreement ? kAgreementWait : kBusinessWait;
}

// Passes the configured value on unchecked, since the dialog's constructor turns 0 or less into
// 30. A null configuration and a thrown standard exception both end at the default below.
std::int32_t configuredSeconds() {
    try {
        if (auto config = GetGlobalSysConfig()) return config->GetAutoFeedbackTime();
    } catch (const std::exception& e) {
        // The wait still runs with the default: the request has been accepted already.
        LogError(std::string("[TfrmAutoFeedback.FormCreate]") + e.what());
    }
    return 30;
}

// The dialog lives on the heap only for this call. Its result is dropped, because the end of the
// wait says nothing about the outcome of the payment.
void runWait(FeedbackWaitKind kind) {
    auto dialog = std::make_unique<TfrmAutoFeedback>(kind, configuredSeconds());
    dialog->ShowModal();
}

}  // namespace dialogs_impl

// The total is normalised here, so it is at least 1 and the timer handler can divide by it.
TfrmAutoFeedback::TfrmAutoFeedback(FeedbackWaitKind kind, std::int32_t total, QWidget* parent)
    : viewfw::Tfrm_CustomedDlg(parent), kind_(kind), total_(AutoFeedbackSeconds(total)) {
    const auto& layout = dialogs_impl::layoutOf(kind);
    setObjectName(QStringLiteral("TfrmAutoFeedback"));
    ModuleCode = "frmAutoFeedback";
    // The window title and the caption drawn in the form are set separately and differ for the
    // business wait: "提示信息" here, "自动获取反馈" from the layout.
    setWindowTitle(kind == FeedbackWaitKind::Agreement ? QStringLiteral("提示") : QStringLiteral("提示信息"));
    lblSysTitle->setText(QString::fromUtf8(layout.title));
    if (btn_Close) btn_Close->hide();
    resize(layout.width, layout.height);

    lbl1 = new QLabel(QStringLiteral("局端服务器处理结果如下："), ClientArea());
    lbl2 = new QLabel(QString::fromUtf8(layout.message), ClientArea());
    lbl2->setObjectName(QStringLiteral("lbl2"));
    imgProcessOuter = new QFrame(ClientArea());
    imgProcessOuter->setObjectName(QStringLiteral("imgProcessOuter"));
    imgProcessOuter->setFixedSize(layout.barWidth, 19);
    imgProcessOuter->setStyleSheet(QStringLiteral("#imgProcessOuter{background:#E6ECF5;border-radius:9px;}"));
    // The inner frame is a child of the outer one, so its geometry is relative to the bar and
    // starts at width 0. No layout manages it, which leaves the timer handler free to resize it.
    imgProcessInner = new QFrame(imgProcessOuter);
    imgProcessInner->setObjectName(QStringLiteral("imgProcessInner"));
    imgProcessInner->setGeometry(0, 0, 0, 19);
    imgProcessInner->setStyleSheet(QStringLiteral("#imgProcessInner{background:#2B7BD6;border-radius:9px;}"));
    lbl3 = new QLabel(QString::fromUtf8(layout.progress) + QStringLiteral("0%）"), ClientArea());
    lbl3->setObjectName(QStringLiteral("lbl3"));
    lbl3->setStyleSheet(QStringLiteral("color:#2B7BD6;"));

    auto* bar = new QHBoxLayout();
    bar->addWidget(imgProcessOuter);
    bar->addWidget(lbl3);
    bar->addStretch();
    auto* body = new QVBoxLayout(ClientArea());
    body->setContentsMargins(40, 16, 40, 16);
    body->addWidget(lbl1);
    body->addWidget(lbl2);
    body->addLayout(bar);
    body->addStretch();

    // As a child of the dialog the timer is destroyed with it. Timeouts are delivered by an event
    // loop, so the count advances while the modal loop runs.
    tmr1 = new QTimer(this);
    tmr1->setInterval(1000);
    connect(tmr1, &QTimer::timeout, this, &TfrmAutoFeedback::tmr1Timer);
    tmr1->start();
}

// Draws the state for the current count and then raises it, so the first timeout still shows 0 %.
// With a total of 30 the 31st timeout sees a count of 30, reaches 100 % and closes the dialog.
void TfrmAutoFeedback::tmr1Timer() {
    const auto& layout = dialogs_impl::layoutOf(kind_);
    // The product is taken in 64 bits and divided last, so that small counts are not rounded away:
    // 15 ticks of 30 on a bar of 471 give 7065 / 30 = 235 pixels.
    const int width = static_cast<int>(static_cast<std::int64_t>(ticks_) * imgProcessOuter->width() / total_);
    imgProcessInner->setGeometry(0, 0, std::min(width, imgProcessOuter->width()), 19);
    const std::int32_t percent = AutoFeedbackPercent(ticks_, total_);
    lbl3->setText(QString::fromUtf8(layout.progress) + QString::number(percent) + QStringLiteral("%）"));
    // The percentage is truncated, so it passes 99 only when the count reaches the total; 29 of 30
    // is still 96. The timer is stopped first so that no further tick arrives after the close.
    if (percent > 99) {
        tmr1->stop();
        done(QDialog::Accepted);
    }
    ++ticks_;
}

void ShowAutoFeedback() { dialogs_impl::runWait(FeedbackWaitKind::Agreement); }
void ShowAutoFeedbackWait() { dialogs_impl::runWait(FeedbackWaitKind::Business); }

// The answer stays 0 until one of the two buttons is clicked, so closing the dialog in another way
// is distinguishable from both.
TfrmDialog::TfrmDialog(QWidget* parent) : viewfw::Tfrm_CustomedDlg(parent) {
    setObjectName(QStringLiteral("TfrmDialog"));
    ModuleCode = "frmPayDialog";
    lblSysTitle->setText(QStringLiteral("银联支付提示"));
    if (btn_Close) btn_Close->hide();
    if (btn_Max) btn_Max->hide();
    if (btn_Restore) btn_Restore->hide();
    resize(344, 182);
    auto* pnlMsg = new QWidget(ClientArea());
    pnlMsg->setObjectName(QStringLiteral("pnlMsg"));
    pnlMsg->setStyleSheet(QStringLiteral("#pnlMsg{background:white;}"));
    lblMsg = new QLabel(QStringLiteral("内容"), pnlMsg);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    // Plain text makes the label show a message containing tags literally; by default it would
    // guess whether the text is rich text.
    lblMsg->setTextFormat(Qt::PlainText);
    lblMsg->setWordWrap(true);
    auto* msgLayout = new QHBoxLayout(pnlMsg);
    msgLayout->setContentsMargins(32, 25, 16, 8);
    msgLayout->addWidget(lblMsg);
    auto* body = new QVBoxLayout(ClientArea());
    body->setContentsMargins(0, 0, 0, 0);
    body->addWidget(pnlMsg);

    btnLeft = new QPushButton(QStringLiteral("支付完成"), pnl_Bottom);
    btnLeft->setObjectName(QStringLiteral("btnLeft"));
    btnLeft->setFixedSize(88, 32);
    btnCenter = new QPushButton(QStringLiteral("支付未完成"), pnl_Bottom);
    btnCenter->setObjectName(QStringLiteral("btnCenter"));
    btnCenter->setFixedSize(88, 32);
    auto* bottom = new QHBoxLayout(pnl_Bottom);
    bottom->addStretch();
    bottom->addWidget(btnLeft);
    bottom->addWidget(btnCenter);
    bottom->addStretch();
    // The answer is stored before done() ends the modal loop, because the caller reads it as soon
    // as that loop returns.
    connect(btnLeft, &QPushButton::clicked, this, [this] {
        answer_ = 1;
        done(QDialog::Accepted);
    });
    connect(btnCenter, &QPushButton::clicked, this, [this] {
        answer_ = 2;
        done(QDialog::Rejected);
    });
}

void TfrmDialog::SetTexts(const std::string& title, const std::string& message) {
    lblSysTitle->setText(QString::fromStdString(title));
    setWindowTitle(QString::fromStdString(title));
    lblMsg->setText(QString::fromStdString(message));
}

// Reads the answer while the dialog object still exists; the dialog is destroyed on return.
std::int32_t ShowPayResultDialog(const std::string& title, const std::string& message) {
    auto dialog = std::make_unique<TfrmDialog>();
    dialog->SetTexts(title, message);
    dialog->ShowModal();
    return dialog->Answer();
}

}  // namespace qwt::pay::widgets

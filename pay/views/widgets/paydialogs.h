#pragma once
// The small modal dialogs both payment libraries show: the automatic-feedback wait after a
// payment request was accepted (one class for the agreement view's wait and the business-income
// views' wait, which differ only in size and texts) and the pay-result question after an outside
// payment page was opened.
#include <QTimer>
#include <cstdint>
#include <string>

#include "viewfw/baseforms.h"

class QLabel;
class QFrame;
class QPushButton;

namespace qwt::pay::widgets {

// The two layouts of the wait.
enum class FeedbackWaitKind { Agreement, Business };

class TfrmAutoFeedback : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    // total: the configured seconds; 0 or less counts as 30.
    TfrmAutoFeedback(FeedbackWaitKind kind, std::int32_t total, QWidget* parent = nullptr);

    // One tick of the timer: the bar and the percentage; closes with OK past 99 %.
    void tmr1Timer();
    std::int32_t Ticks() const { return ticks_; }
    std::int32_t Total() const { return total_; }

    QTimer* tmr1 = nullptr;  // children of the form
    QLabel* lbl1 = nullptr;
    QLabel* lbl2 = nullptr;
    QLabel* lbl3 = nullptr;
    QFrame* imgProcessOuter = nullptr;
    QFrame* imgProcessInner = nullptr;

private:
    FeedbackWaitKind kind_;
    std::int32_t ticks_ = 0;
    std::int32_t total_;
};

// The agreement view's wait (system setting "AutoFeedbackTime"); returns when it closed.
void ShowAutoFeedback();
// The business-income views' wait.
void ShowAutoFeedbackWait();

// The pay-result question: 1 "支付完成", 2 "支付未完成", 0 closed otherwise.
class TfrmDialog : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    explicit TfrmDialog(QWidget* parent = nullptr);
    void SetTexts(const std::string& title, const std::string& message);
    std::int32_t Answer() const { return answer_; }

    QLabel* lblMsg = nullptr;  // children of the form
    QPushButton* btnLeft = nullptr;
    QPushButton* btnCenter = nullptr;

private:
    std::int32_t answer_ = 0;
};

std::int32_t ShowPayResultDialog(const std::string& title, const std::string& message);

}  // namespace qwt::pay::widgets

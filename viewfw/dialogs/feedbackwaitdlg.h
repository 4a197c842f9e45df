#pragma once
// The count-down after a declaration was sent: when it runs out the caller fetches the feedback
// by itself; the agent may fetch at once or cancel.
#include <QTimer>
#include <string>

#include "viewfw/baseforms.h"

class QLabel;

namespace qwt::kit {
class TVornPanel;
class TQWTSpeedButton;
}  // namespace qwt::kit

namespace qwt::viewfw {

// Results of the wait: the count-down ran out (or the feature is off), "立即获取", "取消".
inline constexpr int FeedbackWaitElapsed = 1;
inline constexpr int FeedbackWaitFetchNow = 6;
inline constexpr int FeedbackWaitCancelled = 2;

// What the wait reads from the system configuration ("IfAutoGetFeedback",
// "AutoGetFeedbackWaittingTime").
struct FeedbackWaitSettings {
    bool enabled = true;
    int seconds = 30;
};
FeedbackWaitSettings ReadFeedbackWaitSettings();

class Tfrm_FeedbackWaiting : public Tfrm_CustomedDlg {
    Q_OBJECT
public:
    Tfrm_FeedbackWaiting(int seconds, QWidget* parent = nullptr);

    // Replaces every "【获取反馈】" of the second hint line; an empty name changes nothing.
    void SetButtonName(const std::string& name);
    std::string DeclKey;  // named in the cancel log line

    int Remaining() const { return remaining_; }
    // One second of the count-down: the timer's handler.
    void tmr1Timer();
    void btnFeedbackClick();
    void btnCancelClick();
    void btnUpdateClick();

    QTimer* tmr1 = nullptr;  // children of the form
    kit::TVornPanel* pnlBody = nullptr;
    QLabel* lblTimes = nullptr;
    QLabel* lbl4 = nullptr;
    kit::TQWTSpeedButton* btnFeedback = nullptr;
    kit::TQWTSpeedButton* btnCancel = nullptr;
    kit::TQWTSpeedButton* btnUpdate = nullptr;  // on the zero-height bottom bar

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void showRemaining();
    int remaining_;
};

// Shows the wait when the configuration asks for it; one of the three results.
int ShowFeedbackWaiting(const std::string& declKey, const std::string& buttonName);
// The same with the settings already read.
int RunFeedbackWaiting(const FeedbackWaitSettings& settings, const std::string& declKey,
                       const std::string& buttonName);

}  // namespace qwt::viewfw

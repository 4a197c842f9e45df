#pragma once
// The entry view of comprehensive-income withholding: the four steps of a month (fill,
// calculate, schedules, declare) on the shared step desk, each step opening its child view into
// the content panel through the function runner. Before the steps open it repairs amounts that
// policy no longer allows, and around them it asks the special-additional-deduction questions.
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/schedjm.h"
#include "viewfw/familydesk.h"

namespace qwt {
struct IQWT_JZKCSummarys;
}

namespace qwt::wagetax::views {

class Tfrm_YKYJView_Main : public viewfw::TStepDesk {
    Q_OBJECT
public:
    explicit Tfrm_YKYJView_Main(QWidget* parent = nullptr);
    ~Tfrm_YKYJView_Main() override;

    bool SetCurrentModule(const std::string& code) override;
    bool UpdateCurrentModule() override;

    std::int32_t HostArgument = 0;
    std::string SDYF;
    bool UserClick = true;
    std::int32_t ScheduleState = kJMStateEmpty;
    std::int32_t NeedRecalc = 0;
    std::int32_t NeedFeedback = 0;
    ComPtr<IQWT_JZKCSummarys> DonationSummary;
    ComPtr<IQWT_JZKCSummarys> DonationInvalid;

    QWidget* pnlMenu = nullptr;  // the step bar and its children
    kit::TGuideButton* btnTXBB = nullptr;
    QWidget* btnSplit1 = nullptr;
    kit::TGuideButton* btnTaxCalc = nullptr;
    QWidget* btnSplit2 = nullptr;
    kit::TGuideButton* btnTXFB = nullptr;
    QWidget* btnSplit3 = nullptr;
    kit::TGuideButton* btnSBBBS = nullptr;
    QWidget* pnlMain = nullptr;
    QTimer* tmr1 = nullptr;

    void btnTXBBClick();
    void btnTaxCalcClick();
    void btnTXFBClick();
    void btnSBBBSClick();
    void tmr1Timer();

protected:
    bool event(QEvent* e) override;
    void FormShow() override;
    void StepClicked(int step) override;

private:
    void FormCreate();
    void InitYKYJData();
    void ClearDirtyData();
    void RefreshSteps();
    void UpdateStepHints();
    void OpenWageFill();
    void OpenStep(const std::string& params);
    void AutoCreateJMItemsForGCSD();
    void ShowNJLQFilledTips();
    void RefreshChoiceViews();
    void GotoTaxStep();
    bool Declared();
};

}  // namespace qwt::wagetax::views

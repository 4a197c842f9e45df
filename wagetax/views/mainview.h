#pragma once
// The entry view of comprehensive-income withholding: the four steps of a month (fill,
// calculate, schedules, declare) as guide buttons over a content panel in which each step opens
// its child view through the function runner. Before the steps open it repairs amounts that
// policy no longer allows, and around them it asks the special-additional-deduction questions.
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/schedjm.h"
#include "viewfw/baseforms.h"

namespace qwt {
struct IQWT_JZKCSummarys;
}
namespace qwt::kit {
class TGuideButton;
}

namespace qwt::wagetax::views {

class Tfrm_YKYJView_Main : public viewfw::Tfrm_CustomedViewer {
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

    QWidget* pnlMenu = nullptr;  // children of the view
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
    bool eventFilter(QObject* watched, QEvent* e) override;
    void FormShow() override;
    void FormResize() override;

private:
    void FormCreate();
    void InitYKYJData();
    void ClearDirtyData();
    void RefreshSteps();
    void UpdateStepHints();
    void LayoutStepButtons();
    void SelectStep(int step);
    void OpenWageFill();
    void OpenStep(const std::string& params);
    void AutoCreateJMItemsForGCSD();
    void ShowNJLQFilledTips();
    void RefreshChoiceViews();
    void GotoTaxStep();
    kit::TGuideButton* StepButton(int step) const;
    bool Declared();
};

}  // namespace qwt::wagetax::views

#pragma once
// The main view of non-resident withholding: three steps as guide buttons. Step 1 lists the
// income items of the month (report grid) with their persons and totals and opens each item's
// list or clears its month; step 2 lists the schedules (exemption and treaty, equity transfer,
// the host's donation schedule) with their fill state; step 3 is the declaration panel: the
// entries that would be declared with their checks, the commands the declaration record allows,
// the exports and a message area. Business work is the core's.
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/nonresdeclare.h"
#include "kernel/intf/notice.h"
#include "kernel/intf/schedule.h"
#include "kernel/rtl/currency.h"
#include "viewfw/baseforms.h"

class QLabel;
class QPlainTextEdit;

namespace qwt::kit {
class TGuideButton;
class TPopControl;
class TQWTSpeedButton;
}  // namespace qwt::kit
namespace qwt::grid {
class TVSTTree;
class TVSTNode;
}  // namespace qwt::grid

namespace qwt::nonres::views {

// One line of the declaration-entry tree: the whole return, an income item, a category of items
// or a schedule.
struct TDeclareEntry {
    std::string Code;  // the function code of the entry's own view
    std::string SDXM;  // caption
    std::int32_t NSRS = 0;
    Currency SRE, YINGKJSE, YKJSE, YBTSE, YNSE;
    bool IsMain = true;  // carries amounts (false for schedules)
    bool CanDeclare = false;
    std::vector<std::shared_ptr<TDeclareEntry>> Children;
};

// The word of a "填写  清除数据" operation cell under the pointer x: the part before the two
// spaces left of the boundary, the part after them right of it; empty outside the cell or for
// "--". widthOf measures a text on the grid's font.
std::string HitTestOperationWord(int x, int columnLeft, int columnWidth, const std::string& cellText,
                                 int (*widthOf)(const std::string& text, const void* context), const void* context);

// Refresh the declaration panel without the entry tree. The panel's own commands refresh it at
// once, before any message of theirs is shown, rather than through this message.
inline constexpr unsigned kRefreshSentPanel = 0x8071;

class TFrmFJMMgr : public viewfw::Tfrm_CustomedViewer {
    Q_OBJECT
public:
    explicit TFrmFJMMgr(QWidget* parent = nullptr);
    ~TFrmFJMMgr() override;

    // Steps.
    void SwitchStep(int tag);
    void btnTXBBClick();
    void btnTXFBClick();
    void btnSBBBSClick();
    int CurrentStep() const;

    // Step 1 and 2.
    void LoadReportGrid();
    void LoadScheduleGrid();
    void DoFillAction(IQWT_FJM_ReportItem* row);
    void DoClearAction(IQWT_FJM_ReportItem* row);
    void AutoCreateJMItemsForGCSD();
    void UpdateScheduleHint();
    // Texts of a row of either grid (for the grids and the tests).
    QString ReportCellText(grid::TVSTNode* node, int column) const;
    QString ScheduleCellText(grid::TVSTNode* node, int column) const;

    // Step 3.
    void RefreshSentPanel(bool full);
    void RefreshDeclareState();
    void BuildActionButtons();
    void ShowDeclareEntries();
    void LoadPendingInvitations();
    void FillResultMessages();
    void ActionButtonClick(int tag);
    void ShowDeclareResult(IErrorInfo* info);
    void SetActionEnabled(int tag, bool enabled);
    void ExportMenuClick(const std::string& name);
    bool DoGenerateReport(const std::string& params);
    bool CheckBeforeExport();
    void lblUpdateClick();
    void pnlStreamInfoClick();
    void tmrFKTimer();
    kit::TQWTSpeedButton* ActionButton(int tag) const;  // none when the record does not allow it
    std::vector<std::string> MemoLines() const;

    // Controls (children of the view; the tests find them by these names).
    QWidget* pnlTop = nullptr;
    kit::TGuideButton* btnTXBB = nullptr;
    kit::TGuideButton* btnTXFB = nullptr;
    kit::TGuideButton* btnSBBBS = nullptr;
    QWidget* btnSplt1 = nullptr;
    QWidget* btnSplt2 = nullptr;
    QWidget* pnlMain = nullptr;
    QWidget* pnlFLSDMain = nullptr;
    QLabel* lblSDYF = nullptr;
    grid::TVSTTree* VSTFLSDGrid = nullptr;
    QWidget* pnlFLSDFB = nullptr;
    QLabel* lblSDYF2 = nullptr;
    grid::TVSTTree* VSTFLSDFBGrd = nullptr;
    QWidget* pnlSent = nullptr;
    QWidget* pnlHead = nullptr;
    QLabel* lbl_NY = nullptr;
    QLabel* lblSBLX = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblUpdate = nullptr;
    QWidget* pnlStatus2 = nullptr;
    QWidget* pnlOperaterRight = nullptr;
    grid::TVSTTree* EntryGrid = nullptr;
    QWidget* pnlBottom = nullptr;
    QPlainTextEdit* mmoInfo = nullptr;
    QLabel* pnlStreamInfo = nullptr;
    QTimer* tmrFK = nullptr;

    // State.
    std::vector<std::string> Messages;  // the check lines of the declaration entries
    std::vector<std::shared_ptr<TDeclareEntry>> Entries;  // the root only
    ComPtr<INoticeInfos> PendingInvitations;
    ComPtr<IQWT_JZKCSummarys> DonationState;
    ComPtr<IQWT_JZKCSummarys> DonationCompanion;  // always empty; handed with the state
    std::string LastStateText;
    std::vector<QWidget*> ActionControls;  // children of pnlOperaterRight, left to right
    int StatusEventCount = 0;              // times the declaration state change was announced

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void FormShow() override;
    void FormResize() override;

private:
    void BuildTop();
    void BuildFillPanels();
    void BuildSentPanel();
    void LoadDonationScheduleState();
    void ReportMouseUp(QMouseEvent* e);
    void ReportMouseMove(QMouseEvent* e);
    void ScheduleMouseUp(QMouseEvent* e);
    int ScheduleState(IQWT_FJM_ReportItem* row, int& persons, QString& operation) const;
    void BuildRootEntry();
    void BuildItemEntries();
    void BuildScheduleEntries();
    void EntryGridClick();
    void ApplyBottomHeight();
    void DoDeclare();
    void DoFeedBack();
    void DoInvalidDeclare();
    void DoStartAmend();
    void DoRevokeAmend();
    void AfterDeclareSent();
    bool PromptPayment();
    void RefreshViewForAmend();
    void ShowInvitationsIfPending();
    TDateTime InvitationTime();
    ComPtr<IFJMDeclareManager> DeclareManager() const;  // raises a Chinese message when none
    ComPtr<IQWT_DeclareInfo> DeclareInfo() const;

    bool showToggle_ = false;
    kit::TPopControl* exportPop_ = nullptr;
};

// The main view, for the entry's function code "09-01-00-00".
QWidget* CreateFJMMgr(std::intptr_t callerHandle);

}  // namespace qwt::nonres::views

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
#include "kernel/intf/declaredesk.h"
#include "kernel/intf/nonresdeclare.h"
#include "kernel/intf/notice.h"
#include "kernel/intf/schedule.h"
#include "kernel/rtl/currency.h"
#include "viewfw/dialogs/declarepage.h"
#include "viewfw/familydesk.h"

class QLabel;
class QPlainTextEdit;

namespace qwt::kit {
class TGuideButton;
class TPopControl;
class TQWTSpeedButton;
}  // namespace qwt::kit

namespace qwt::nonres::views {

using viewfw::HitTestOperationWord;

// Refresh the declaration panel without the entry tree. The panel's own commands refresh it at
// once, before any message of theirs is shown, rather than through this message.
inline constexpr unsigned kRefreshSentPanel = 0x8071;

class TFrmFJMMgr : public viewfw::TFamilyDesk {
    Q_OBJECT
public:
    explicit TFrmFJMMgr(QWidget* parent = nullptr);
    ~TFrmFJMMgr() override;

    // Steps.
    void btnTXFBClick() override;
    void btnSBBBSClick() override;

    // Step 1 and 2.
    void LoadReportGrid();
    void LoadScheduleGrid();
    void DoFillAction(IQWT_FJM_ReportItem* row);
    void DoClearAction(IQWT_FJM_ReportItem* row);
    void AutoCreateJMItemsForGCSD();
    void UpdateScheduleHint();

    // Step 3.
    void RefreshSentPanel(bool full);
    void RefreshDeclareState();
    void BuildActionButtons();
    void ShowDeclareEntries();
    // The month made ready for the desk by the core: its cleaning and failures told.
    void PrepareDesk();
    void FillResultMessages();
    void ActionButtonClick(int tag);
    void ShowDeclareResult(IErrorInfo* info);
    void SetActionEnabled(int tag, bool enabled);
    bool DoGenerateReport(const std::string& params);
    void tmrFKTimer();
    kit::TQWTSpeedButton* ActionButton(int tag) const;  // none when the record does not allow it
    std::vector<std::string> MemoLines() const;

    // Controls of step 3 (children of the view; the tests find them by these names).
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
    QTimer* tmrFK = nullptr;  // the automatic feedback fetch, the page's

    // State.
    std::vector<std::string> Messages;  // the check lines of the declaration entries
    std::vector<DeskRow> Entries;  // the desk's lines: the return only, its items and schedules below it
    // The month as the core made it ready for the desk: its donations, the invitations still to
    // be confirmed.
    DeskPreparation Prepared;
    // The donation schedule's entries the schedule step shows the state of.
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

    viewfw::TDeskReportRow ReportRowOf(grid::TVSTNode* node) const override;
    viewfw::TDeskScheduleRow ScheduleRowOf(grid::TVSTNode* node) const override;
    void FillReportRow(grid::TVSTNode* node) override;
    void ClearReportRow(grid::TVSTNode* node) override;
    void FillScheduleRow(grid::TVSTNode* node) override;

private:
    friend class FJMDeclarePage;
    void BuildSentPanel();
    void LoadDonationScheduleState();
    int ScheduleState(IQWT_FJM_ReportItem* row, int& persons) const;
    // The month's desk from the family's core: the entries and the check lines.
    void BuildDeskEntries();
    void EntryGridClick();
    void ApplyBottomHeight();
    bool CheckBeforeExport();
    void RefreshViewForAmend();
    void ShowInvitationsIfPending();
    ComPtr<IFJMDeclareManager> DeclareManager() const;  // raises a Chinese message when none
    ComPtr<IQWT_DeclareInfo> DeclareInfo() const;

    bool showToggle_ = false;
    kit::TPopControl* exportPop_ = nullptr;
    // The commands, shared with the other families' pages, over this family's adapter.
    std::unique_ptr<viewfw::DeclarePageFamily> pageFamily_;
    std::unique_ptr<viewfw::TDeclarePage> page_;
};

// This family's adapter of the declaration commands, for the main view's page.
std::unique_ptr<viewfw::DeclarePageFamily> NewFJMDeclarePage(TFrmFJMMgr& view);

// The main view, for the entry's function code "09-01-00-00".
QWidget* CreateFJMMgr(std::intptr_t callerHandle);

}  // namespace qwt::nonres::views

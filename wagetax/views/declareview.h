#pragma once
// Step 4 of the withholding main view: the month's declaration record (month, type, status), the
// tree of its forms with counts and amounts and whether each may be declared, the actions the
// record allows, and a message area for the checks and the tax servers' feedback. The work behind
// the buttons and the exports lives in declareactions.cpp; business rules stay in the managers.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/declaredesk.h"
#include "kernel/intf/notice.h"
#include "kernel/intf/schedule.h"
#include "kernel/intf/ykyj.h"
#include "kernel/rtl/currency.h"
#include "viewfw/baseforms.h"

class QLabel;
class QPlainTextEdit;
class QSplitter;
class QTimer;

namespace qwt::kit {
class TPopControl;
class TQWTSpeedButton;
struct TPopRec;
}  // namespace qwt::kit
namespace qwt::grid {
class TVSTTree;
class TVSTNode;
}  // namespace qwt::grid
namespace qwt::viewfw {
class DeclarePageFamily;
class TDeclarePage;
}  // namespace qwt::viewfw

namespace qwt::wagetax::views {

// Small helpers the view's files share.
namespace declare_support {
std::string PropText(IBusinessObject* object, const std::string& name);  // empty for none
std::string ErrorText(IErrorInfo* info);                                  // its message; empty for none
ComPtr<IProgressView> HostProgress();                                     // the host's progress window
std::string RecordText(IQWT_DeclareInfo* record, void (IQWT_DeclareInfo::*getter)(std::string&));
}  // namespace declare_support

// The named event other programs follow the declaration status by.
inline constexpr const char* kDeclareStatusEvent = "DS_SB_STATUS_CHANGED_ZHSD_2021";

// The status shown for a declaration record: the type's text ("正常申报", "更正申报", or the text
// kept from before for another type) and the status text.
struct TDeclareStateTexts {
    std::string TypeText;
    std::string StatusText;
    bool ShowUpdateLink = false;
};
TDeclareStateTexts DeclareStateTextsOf(IQWT_DeclareInfo* info, const std::string& previousType);

// The standard form's file name as written: trimmed, with the workbook extension added only when
// the name lacks it (letter case ignored).
std::string StandardReportFileName(const std::string& chosen);

class Tfrm_YKYJReportDeclare : public viewfw::Tfrm_CustomedViewer {
    Q_OBJECT
public:
    explicit Tfrm_YKYJReportDeclare(QWidget* parent = nullptr);
    ~Tfrm_YKYJReportDeclare() override;

    // Rebuilds everything from the month's declaration record; every action ends with it.
    void RefreshUI();
    bool UpdateCurrentModule() override;

    // Message area.
    void AddTextToMemo(const std::string& text, bool clearFirst);
    void AddErrorInfoToMemo(const std::string& title, IErrorInfo* info, bool withFeedback, bool clearFirst);
    // Kind 0: the check results' header, 1: the feedback's; at the top or at the end.
    void AddResultHeader(int kind, bool atTop);
    void AdjustBottomPanel();
    std::vector<std::string> MemoLines() const;

    // The actions of the buttons ("Declare", "FeedBack", "StartAmend", "RevokeAmend",
    // "InvalidDeclare"), run by the shared declaration page; any other text only refreshes.
    void DoAction(const std::string& action);
    // The export pop-up's entries: "export_standard_form", "export_hall_form".
    void ExportPopSelect(const std::string& name);
    int DoGenerateReport();
    int DoGenerateHallReport();
    void pnlStreamInfoClick();
    void lblUpdateClick();
    void tmrFKTimer();

    // The action button of an extra tag, none when the record does not allow it.
    kit::TQWTSpeedButton* ActionButton(const std::string& tag) const;
    kit::TPopControl* ExportPop() const { return exportPop_; }
    bool Busy() const;

    // State (see the view's description).
    std::string SDYF;
    win::WinHandle MainViewWindow = 0;
    ComPtr<IQWT_DeclareInfo> DeclareInfo;
    // The month's desk as the declaration manager answered it at the last refresh: its rows and
    // the findings of its checks; Rows, the tree's lines over it (the return, then the schedules).
    Desk MonthDesk;
    std::vector<DeskRow> Rows;
    std::vector<QWidget*> ActionControls;  // children of pnlOperaterRight, left to right
    bool ShowFeedbackText = false;
    std::string LastStatusText;
    // The month as the declaration manager made it ready for the desk at the last refresh: the
    // donations the desk checks and the actions use, the invitations still to be confirmed.
    DeskPreparation Prepared;

    // Controls, children of the view.
    QWidget* pnlMain = nullptr;
    QWidget* pnlHead = nullptr;
    QLabel* lbl_NY = nullptr;
    QLabel* lblBBInfo = nullptr;
    QWidget* pnlStatus2 = nullptr;
    QLabel* lblSBLX = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblUpdate = nullptr;
    QWidget* pnlOperaterRight = nullptr;
    QSplitter* splBottom = nullptr;
    grid::TVSTTree* VSTMain = nullptr;
    QWidget* pnlBottom = nullptr;
    QPlainTextEdit* mmoInfo = nullptr;
    QLabel* pnlStreamInfo = nullptr;
    QTimer* tmrFK = nullptr;  // the shared page's automatic feedback fetch

protected:
    void FormShow() override;
    void FormResize() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Steps of the constructor.
    void BuildHead();
    void BuildReportTree();
    void FormCreate();
    void ShowDeclareState();
    void BuildActionButtons();
    void DoLoadData();
    void DoVerifyDeclare();
    void ShowFindings();
    void InitNodeItems();
    void UpdateDeclareButton();
    void ActionButtonClick(kit::TQWTSpeedButton* button);
    void OnGetText(grid::TVSTNode* node, int column, QString& text);
    void SignalStatusChange();

    // declareactions.cpp: what this family brings to the shared declaration page.
    friend class YKYJDeclarePage;
    void Refresh();  // RefreshUI and the message area's height: every command's end
    // The core's checks before a send, each finding shown; true when the send may go on.
    bool SendChecksPass(IProgressView* progress);
    // Shows one finding of the checks before a send; true when the send may go on.
    bool ShowSendFinding(IQWT_DeclareFinding* finding);
    // Shows the identity findings' text; true for "继续申报".
    bool ConfirmPayeeIdentity(const std::string& text);
    bool VerifyBeforeGenerateReport();
    // The forms written once the checks passed; true when written.
    bool WriteStandardForm();
    bool WriteHallForm();
    void ExportFindings(const std::string& findingsFile);
    bool startHotTrackZNJYMXB();
    ComPtr<IYKYJDeclareManager> DeclareManager() const;

    std::string typeText_;
    bool busy_ = false;
    kit::TPopControl* exportPop_ = nullptr;  // one of ActionControls
    std::unique_ptr<viewfw::DeclarePageFamily> family_;
    std::unique_ptr<viewfw::TDeclarePage> page_;
};

// What this family brings to the shared declaration page (declareactions.cpp).
std::unique_ptr<viewfw::DeclarePageFamily> NewYKYJDeclarePage(Tfrm_YKYJReportDeclare& view);

}  // namespace qwt::wagetax::views

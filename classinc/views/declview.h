#pragma once
// Step 3 of the classified-income main view: the declaration view. It shows what the month's
// return holds (the income items and the schedules with their persons, amounts and whether they
// may be declared), checks it, sends it, fetches the feedback, invalidates, starts and revokes
// an amendment, refreshes the payment state, exports the return and offers payment. The main
// view docks it (DockFLSDSent) and owns it; the declaration manager does the work.
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/classincmgr.h"
#include "kernel/intf/declareinfo.h"
#include "kernel/intf/notice.h"
#include "kernel/intf/schedule.h"
#include "kernel/rtl/currency.h"
#include "kernel/intf/declaredesk.h"
#include "viewfw/baseforms.h"
#include "viewfw/dialogs/declarepage.h"

class QLabel;
class QPlainTextEdit;

namespace qwt::kit {
class TPopControl;
class TQWTSpeedButton;
}  // namespace qwt::kit

namespace qwt::classinc::views {

class FLSDDeclarePage;

class Tfrm_FLSDSent : public viewfw::Tfrm_CustomedViewer {
    Q_OBJECT
public:
    explicit Tfrm_FLSDSent(QWidget* parent = nullptr);
    ~Tfrm_FLSDSent() override;

    // The deferred initialisation (FormShow starts it): clean the schedules, read the state and
    // the feedback, build the lines and the check text.
    void tmrInitTimer();
    void tmrVerifyTimer();
    void RefreshDeclareState();
    void RefreshGrid();
    // The desk's findings that stop the send, a line each; empty when it may go.
    std::string CheckCanDeclare() const;
    QString CellText(grid::TVSTNode* node, int column) const;

    void btnSentClick();
    void btnFeedbackClick();
    void btnDeleteClick();
    void btnUpdateClick();
    void btnCancelClick();
    void lblUpdateClick();
    void ppGenerateReportPopSelect(const std::string& name);
    bool DoGenerateReport(const std::string& params);

    void ClearLog();
    void AppendLog(const std::string& text);
    void AppendTitledLog(const std::string& title, const std::string& text);
    std::string LogText() const;

    std::intptr_t NotifyHandle = 0;  // the main view
    std::string Month;
    bool Busy = false;
    std::vector<DeskRow> Rows;  // the desk's lines: the return, then its schedules
    std::vector<std::string> Findings;                // the desk's findings that stop the send
    std::vector<std::string> PendingLines;            // the desk's invitations, told by the check log
    std::string EmptyMonth;                           // the desk's empty-month finding; empty: none
    bool SendAllowed = false;                         // the desk lets the send go
    std::vector<std::string> Feedback;                // the servers' answers the desk shows
    // The month as the core made it ready: its donations, its invitations still to be confirmed.
    DeskPreparation Prepared;

    QLabel* lbl_NY = nullptr;
    QLabel* lblSblx = nullptr;
    QLabel* lblSbzt = nullptr;
    QLabel* lblUpdate = nullptr;
    QWidget* pnlUpdate = nullptr;
    kit::TPopControl* ppGenerateReport = nullptr;
    kit::TQWTSpeedButton* btnFeedback = nullptr;
    kit::TQWTSpeedButton* btnDelete = nullptr;
    kit::TQWTSpeedButton* btnUpdate = nullptr;
    kit::TQWTSpeedButton* btnCancel = nullptr;
    kit::TQWTSpeedButton* btnSent = nullptr;
    grid::TVSTTree* VSTFLSDGrid = nullptr;
    QWidget* pnlLogInfo = nullptr;
    QPlainTextEdit* mmoJyjg = nullptr;
    QLabel* pnlStreamInfo = nullptr;
    QTimer* tmrInit = nullptr;
    QTimer* tmrVerify = nullptr;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void FormShow() override;
    void FormResize() override;

private:
    friend class FLSDDeclarePage;
    void ShowOperationResult(IErrorInfo* info, bool feedback);
    void InitNodeItems();
    bool CheckBeforeExport();
    void LayoutButtons();
    void GridMouseUp(QMouseEvent* e);
    const DeskRow* RowOf(const grid::TVSTNode* node) const;
    int LogPanelHeight() const;
    ComPtr<IQWT_DeclareInfo> Record() const;

    // The commands, shared with the other families' pages, over this family's adapter.
    std::unique_ptr<FLSDDeclarePage> family_;
    std::unique_ptr<viewfw::TDeclarePage> page_;
};

// Docks the declaration view into parent (made on the first call, re-initialised afterwards);
// "Handle" of params is the window told of changes.
void DockFLSDSent(QWidget* parent, const std::string& params, QPointer<Tfrm_FLSDSent>& view);

}  // namespace qwt::classinc::views

#pragma once
// The month's tax-exemption schedule: one row per payee, income item and kind of relief, in two
// tabs (reduced tax and tax-exempt income). The agent searches the rows, opens one in the
// exemption editor, imports rows, downloads the import template and exports the schedule. The
// manager holds the full lists; the tabs show copies filtered by the search.
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/schedjm.h"
#include "kernel/rtl/currency.h"
#include "viewfw/baseforms.h"
#include "wagetax/views/sched_common.h"

namespace qwt::kit {
class TPopControl;
class TQWTSpeedButton;
class TQWTTabControl;
class TQWTEdit;
class TQWTComboBox;
struct TPopRec;
}  // namespace qwt::kit

namespace qwt::wagetax::views {

class Tfrm_YKYJFuBFill_JMSE : public viewfw::Tfrm_CustomedViewer {
    Q_OBJECT
public:
    explicit Tfrm_YKYJFuBFill_JMSE(QWidget* parent = nullptr);

    void btnJSClick() { ActivateTab(false); }
    void btnMSClick() { ActivateTab(true); }
    void btnFindClick();
    void btnSearchClick();
    void btnClearClick();
    void btnEditClick();
    void btnExportClick();
    void btnBackClick() { close(); }
    void pcImportSelect(const kit::TPopRec& entry);
    void DoImport();
    void DoDownloadTemplate();
    void tmrInitTimer();
    void LoadData();
    void RefreshTotals();
    void RefreshGrids();
    // Called by the editor after a save: the main view is told, the listed rows recounted.
    void RefreshAfterSave();

    bool Editable() const { return month_.Editable; }
    bool ExemptTabActive() const { return exemptTab_; }
    IQWT_JMSummarys* ListedRows(bool exempt) const { return exempt ? listedMS_.get() : listedJS_.get(); }
    grid::TVSTTree* ActiveGrid() const { return exemptTab_ ? VSTMS : VSTJS; }
    std::int32_t PayeeCount(bool exempt) const { return exempt ? msRS_ : jsRS_; }
    Currency AmountTotal(bool exempt) const { return exempt ? msJE_ : jsJE_; }

    win::WinHandle MainViewWindow = 0;
    QLabel* lbl_NY = nullptr;  // children of the view
    QLabel* lblBBInfo = nullptr;
    QWidget* pnlJSTotal = nullptr;
    QLabel* lbJSRS = nullptr;
    QLabel* lbJSJE = nullptr;
    QWidget* pnlMSTotal = nullptr;
    QLabel* lbMSRS = nullptr;
    QLabel* lbMSJE = nullptr;
    kit::TPopControl* pcImport = nullptr;
    kit::TQWTSpeedButton* btnEdit = nullptr;
    kit::TQWTSpeedButton* btnExport = nullptr;
    kit::TQWTSpeedButton* btnFind = nullptr;
    kit::TQWTSpeedButton* btnBack = nullptr;
    QWidget* pnlSearchPanel = nullptr;
    kit::TQWTEdit* edtGH = nullptr;
    kit::TQWTEdit* edtXM = nullptr;
    kit::TQWTEdit* edtZZHM = nullptr;
    kit::TQWTComboBox* cbxTXZT = nullptr;
    kit::TQWTSpeedButton* btnSearch = nullptr;
    kit::TQWTSpeedButton* btnClear = nullptr;
    QWidget* pnlSDXM = nullptr;
    kit::TQWTTabControl* btnJS = nullptr;
    kit::TQWTTabControl* btnMS = nullptr;
    grid::TVSTTree* VSTJS = nullptr;
    grid::TVSTTree* VSTMS = nullptr;
    sched::TScheduleGridBehaviour* JSBehaviour = nullptr;
    sched::TScheduleGridBehaviour* MSBehaviour = nullptr;
    QTimer* tmrInit = nullptr;

protected:
    void FormShow() override;

private:
    grid::TVSTTree* NewGrid(bool exempt);
    void CellText(grid::TVSTNode* node, int column, QString& text);
    void ActivateTab(bool exempt);
    ComPtr<IQWT_JMSummarys> ManagerRows(bool exempt) const;
    // Counts the payees and amounts of both tabs; rebuilding also refills the listed rows whole.
    void Recount(bool rebuild);
    void Filter(bool exempt);

    sched::TScheduleMonth month_;
    ComPtr<IQWT_YKYJ_JMXXManager> manager_;
    ComPtr<IQWT_JMSummarys> listedJS_, listedMS_;
    std::int32_t jsRS_ = 0, msRS_ = 0;
    Currency jsJE_, msJE_;
    bool exemptTab_ = false;
};

// The opener the entry uses: a new top-level view telling mainView about saved changes; its window
// handle, or -1.
win::WinHandle ShowJMSEScheduleView(win::WinHandle mainView);

}  // namespace qwt::wagetax::views

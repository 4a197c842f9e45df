#pragma once
// The query views of querypane: the declaration query ("11-01-00-00") with its detail dialog and
// SMS verification, the per-person declaration query ("11-02-00-00") and the payment record query
// ("11-04-00-00"). Views show, the core (query/core) decides.
#include <QDialog>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/payees.h"
#include "query/core/paymentrecords.h"
#include "query/core/persondata.h"
#include "query/core/reportdata.h"
#include "viewfw/baseforms.h"
#include "viewfw/controls/qwtedit.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QMenu;
class QToolButton;
class QWidget;

namespace qwt::grid {
class TVSTGridViewer;
}
namespace qwt::kit {
class TqxMosselDateEdit;
}

namespace qwt::query::views {

// ---- the declaration query -----------------------------------------------------------------------

class TFrm_QueryReport : public viewfw::Tfrm_CustomedViewer {
    Q_OBJECT
public:
    explicit TFrm_QueryReport(QWidget* parent = nullptr);
    ~TFrm_QueryReport() override;

    kit::TqxMosselDateEdit* edtSKSSQQ;
    kit::TqxMosselDateEdit* edtSKSSQZ;
    QPushButton* btnSearch;
    QPushButton* btnClear;
    QPushButton* btnExport;
    QPushButton* btnInvalid;
    QPushButton* btnAmend;
    grid::TVSTGridViewer* Grid() const { return grid_.get(); }
    TReportDataProvider& Provider() { return provider_; }
    // The period and declaration rows as the grid shows them, top to bottom.
    std::vector<TDeclareReportInfo*> ShownRows() const;

    void ResetPeriod();
    void Search();
    void Export();
    void Amend();
    void Invalidate();
    // What a click on the "操作" column of a row does.
    void ShowDetailOf(TDeclareReportInfo* row);
    void SortPeriods(bool ascending);

private:
    void FillGrid();
    void FitColumns();
    TDeclareReportInfo* firstSelected() const;

    TReportDataProvider provider_;
    std::unique_ptr<grid::TVSTGridViewer> grid_;
    bool ascending_ = false;
};

// ---- one return's detail -------------------------------------------------------------------------

class TFrm_QueryReportMXInfo : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    TFrm_QueryReportMXInfo(const TDeclareReportInfo& row, QWidget* parent = nullptr);
    ~TFrm_QueryReportMXInfo() override;

    QLabel* lblTitle;
    QLabel* lblTitle2;
    QPushButton* btnExport;
    QPushButton* btnVisible;
    QComboBox* cbxSDXM;
    kit::TQWTEdit* edtEdtXM;
    QComboBox* cbxZZLX;
    kit::TQWTEdit* edtEdtZZHM;
    QPushButton* btnSearch;
    QPushButton* btnClear;
    QWidget* pnlSearch;
    QPushButton* btnPagePre;
    QPushButton* btnPageNext;
    QLabel* lblPageInfo;
    QLabel* lblPageRecCount;
    QLineEdit* edtPageNum;
    QTimer tmrSearch;

    grid::TVSTGridViewer* Grid() const { return grid_.get(); }
    TDataProvider& Provider() { return provider_; }
    int PageSize() const { return pageSize_; }
    int Page() const { return page_; }

    void Search();
    void Export();
    void ResetFilters();
    void PageSizeChanged();
    void PageSizeLeft();
    void MovePage(int delta);
    // A cell's text as the grid shows it (row within the page, from 0).
    std::string CellText(IBusinessObject* line, int indexInPage, const std::string& prop) const;

protected:
    void FormShow() override;

private:
    void InitColumns();
    void Refresh();
    int pageCount() const;

    TDataProvider provider_;
    std::string period_, sblsh_;
    std::unique_ptr<grid::TVSTGridViewer> grid_;
    std::vector<IBusinessObject*> pageLines_;
    int pageSize_ = 1000;
    int page_ = 1;
    bool shownOnce_ = false;
};

// Opens the detail dialog of a declaration row modally.
void OpenShowQueryView(const TDeclareReportInfo* row);

// ---- the SMS code --------------------------------------------------------------------------------

class TFrm_SBMMEdit : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    TFrm_SBMMEdit(const std::string& mobile, const std::string& scene, QWidget* parent = nullptr);

    QLabel* lblSjhm;
    kit::TQWTEdit* edtCode;
    QPushButton* btnSend;
    QLabel* lbl4;
    QPushButton* btnSave;
    QPushButton* btnCancel;
    QTimer tmrSend;
    int CountDown() const { return countDown_; }

    void Tick();
    void Resend();
    void Verify();
    void OpenPhoneChange();

private:
    std::string scene_;
    int countDown_ = 60;
};

// True when the dialog ended with "验证" and a code of the required form; code gets the text.
bool ShowSmsCodeDialog(const std::string& mobile, const std::string& scene, std::string& code);

// ---- the payment records -------------------------------------------------------------------------

class Tfrm_Jsjlcx : public viewfw::Tfrm_CustomedViewer {
    Q_OBJECT
public:
    explicit Tfrm_Jsjlcx(QWidget* parent = nullptr);
    ~Tfrm_Jsjlcx() override;

    kit::TqxMosselDateEdit* deStart;
    kit::TqxMosselDateEdit* deEnd;
    QPushButton* btnSearch;
    QPushButton* btnWSZMKJ;
    QTimer tmrInitLoad;
    grid::TVSTGridViewer* Grid() const { return grid_.get(); }
    int ItemCount() const { return static_cast<int>(items_.size()); }
    IBusinessObject* Item(int i) const { return items_[static_cast<std::size_t>(i)].get(); }

    void Search();
    void Query();
    void ApplyCertificate();

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::unique_ptr<grid::TVSTGridViewer> grid_;
    std::vector<ComPtr<IBusinessObject>> items_;
    Currency total_;  // of the rows shown: the footer of "缴税金额"
    bool shownOnce_ = false;
};

// A payment record of the servers (tax or late fee) as the view lists it.
ComPtr<IBusinessObject> PaymentItemOf(const PaymentRecord& record);
// The records of a query manager's answer with the names the view shows (report names through
// the query manager, tax-kind names through the tax-kind dictionary); raises AnswerRefused.
PaymentRecords PaymentRecordsShown(const std::string& answer);

// ---- one person's declarations -------------------------------------------------------------------

class TTFrm_QueryGRSBReport : public viewfw::Tfrm_CustomedViewer {
    Q_OBJECT
public:
    explicit TTFrm_QueryGRSBReport(QWidget* parent = nullptr);
    ~TTFrm_QueryGRSBReport() override;

    QToolButton* btnExport;
    QMenu* exportMenu;
    QPushButton* btnFind;
    QWidget* pnlSearchPanel;
    kit::TqxMosselDateEdit* edtSKSSQQ;
    kit::TqxMosselDateEdit* edtSKSSQZ;
    QComboBox* edtXM;    // the payees by name (and staff number)
    QLineEdit* edtGJDQ;
    QComboBox* edtZZHM;  // the payees by document number
    QLabel* lblHint;     // the name box's hint
    QPushButton* btnSearch;
    QPushButton* btnClear;
    QPushButton* tabs[kPersonKinds];
    QWidget* panels[kPersonKinds];
    QTimer tmrInit;

    TGRSBDataProvider& Provider() { return provider_; }
    grid::TVSTGridViewer* Grid(int kind) const { return grids_[kind].get(); }
    int ActiveKind() const { return activeKind_; }
    INsrItem* SelectedPayee() const { return payee_.get(); }

    void SwitchKind(int kind);
    void ChoosePayee(INsrItem* payee);
    void Search();
    void QueryAndShow();
    void RefreshGrids();
    void SortKind(int kind, bool ascending);
    void Clear();
    // The export menu's entries by key: "HZB", "ZHSDMXB", "FLSDMXB".
    void RunExport(const std::string& key);
    std::string CellText(int kind, IBusinessObject* row, int column) const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void InitControls();
    void exportStatement(int kind);
    void exportSummary();
    bool askTarget(const char* title, const std::string& defaultName, std::string& file);

    TGRSBDataProvider provider_;
    std::unique_ptr<grid::TVSTGridViewer> grids_[kPersonKinds];
    bool ascending_[kPersonKinds] = {false, false, false, false, false};
    int activeKind_ = 0;
    ComPtr<INsrItem> payee_;
    std::vector<ComPtr<INsrItem>> candidates_;
    bool shownOnce_ = false;
    bool columnsLoaded_ = false;
};

std::intptr_t ShowQueryReport();
std::intptr_t ShowQueryGRSBReport();
std::intptr_t ShowJsjlcxView();

}  // namespace qwt::query::views

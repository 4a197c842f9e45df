#pragma once
// The handling-fee refund ("核对退付手续费", function "07-04-00-00"): step 1 ticks the lines of the
// previous year's check list (lines of one voucher go together), step 2 shows the settlement form
// generated from them; "申请退库" submits with the receiving account chosen in the application
// dialog, "撤销申请" withdraws; applications are taken from 1 January to 30 March.
#include <QTimer>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "kernel/intf/payrefund.h"
#include "viewfw/baseforms.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace qwt::grid {
class TVSTGridViewer;
}

namespace qwt::pay::views {

// The application status of a code: its label and tip; known false for a code outside the table
// (the labels keep what they showed).
struct RefundStatus {
    bool known = false;
    std::string label, tip;
};
RefundStatus RefundStatusOf(const std::string& code);

// One row of the refund grids: a JSON object the manager gave.
class TRefundRow;

class TFrm_HdTfSxf : public viewfw::Tfrm_CustomedViewer {
    Q_OBJECT
public:
    explicit TFrm_HdTfSxf(QWidget* parent = nullptr);
    ~TFrm_HdTfSxf() override;

    grid::TVSTGridViewer* CheckGrid() const { return gridQC_.get(); }
    grid::TVSTGridViewer* FormGrid() const { return gridJBD_.get(); }
    bool OutOfWindow() const { return outOfWindow_; }
    int Loads() const { return loads_; }
    Currency TickedTotal() const { return ticked_; }

    void tmrInitTimer();
    void btnDownLoadClick(bool byButton);
    void btnHDQCClick();
    void btnJBDClick();
    void btnConfirmClick();
    void btnCancelClick();
    void btnExportClick();
    // Ticks or unticks a check-list row with every row of its voucher.
    void TickRow(int row, bool ticked);

    QLabel* lbl_SQZTMC = nullptr;  // children of the form
    QLabel* lblSQZTTS = nullptr;
    QLabel* lb1 = nullptr;
    QLabel* lb2 = nullptr;
    QLabel* lb3 = nullptr;
    QLabel* lb4 = nullptr;
    QLabel* lbQCHJ = nullptr;
    QComboBox* cbbJBDBH = nullptr;
    QPushButton* btnDownLoad = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnPrev = nullptr;
    QPushButton* btnConfirm = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnExport = nullptr;
    QWidget* pnlQC = nullptr;
    QWidget* pnlJBD = nullptr;
    QTimer* tmrInit = nullptr;

protected:
    void FormShow() override;

private:
    void ShowGridData_QC();
    void ShowGridData_JBD();
    void UpdateLabels();
    void ShowSqztInfo();
    void SetButtons(int step);
    bool Applied();
    std::vector<nlohmann::json> TickedRows() const;

    ComPtr<IHdTfSxfManager> manager_;
    std::unique_ptr<grid::TVSTGridViewer> gridQC_, gridJBD_;
    std::vector<ComPtr<TRefundRow>> rowsQC_, rowsJBD_;
    Currency ticked_;
    bool outOfWindow_ = false;
    bool syncing_ = false;
    int step_ = 1;
    int loads_ = 0;
};

// The application dialog: who applies, the summary, the fee and the receiving account.
class Tfrm_SXFTFSQ : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    explicit Tfrm_SXFTFSQ(QWidget* parent = nullptr);
    ~Tfrm_SXFTFSQ() override;

    void cbxKHYHChange();
    void cbxYHZHChange();
    void cbxKHYHWDChange();
    void cbxPayeeChange();
    void btnCommitClick();

    QLabel* lbKJYWRMC = nullptr;  // children of the form
    QLabel* lbNSRSBH = nullptr;
    QLabel* lbSXFJE = nullptr;
    QComboBox* cbxKHYH = nullptr;
    QComboBox* cbxYHZH = nullptr;
    QComboBox* cbxKHYHWD = nullptr;
    QComboBox* cbxPayee = nullptr;
    QPushButton* btnCommit = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void FormShow() override;

private:
    ComPtr<IHdTfSxfManager> manager_;
    std::unique_ptr<grid::TVSTGridViewer> grid_;
    std::vector<ComPtr<TRefundRow>> rows_;
};

bool ShowTFSXFConfirmInfo();

// What to export: the settlement form with its check list (kind 0) or the application form (1),
// which an application already made cannot give.
class TFrm_TFSXFExportOption : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    TFrm_TFSXFExportOption(bool applied, QWidget* parent = nullptr);
    void btnOkClick();
    std::int32_t Kind() const;

    QRadioButton* RBtnJBD = nullptr;  // children of the form
    QRadioButton* RBtnSXF = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    bool applied_;
};
// True for "确认", with the kind chosen.
bool ShowExportOptionFrm(bool applied, std::int32_t& kind);

}  // namespace qwt::pay::views

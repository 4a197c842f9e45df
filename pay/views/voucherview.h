#pragma once
// The bank-side voucher view ("打印银行端缴款凭证", function "07-03-00-00"): the current month's
// declarations payable at a bank counter, each with its latest voucher; one voucher exported as a
// workbook, optionally with the payer's bank account; the issued vouchers of a month re-exported
// or voided; the payer's account remembered per agent (enciphered).
#include <QTimer>
#include <memory>
#include <string>

#include "kernel/intf/pay.h"
#include "kernel/intf/paycert.h"
#include "pay/views/jspzlist.h"
#include "viewfw/baseforms.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qwt::grid {
class TVSTGridViewer;
}

namespace qwt::pay::views {

class Tfrm_PayTaxYHDJKPZView : public viewfw::Tfrm_CustomedViewer {
    Q_OBJECT
public:
    explicit Tfrm_PayTaxYHDJKPZView(QWidget* parent = nullptr);
    ~Tfrm_PayTaxYHDJKPZView() override;

    grid::TVSTGridViewer* Grid() const { return grid_.get(); }
    ITaxPayYHDJKPZItems* Vouchers() const { return vouchers_.get(); }
    int Loads() const { return loads_; }

    void tmrInitTimer();
    void btnExportClick();
    void btnYKJCXClick();

    QLabel* lblSDYF = nullptr;  // children of the form
    QPushButton* btnExport = nullptr;
    QPushButton* btnYKJCX = nullptr;
    QTimer* tmrInit = nullptr;

private:
    void ReLoadData();
    ComPtr<ITaxPayK7PCItem> BatchOfSbxh(const std::string& sbxh) const;

    ComPtr<ITaxPayK7Manager> manager_;
    ComPtr<ITaxPayYHDJKPZItems> vouchers_;
    ComPtr<ITaxPayYHDJKPZItems> ticked_;
    ComPtr<ITaxPayK7PCItems> batches_;
    ComPtr<ITaxPayK7PCQueryCondition> condition_;
    ComPtr<ITaxPayK7YHXXItems> accounts_;  // none until first needed
    std::unique_ptr<grid::TVSTGridViewer> grid_;
    int loads_ = 0;
};

// The issued vouchers of a month: re-export or void one.
class TfrmPayTaxYHDYDYView : public TJSPZListDialog {
    Q_OBJECT
public:
    TfrmPayTaxYHDYDYView(ComPtr<ITaxPayK7YHXXItems> accounts, QWidget* parent = nullptr);

    void LoadMonth(const std::string& month);
    void btnReExport();
    void btnZFClick();
    bool Changed() const { return changed_; }

    QPushButton* btnPrint = nullptr;  // children of the form
    QPushButton* btnZF = nullptr;

protected:
    void LoadCurrentMonth() override;

private:
    ComPtr<ITaxPayK7YHXXItems> accounts_;
    bool changed_ = false;
};

bool ShowPayTaxYHDYDYView(ComPtr<ITaxPayK7YHXXItems> accounts);

// The payer's bank account for an exported voucher.
class TfrmYHXXSelectView : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    explicit TfrmYHXXSelectView(ITaxPayK7YHXXItems* accounts, QWidget* parent = nullptr);
    void BankChosen();
    void AccountChanged();
    void btnOKClick();
    ComPtr<ITaxPayK7YHXXItem> Chosen() const { return chosen_; }

    QComboBox* cbbKHYHMC = nullptr;  // children of the form
    QComboBox* cbbFKRZH = nullptr;
    QLineEdit* edtFKRMC = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void FormShow() override;

private:
    ComPtr<ITaxPayK7YHXXItem> AccountOf(const std::string& fkrzh) const;

    ComPtr<ITaxPayK7YHXXItems> accounts_;
    ComPtr<ITaxPayK7YHXXItem> chosen_;
};

// True when the dialog closed with OK; chosen is the account (none when confirmed without).
bool ShowYHXXSelectView(ITaxPayK7YHXXItems* accounts, ComPtr<ITaxPayK7YHXXItem>& chosen);

}  // namespace qwt::pay::views

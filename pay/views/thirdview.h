#pragma once
// The third-party payment view ("立即缴税", function "20-00-00-00"): the company's arrears, paid
// together when they share treasury, tax office, registration type and deadline, on the payment
// page opened in the browser; the payment orders; and the switch back to agreement payment.
#include <QTimer>
#include <memory>

#include "kernel/intf/paythird.h"
#include "viewfw/baseforms.h"

class QLabel;
class QPushButton;

namespace qwt::grid {
class TVSTGridViewer;
}

namespace qwt::pay::views {

// The first reason the chosen arrears cannot be paid together (treasury, then tax office, then
// registration type, then deadline), or empty when they can; "请选择需要缴税的记录。" for none.
std::string CheckArrearsTogether(ITaxPayThirdQsxxItems* chosen);
// "yyyy年MM月" of a period end "yyyy-MM-dd".
std::string TaxMonthText(const std::string& skssqz);

class TfrmPayTaxThirdMainView : public viewfw::Tfrm_CustomedViewer {
    Q_OBJECT
public:
    explicit TfrmPayTaxThirdMainView(QWidget* parent = nullptr);
    ~TfrmPayTaxThirdMainView() override;

    grid::TVSTGridViewer* Grid() const { return grid_.get(); }
    ITaxPayThirdQsxxItems* Arrears() const { return arrears_.get(); }
    bool Initialised() const { return initialised_; }

    void InitView();
    void btnTaxPayClick();
    void btnChangeClick();
    void lblZfddClick();

    QLabel* lblHint = nullptr;  // children of the form
    QPushButton* lblZfdd = nullptr;
    QPushButton* btnTaxPay = nullptr;
    QPushButton* btnChange = nullptr;
    QTimer* tmrInit = nullptr;

private:
    void BuildColumns();
    void DownloadArrears();
    void FillGrid();
    ComPtr<ITaxPayThirdQsxxItems> GetSelectedQsxx();

    ComPtr<ITaxPayThirdManager> manager_;
    ComPtr<ITaxPayThirdQsxxItems> arrears_;
    std::unique_ptr<grid::TVSTGridViewer> grid_;
    bool initialised_ = false;
};

// The notice of the upgraded payment function, shown until "立即体验" was pressed once.
void ShowPayTaxUpgradeTips();
// The confirmation of the switch back; true for "立即切换".
bool ConfirmPayTaxModelChange();

class TfrmPayTaxUpgradeTips : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    explicit TfrmPayTaxUpgradeTips(QWidget* parent = nullptr);
    QPushButton* btnConfirm = nullptr;
};

class TfrmPayTaxModelChangeTips : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    explicit TfrmPayTaxModelChangeTips(QWidget* parent = nullptr);
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancle = nullptr;
};

}  // namespace qwt::pay::views

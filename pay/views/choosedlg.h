#pragma once
// The agreement choice and deduction dialog ("请选择三方协议"): the company's valid agreements (only
// those of the batch's tax office when the system setting "SFGLSKSSSWJG" says so), one of them
// checked, and "确认扣款", which sends the deduction request of the chosen batch.
#include <memory>

#include "kernel/intf/pay.h"
#include "viewfw/baseforms.h"

class QLabel;
class QPushButton;

namespace qwt::grid {
class TVSTGridViewer;
}

namespace qwt::pay::views {

class Tfrm_PayTaxChoose : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    Tfrm_PayTaxChoose(ITaxPayK7PCItems* batches, ITaxPayK7XYItems* agreements, QWidget* parent = nullptr);
    ~Tfrm_PayTaxChoose() override;

    grid::TVSTGridViewer* Grid() const { return grid_.get(); }
    void btnOKClick();

    QLabel* lblJE = nullptr;  // children of the form
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void FormShow() override;

private:
    void LoadAgreementRows();
    std::string FirstLineTaxOffice() const;

    ComPtr<ITaxPayK7PCItems> batches_;      // the caller's lists, not copies
    ComPtr<ITaxPayK7XYItems> agreements_;
    ComPtr<ITaxPayK7Manager> manager_;
    std::unique_ptr<grid::TVSTGridViewer> grid_;
};

// Shows the dialog modally; true when the deduction request went out (the dialog closed with OK).
bool ChoosePayAgreement(ITaxPayK7XYItems* agreements, ITaxPayK7PCItems* batches);

}  // namespace qwt::pay::views

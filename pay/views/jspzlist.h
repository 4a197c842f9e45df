#pragma once
// The month's list of electronic tax vouchers that two dialogs share: the payment orders of the
// third-party payment and the issued bank-side vouchers. Both show the same columns, take a month
// in the form "yyyy.m", download the unpaid vouchers of the month from the servers (refused
// before 2019-09) and act on the focused one.
#include <QTimer>
#include <memory>
#include <string>

#include "kernel/intf/pay.h"
#include "kernel/intf/paycert.h"
#include "viewfw/baseforms.h"

class QComboBox;
class QHBoxLayout;
class QPushButton;

namespace qwt::grid {
class TVSTGridViewer;
}

namespace qwt::pay::views {

class TJSPZListDialog : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    ~TJSPZListDialog() override;

    grid::TVSTGridViewer* Grid() const { return grid_.get(); }
    ITaxPayJSPZItems* Vouchers() const { return vouchers_.get(); }
    // The month "yyyyMM" as the month edit shows it, and back.
    void SetMonth(const std::string& yyyymm);
    std::string ChosenMonth() const;

    QComboBox* dtSkssyf = nullptr;  // children of the form
    QPushButton* btnQuery = nullptr;
    QTimer* tmInit = nullptr;

protected:
    // numberCaption: the caption of the voucher-number column.
    TJSPZListDialog(const char* name, const char* title, const char* numberCaption, QWidget* parent);
    // Where a dialog puts its action buttons.
    QHBoxLayout* Actions() const { return actions_; }
    // Empties the list, refuses months before 201909 with refusal, else downloads the month's
    // unpaid vouchers (of paymentWay when given) and lists them.
    void Download(const std::string& month, const char* refusal, const std::string& paymentWay);
    // The voucher of the focused row; none without one (focused tells whether a row was).
    ComPtr<ITaxPayJSPZItem> Focused(bool& focused) const;
    void FormShow() override;
    // The first loading (the current month), which voiding repeats.
    virtual void LoadCurrentMonth() = 0;

    ComPtr<ITaxPayK7Manager> manager_;
    ComPtr<ITaxPayJSPZItems> vouchers_;

private:
    QHBoxLayout* actions_ = nullptr;  // in the form's layout
    std::unique_ptr<grid::TVSTGridViewer> grid_;
};

}  // namespace qwt::pay::views

#pragma once
// The split of a property-transfer record's other deductions into the investment deduction and
// the rest, checked against the income before it is taken.
#include <QString>
#include <optional>

#include "kernel/com/com.h"
#include "kernel/intf/nonres.h"
#include "kernel/rtl/currency.h"
#include "viewfw/baseforms.h"

class QLabel;

namespace qwt::kit {
class TQWTEdit;
class TQWTSpeedButton;
}  // namespace qwt::kit

namespace qwt::nonres::views {

class TfrmEditQTDetail : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    explicit TfrmEditQTDetail(IQWT_FJM_TaxItem* record, QWidget* parent = nullptr);

    void btnSaveClick();
    void edtEdtTZDKChange();
    Currency Total() const { return total_; }

    QLabel* lblGH = nullptr;  // children of the form
    QLabel* lblXM = nullptr;
    QLabel* lblZZLX = nullptr;
    QLabel* lblZZHM = nullptr;
    kit::TQWTEdit* edtEdtTZDK = nullptr;
    kit::TQWTEdit* edtEdtQT = nullptr;
    QLabel* lblQTSum = nullptr;
    kit::TQWTSpeedButton* btnSave = nullptr;
    kit::TQWTSpeedButton* btnCancel = nullptr;

private:
    void DoFormInit();
    // The edit's amount; none when it holds no number within the money range.
    static std::optional<Currency> AmountOf(const kit::TQWTEdit* edit);
    ComPtr<IQWT_FJM_TaxItem> record_;
    Currency total_;
};

// Opens the split on the record (editable or only shown); true when it was closed with "保存",
// the record then holding the two amounts.
bool ShowQTDetail(IQWT_FJM_TaxItem* record, bool editable);

}  // namespace qwt::nonres::views

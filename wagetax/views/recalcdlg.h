#pragma once
// The two small dialogs of the calculation step: the choice whether a recalculation of a corrected
// past month updates the payees' accumulated basic deduction, and the explanation of how the tax
// on a one-off early-retirement compensation is computed.
#include <QLabel>
#include <string>

#include "viewfw/baseforms.h"

namespace qwt::kit {
class TQWTRadioButton;
class TQWTSpeedButton;
}  // namespace qwt::kit

namespace qwt::wagetax::views {

class Tfrm_ReCalcJcfy : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    explicit Tfrm_ReCalcJcfy(QWidget* parent = nullptr);

    void btnConfirmClick();
    void btnCancelClick();

    kit::TQWTRadioButton* rbUse = nullptr;  // children of the form
    kit::TQWTRadioButton* rbRemain = nullptr;
    kit::TQWTSpeedButton* btnConfirm = nullptr;
    kit::TQWTSpeedButton* btnCancel = nullptr;
};

// Shows the choice modally. update: whether "更新累计扣除的减除费用" was selected when the dialog
// closed (set also on cancel); true exactly when it closed with "确定".
bool AskReCalcJcfy(QWidget* owner, bool& update);

class TFrm_YKYJJSSM_NTBC : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    explicit TFrm_YKYJJSSM_NTBC(QWidget* parent = nullptr);

    void btnFindClick() { accept(); }

    QLabel* lblRateText = nullptr;  // the second block's text, filled when shown
    kit::TQWTSpeedButton* btnFind = nullptr;

protected:
    void FormShow() override;
};

void ShowJSSMNTBC();

}  // namespace qwt::wagetax::views

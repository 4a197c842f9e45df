#pragma once
// The formula wizard "适用公式向导": four questions about a non-resident or a resident without
// domicile (domicile, tax treaty, senior executive, accumulated days of residence) give the
// calculation formula the formula dictionary assigns to the answers; "确定" hands its text back.
#include <QString>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/intf/dicts_region.h"
#include "viewfw/baseforms.h"

class QLabel;

namespace qwt::kit {
class TQWTRadioButton;
class TQWTComboBox;
class TQWTEdit;
class TQWTSpeedButton;
}  // namespace qwt::kit

namespace qwt::viewfw {

// The dictionaries the wizard reads; FromHost gives the code-dictionary service's.
struct TFormulaWizardDicts {
    ComPtr<ILJJZTSCodeDict> days;       // accumulated days of residence
    ComPtr<ISYGSCodeDict> formulas;     // the applicable formulas
    ComPtr<IFollowHelpCodeDict> help;   // hints of the question labels; may be none
    static TFormulaWizardDicts FromHost();
};

class TfrmFormulaWizard : public Tfrm_CustomedDlg {
    Q_OBJECT
public:
    explicit TfrmFormulaWizard(TFormulaWizardDicts dicts, QWidget* parent = nullptr);
    ~TfrmFormulaWizard() override;

    // 1 and 3 offer residence choices; only 1 lets the domicile answer change.
    void SetKind(int kind) { kind_ = kind; }
    int Kind() const { return kind_; }
    const std::string& Result() const { return result_; }

    // The click handler of the six answer buttons.
    void rbZS_NoClick();
    void cbbEdtJZTSClick();
    void btnSaveClick();

    kit::TQWTRadioButton* rbZS_No = nullptr;  // children of the form
    kit::TQWTRadioButton* rbZS_Yes = nullptr;
    kit::TQWTRadioButton* rbSSXD_No = nullptr;
    kit::TQWTRadioButton* rbSSXD_Yes = nullptr;
    kit::TQWTRadioButton* rbGG_No = nullptr;
    kit::TQWTRadioButton* rbGG_Yes = nullptr;
    kit::TQWTComboBox* cbbEdtJZTS = nullptr;
    kit::TQWTEdit* edtEdtSYGS = nullptr;
    QLabel* lblYWZS = nullptr;
    QLabel* lblSFSYSSXD = nullptr;
    QLabel* lblSFGG = nullptr;
    QLabel* lblLJJZTS = nullptr;
    kit::TQWTSpeedButton* btnSave = nullptr;
    kit::TQWTSpeedButton* btnCancel = nullptr;

protected:
    void FormShow() override;

private:
    void fillDays();
    void computeFormula();

    TFormulaWizardDicts dicts_;
    int kind_ = 0;
    std::string result_;
    QString rememberedDays_;
    bool filling_ = false;
};

// Formula: the text of the formula chosen, empty when cancelled.
void ShowFormulaWizard(int kind, std::string& formula);

}  // namespace qwt::viewfw

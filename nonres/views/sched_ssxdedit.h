#pragma once
// The treaty-benefit report of one treaty item: the payee's contact data in China, the residence
// country and the payee's data there, the treaty article and treaty, the proof of residence and
// the beneficial-ownership basis. Edits a copy; the item changes only when the save succeeds.
#include <functional>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/nonressched.h"
#include "viewfw/baseforms.h"

class QLabel;

namespace qwt::kit {
class TQWTEdit;
class TQWTComboBox;
class TQWTSpeedButton;
}  // namespace qwt::kit

namespace qwt::nonres::views {

class TfrmFJMSSXDMXEdit : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    TfrmFJMSSXDMXEdit(IQWT_FJM_SSXDItem* item, std::function<void()> callback, QWidget* parent = nullptr);

    void btnOKClick();
    // The checks of "确定" on the working copy: the first failing message, empty when all pass.
    std::string Verify();
    void ShowItem();
    void ApplyArticleRule();
    void FillTreaties(const std::string& country);

    IQWT_FJM_SSXDItem* WorkingCopy() const { return copy_.get(); }

    QLabel* pnlXM = nullptr;  // children of the dialog
    QLabel* pnlZZLX = nullptr;
    QLabel* pnlZZHM = nullptr;
    kit::TQWTEdit* edtXMZW = nullptr;
    kit::TQWTEdit* edtLXDH = nullptr;
    kit::TQWTEdit* edtYZBM = nullptr;
    kit::TQWTComboBox* cbbSHENG = nullptr;  // the address picker: province, city, county, street
    kit::TQWTComboBox* cbbSHI = nullptr;
    kit::TQWTComboBox* cbbQX = nullptr;
    kit::TQWTComboBox* cbbJD = nullptr;
    kit::TQWTEdit* edtXXDZ = nullptr;
    kit::TQWTComboBox* cbbEdtJMG_DQ = nullptr;
    kit::TQWTEdit* edtJMG_MC = nullptr;
    kit::TQWTEdit* edtJMG_NSRSBH = nullptr;
    kit::TQWTEdit* edtJMG_LXDH = nullptr;
    kit::TQWTEdit* edtJMG_YZBM = nullptr;
    kit::TQWTEdit* edtJMG_DZYX = nullptr;
    kit::TQWTEdit* edtJMG_LXDZ = nullptr;
    kit::TQWTComboBox* cbxXDNR = nullptr;
    kit::TQWTComboBox* cbxSSXDMC = nullptr;
    kit::TQWTEdit* edtSRE = nullptr;
    kit::TQWTEdit* edtJMSE = nullptr;
    kit::TQWTComboBox* cbxSFQDZM = nullptr;
    kit::TQWTComboBox* cbxZCBH = nullptr;
    QLabel* lblZCBHMark = nullptr;
    kit::TQWTEdit* edtSM = nullptr;
    kit::TQWTSpeedButton* btnOK = nullptr;
    kit::TQWTSpeedButton* btnCancel = nullptr;

private:
    void ReadControls();
    void FillAddressLevel(int level);

    ComPtr<IQWT_FJM_JMXXManager> manager_;
    ComPtr<IQWT_FJM_SSXDItem> item_, copy_;
    ComPtr<INsrItem> payeeSnapshot_;
    std::function<void()> callback_;
    bool declared_ = false;
};

// Opens the editor modally on the item; true when it was saved. The payee record is restored from
// its snapshot whenever the dialog ends without saving.
bool ShowFJMSSXDMXEdit(IQWT_FJM_SSXDItem* item, std::function<void()> callback);

}  // namespace qwt::nonres::views

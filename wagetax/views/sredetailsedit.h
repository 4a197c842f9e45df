#pragma once
// The dialog in which one payee's monthly wage or equity-incentive income is split into working
// days and payments inside and outside the country. It edits a working copy of the record and
// copies it back only when the record's own check accepts the entered values.
#include <QLabel>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/ykyj.h"
#include "kernel/intf/ykyjcalc.h"
#include "viewfw/dialogs/sredetailsform.h"

namespace qwt::wagetax::views {

// The basic-deduction list service the report fill views use; none (and the failure logged)
// when it cannot be had.
ComPtr<IQWT_YKYJ_Jcfy6wManager> YKYJ_KC6WManager();

class TfrmYKYJSREDetailsEdit : public viewfw::TfrmSREDetailsForm {
    Q_OBJECT
public:
    TfrmYKYJSREDetailsEdit(IQWT_YKYJ_TaxItemManager* manager, IQWT_YKYJ_TaxItem* record, QWidget* parent = nullptr);
    ~TfrmYKYJSREDetailsEdit() override;

    void edtJNTSExit() override;
    void btnSaveClick() override;
    IQWT_YKYJ_TaxItem* WorkingCopy() const { return copy_.get(); }

protected:
    void FormShow() override;

private:
    bool Init();
    void LoadFields();
    void StoreEdits();
    bool DoSetVerifyInfos();
    ComPtr<IQWT_YKYJ_TaxItemManager> manager_;
    ComPtr<IQWT_YKYJ_TaxItem> record_;
    ComPtr<IQWT_YKYJ_TaxItem> copy_;
    bool initialized_ = false;
};

void ShowYKYJSREDetailsEdit(IQWT_YKYJ_TaxItemManager* manager, IQWT_YKYJ_TaxItem* record);

}  // namespace qwt::wagetax::views

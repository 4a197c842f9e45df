#pragma once
// The domestic and foreign income detail editor of the non-resident wage-like records (foreign
// employees' wages, their several months' bonus, stock-option exercise income): the working days
// and payments inside and outside the country of one record. It edits a working copy and copies it
// back into the caller's record on "确定" when the copy's own check accepts the four figures; it
// saves nothing itself.
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/nonres.h"
#include "kernel/intf/nonresmgr.h"
#include "viewfw/dialogs/sredetailsform.h"

namespace qwt::nonres::views {

class TfrmFJMSREDetailsEdit : public viewfw::TfrmSREDetailsForm {
    Q_OBJECT
public:
    TfrmFJMSREDetailsEdit(IQWT_FJM_TaxItemManager* manager, IQWT_FJM_TaxItem* record, QWidget* parent = nullptr);
    ~TfrmFJMSREDetailsEdit() override;

    void edtJNTSExit() override;
    void btnSaveClick() override;
    IQWT_FJM_TaxItem* WorkCopy() const { return copy_.get(); }
    bool Saved() const { return saved_; }

protected:
    void FormShow() override;

private:
    bool Init();
    void LoadFields();
    void StoreEdits();

    ComPtr<IQWT_FJM_TaxItemManager> manager_;
    ComPtr<IQWT_FJM_TaxItem> record_;
    ComPtr<IQWT_FJM_TaxItem> copy_;
    bool initialized_ = false;
    bool saved_ = false;
};

// Shows the editor modally; 1 when the record was changed, 0 otherwise.
int ShowFJMSREDetailsEdit(IQWT_FJM_TaxItemManager* manager, IQWT_FJM_TaxItem* record);

}  // namespace qwt::nonres::views

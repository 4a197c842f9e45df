#pragma once
// The dialog in which one payee's monthly wage or equity-incentive income is split into working
// days and payments inside and outside the country. It edits a working copy of the record and
// copies it back only when the record's own check accepts the entered values.
#include <QLabel>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/ykyj.h"
#include "kernel/intf/ykyjcalc.h"
#include "viewfw/baseforms.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/speedbutton.h"

namespace qwt::wagetax::views {

// The basic-deduction list service the report fill views use; none (and the failure logged)
// when it cannot be had.
ComPtr<IQWT_YKYJ_Jcfy6wManager> YKYJ_KC6WManager();

class TfrmYKYJSREDetailsEdit : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    TfrmYKYJSREDetailsEdit(IQWT_YKYJ_TaxItemManager* manager, IQWT_YKYJ_TaxItem* record, QWidget* parent = nullptr);
    ~TfrmYKYJSREDetailsEdit() override;

    void edtJNTSExit();
    void btnSaveClick();
    void btnCancelClick() { close(); }
    IQWT_YKYJ_TaxItem* WorkingCopy() const { return copy_.get(); }

    QLabel* lblGH = nullptr;  // children of the dialog
    QLabel* lblXM = nullptr;
    QLabel* lblZZLX = nullptr;
    QLabel* lblZZHM = nullptr;
    QLabel* lblQSRQ = nullptr;
    QLabel* lblZZRQ = nullptr;
    kit::TQWTEdit* edtTS = nullptr;
    kit::TQWTEdit* edtJNTS = nullptr;
    kit::TQWTEdit* edtJWTS = nullptr;
    kit::TQWTEdit* edtSRE = nullptr;
    kit::TQWTEdit* edtJNZF = nullptr;
    kit::TQWTEdit* edtJWZF = nullptr;
    kit::TQWTSpeedButton* btnSave = nullptr;
    kit::TQWTSpeedButton* btnCancel = nullptr;

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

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

#pragma once
// The payee editor of the collection screen: the fields the register collects of one payee. It
// gathers them into a copy of the record and hands that to the register's save; a refusal is
// told through the UI service and the editor stays open.
#include <QDialog>

#include "kernel/com/com.h"
#include "kernel/intf/payees.h"
#include "viewfw/controls/qwtedit.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace qwt::kit {
class TqxMosselDateEdit;
}

namespace qwt::payees::views {

class TFrm_PayeeEdit : public QDialog {
    Q_OBJECT
public:
    // record none: a new payee.
    TFrm_PayeeEdit(ComPtr<ITaxNsrManager> manager, INsrItem* record, QWidget* parent = nullptr);

    // The record as saved (none until a save succeeded).
    ComPtr<INsrItem> Saved() const { return saved_; }

    // The controls (owned by the dialog), named for the tests.
    kit::TQWTEdit* edtGH;
    kit::TQWTEdit* edtXM;
    QComboBox* cbZZLX;
    kit::TQWTEdit* edtZZHM;
    QComboBox* cbGJ;
    QComboBox* cbRZSGLX;
    kit::TqxMosselDateEdit* dtRZSGRQ;
    QComboBox* cbXB;
    kit::TqxMosselDateEdit* dtCSNY;
    kit::TQWTEdit* edtLXDH;
    QComboBox* cbNSRZT;
    kit::TqxMosselDateEdit* dtLZRQ;
    QCheckBox* chkSFKCJCFY;
    QPushButton* btnSave;
    QPushButton* btnCancel;

    void btnSaveClick();

private:
    void load(INsrItem* record);
    void gather(INsrItem* target) const;

    ComPtr<ITaxNsrManager> manager_;
    ComPtr<INsrItem> work_;   // the copy edited (the caller's record stays as it is)
    ComPtr<INsrItem> saved_;
};

}  // namespace qwt::payees::views

#pragma once
// The dialog that registers one more company by its taxpayer number, typed twice.
#include <QLineEdit>
#include <QPushButton>

#include "viewfw/customdlgnew.h"

namespace qwt::shell::login {

class Tfrm_NewCompany_STD : public viewfw::Tfrm_CustomDlgNew {
    Q_OBJECT
public:
    explicit Tfrm_NewCompany_STD(QWidget* owner = nullptr);
    void btnSaveClick();

    QLineEdit* edtNSRSBH;
    QLineEdit* edtQRNSRSBH;
    QPushButton* btnSave;
    QPushButton* btnCancel;

private:
    void save();
};

}  // namespace qwt::shell::login

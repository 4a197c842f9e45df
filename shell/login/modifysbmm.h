#pragma once
// The change of a company's declaration password: old password, new password twice, checked by
// the declaration-password service and sent to the tax servers for the current agent.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "viewfw/customdlgnew.h"

namespace qwt::kit {
class TQWTSpeedButton;
}  // namespace qwt::kit

namespace qwt::shell::login {

class Tfrm_ModifySBMM : public viewfw::Tfrm_CustomDlgNew {
    Q_OBJECT
public:
    explicit Tfrm_ModifySBMM(QWidget* owner = nullptr);
    ~Tfrm_ModifySBMM() override;

    void chkShowClick();
    void btnOKClick();
    void btnCancleClick() { reject(); }

    QLineEdit* edtYSBMM = nullptr;  // children of the form
    QLineEdit* edtXSBMM = nullptr;
    QLineEdit* edtConfirm = nullptr;
    QCheckBox* chkShow = nullptr;
    QLabel* lblAppDownLoad = nullptr;
    kit::TQWTSpeedButton* btnOK = nullptr;
    kit::TQWTSpeedButton* btnCancle = nullptr;

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QString PlaceholderOf(const QLineEdit* edit) const;
    void ClearPasswords();
};

}  // namespace qwt::shell::login

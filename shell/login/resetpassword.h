#pragma once
// The reset of a forgotten offline login password: the user first names persons stored in the
// local payee table (or, without any, the operator's own stored details), then sets a new
// password.
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <string>
#include <vector>

#include "viewfw/customdlgnew.h"

namespace qwt::kit {
class TQWTEdit;
class TQWTSpeedButton;
class TQWTComboBox;
}  // namespace qwt::kit

namespace qwt::shell::login {

class TfrmResetPassword : public viewfw::Tfrm_CustomDlgNew {
    Q_OBJECT
public:
    explicit TfrmResetPassword(QWidget* owner = nullptr);
    ~TfrmResetPassword() override;

    // Has the persons read (first timer tick after showing).
    void LoadPersons();
    bool LoadValidCompany();
    void btnNextClick();
    void btnCancleClick() { reject(); }
    void btnOkClick() { accept(); }
    bool VerifyPerson(const std::string& name, int zzlx, const std::string& number);
    // Without persons: the operator's stored name and mobile number stand in for them.
    bool VerifyOperator(const std::string& name, const std::string& mobile);
    bool SaveNewPassword();
    // The rows the identity check asks for (0 to 3); in operator mode 1.
    int VisibleRows() const;
    bool OperatorMode() const { return operatorMode_; }
    // The persons the operator service read for the check.
    int PersonCount() const { return persons_; }

    QStackedWidget* pgcStep = nullptr;
    QWidget* tsStep1 = nullptr;
    QWidget* tsStep2 = nullptr;
    QWidget* tsStep3 = nullptr;
    QLabel* lblStep1 = nullptr;
    QLabel* lblZZLXHead = nullptr;
    QLabel* lblZZHMHead = nullptr;
    QWidget* pnlNsr[3] = {};
    kit::TQWTEdit* edtXM[3] = {};
    kit::TQWTComboBox* cboZZLX[3] = {};
    kit::TQWTEdit* edtZZHM[3] = {};
    QLabel* lblXMM = nullptr;
    QLabel* lblQRMM = nullptr;
    kit::TQWTEdit* edtXMM = nullptr;
    kit::TQWTEdit* edtQRMM = nullptr;
    kit::TQWTSpeedButton* btnNext = nullptr;
    kit::TQWTSpeedButton* btnCancle = nullptr;
    kit::TQWTSpeedButton* btnOk = nullptr;
    QTimer* tmrLoadData = nullptr;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void fillTypeLists(int rows);
    void enterOperatorMode();
    void wipePasswords();
    int persons_ = 0;
    bool operatorMode_ = false;
    bool refused_ = false;
};

}  // namespace qwt::shell::login

#pragma once
// The stand-alone check of one company's declaration password, asked for by the multi-company
// manager and by the main view before an action that needs the company's authority.
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/gvconfig.h"
#include "viewfw/customdlgnew.h"
#include "viewfw/controls/qwtedit.h"

namespace qwt::kit {
class TQWTSpeedButton;
class TVornPanel;
}  // namespace qwt::kit

namespace qwt::shell::login {

class TEditFrame;

class TfrmLoginAuth : public viewfw::Tfrm_CustomDlgNew {
    Q_OBJECT
public:
    explicit TfrmLoginAuth(QWidget* owner = nullptr);
    ~TfrmLoginAuth() override;

    void SetCompany(IKjywrInfo* company) { company_ = ComPtr<IKjywrInfo>(company); }
    IKjywrInfo* Company() const { return company_.get(); }
    // The authentication parameter text of the last confirmed try.
    const std::string& AuthText() const { return authText_; }

    void tcSBMMClick();
    void btnConfirmClick();
    void btnCancelClick() { reject(); }
    void LoadCaptcha();
    void RefreshCaptcha();
    void imgSBMMMMTailClick();
    void imgVirKeyBoardClick();
    void SetCaptchaRowVisible(bool visible);
    bool CaptchaRowVisible() const;

    QWidget* pnlAuthTitle = nullptr;  // children of the form
    QWidget* pnlActions = nullptr;
    QToolButton* tcSBMM = nullptr;
    QWidget* spDeclare = nullptr;
    QLineEdit* edtsbmmKJYWRMC = nullptr;
    QLineEdit* edtSBMMKJYWRBM = nullptr;
    TEditFrame* frmKJYWRMC = nullptr;
    TEditFrame* frmKJYWRBM = nullptr;
    TEditFrame* frmSBMM = nullptr;
    kit::TQWTEdit* edtSBMM = nullptr;
    QToolButton* imgSBMMMMTail = nullptr;
    QToolButton* imgVirKeyBoard = nullptr;
    TEditFrame* frmYZM = nullptr;
    kit::TQWTEdit* edtYZM = nullptr;
    QLabel* imgDeclareYZB = nullptr;
    QLabel* lblYzm = nullptr;
    QLabel* lblFindSBMM = nullptr;
    kit::TQWTSpeedButton* btnConfirm = nullptr;
    kit::TQWTSpeedButton* btnCancel = nullptr;

protected:
    void FormShow() override;
    void FormClose() override;
    void moveEvent(QMoveEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void PostLoadCaptcha();
    bool PasswordMasked() const;

    ComPtr<IKjywrInfo> company_;
    std::string authText_;
    bool shownOnce_ = false;
};

}  // namespace qwt::shell::login

#pragma once
// The department dialogs of a company that declares by department: the settings dialog the
// company manager calls back (enable department declaration, number and name), and the dialog
// that asks for the current company's department number.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "kernel/com/com.h"
#include "kernel/intf/gvconfig.h"
#include "viewfw/customdlgnew.h"

namespace qwt::shell::login {

inline constexpr unsigned kDeptTextColor = 6710886;
inline constexpr unsigned kDeptPlaceholderColor = 13553358;

class TFrmAddCompanyBMXX : public viewfw::Tfrm_CustomDlgNew {
    Q_OBJECT
public:
    static const QString kBMBHPlaceholder;
    static const QString kBMMCPlaceholder;
    // The window class whose presence hides the dialog while it is shown on its own.
    static constexpr const char* kBrowserWindowClass = "dovadu Web Browser Window";

    explicit TFrmAddCompanyBMXX(QWidget* owner = nullptr);
    // Shows the dialog modally for the company; true when it closed with OK.
    bool BranchSet(IKjywrInfo* company);
    void btnSaveClick();
    void btnCancelClick();
    void sbtn_CloseClick() override;
    void SetCompany(IKjywrInfo* company) { company_ = company; }
    void tmrShowTimer();

    QCheckBox* chkSFQYFBM;
    QLineEdit* edtBMBH;
    QLineEdit* edtBMMC;
    QPushButton* btnSave;
    QPushButton* btnCancel;
    QTimer* tmrShow;

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chkChanged();
    // True when another record of the company's taxpayer number already uses the number.
    bool numberTaken(const QString& number);

    ComPtr<IKjywrInfo> company_;
    bool branchSet_ = false;
    bool hiddenForBrowser_ = false;
};

class TfrmSetBMBH : public viewfw::Tfrm_CustomDlgNew {
    Q_OBJECT
public:
    static const QString kPlaceholder;
    explicit TfrmSetBMBH(QWidget* owner = nullptr);
    void btnSaveClick();

    QLineEdit* edtBMBH;
    QPushButton* btnSave;

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool closeAllowed_ = false;  // only "确定" closes the dialog
};

}  // namespace qwt::shell::login

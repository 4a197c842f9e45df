#pragma once
// The settings pages the host's system-settings function embeds into a control of its own (one
// export each, see settingsexports.cpp), and the dialogs they raise. Every page works with the
// services it was made with.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>
#include <string>
#include <vector>

#include "kernel/rtl/datetime.h"
#include "shell/settings/settingsservices.h"
#include "viewfw/controls/qwtedit.h"

namespace qwt::shell::settings {

// What every page shares: its services, the host skin, a tool bar with buttons.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    SettingsPage(SettingsServices services, QWidget* parent);

    const SettingsServices& services() const { return services_; }

protected:
    QToolButton* addToolButton(const QString& caption);
    void showInfo(const std::string& text) const;
    bool confirm(const std::string& text) const;
    void showEvent(QShowEvent* e) override;
    virtual void FormShow() {}

    QWidget* toolBar_ = nullptr;  // children of the page
    QWidget* body_ = nullptr;
    SettingsServices services_;

private:
    bool shown_ = false;
};

// The company's tax handling information, brought up to date by download or from a medium.
class Tfrm_TaxInfoMgr : public SettingsPage {
    Q_OBJECT
public:
    enum class SaveMode { Network, Medium };
    Tfrm_TaxInfoMgr(SettingsServices services, QWidget* parent);

    void SelectRevenueFile();
    void DoSave(SaveMode mode);
    // "yyyy-MM-dd hh:nn:ss", empty for 0 or the minimum date.
    static std::string TimeText(TDateTime value);

    QToolButton* btnSave = nullptr;
    QToolButton* btnDownLoad = nullptr;
    QLineEdit* edtPZBFileName = nullptr;
    QPushButton* sBtnSelectPzbFile = nullptr;
    QTreeView* VSTGrid = nullptr;
    QStandardItemModel* model = nullptr;
    std::string importPath;  // the file chosen with "选择"

private:
    void refreshLoginIcon();
    void fillGrid(TDateTime before, TDateTime after);
    void refreshMenus();
};

// The hint that the branch-filing registration has lapsed.
class Tfrm_CancelDepHint : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_CancelDepHint(QWidget* parent);
    QPushButton* btnOK = nullptr;
};

// The contact details of the person who files the returns.
class Tfrm_TaxDeclarerInfoMgr : public SettingsPage {
    Q_OBJECT
public:
    Tfrm_TaxDeclarerInfoMgr(SettingsServices services, QWidget* parent);
    void btnSaveClick();

    QToolButton* btnSave = nullptr;
    kit::TQWTEdit* edtName = nullptr;
    kit::TQWTEdit* edtMobilePhone = nullptr;
    kit::TQWTEdit* edtTelePhone = nullptr;
    kit::TQWTEdit* edtAddress = nullptr;
};

// The agent's registered data, and its department number under branch filing.
class Tfrm_CompanyInfo : public SettingsPage {
    Q_OBJECT
public:
    Tfrm_CompanyInfo(SettingsServices services, QWidget* parent);
    void btnSaveClick();

    QToolButton* btnSave = nullptr;
    QLineEdit *edtKJYWRBM, *edtKJYWRMC, *edtZGSWJG, *edtZGSWSFKJ, *edtCWFZR, *edtFDDBR, *edtTrade, *edtForm, *edtAddr,
        *edtPostCode, *edtTelphone, *edtEmail, *edtTotalCapitalStock, *edtBMBH;
    QComboBox* cbbIsListed = nullptr;
    QLabel* lblBMBH = nullptr;

protected:
    void FormShow() override;
};

// Switches the local login password on or off and sets or changes it.
class Tfrm_LogPwdMgr : public SettingsPage {
    Q_OBJECT
public:
    Tfrm_LogPwdMgr(SettingsServices services, QWidget* parent);
    void chkLogPwdClick();
    void btnSaveClick();
    // The first-setting layout (no old-password row) or the change layout.
    void SetFirstLayout(bool first);
    bool FirstLayout() const { return first_; }

    QCheckBox* chkLogPwd = nullptr;
    kit::TQWTEdit* edtYMM = nullptr;
    kit::TQWTEdit* edtXMM = nullptr;
    kit::TQWTEdit* edtQRMM = nullptr;
    QLabel* lblYMM = nullptr;
    QLabel* lblXMM = nullptr;
    QLabel* lblQRMM = nullptr;
    QCheckBox* chkShow = nullptr;
    QToolButton* btnSave = nullptr;

private:
    void setTicked(bool ticked);  // without the click handler
    void enableNewRows(bool enabled);
    void clearEdits();
    bool first_ = false;
};

// Asks for the login password before it is switched off.
class Tfrm_CancelLogSet : public QDialog {
    Q_OBJECT
public:
    Tfrm_CancelLogSet(SettingsServices services, QWidget* parent);
    void btnSaveClick();
    void btnCloseClick();
    bool Succeeded() const { return succeeded_; }

    QLineEdit* edtPassword = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnClose = nullptr;

private:
    SettingsServices services_;
    bool succeeded_ = false;
};

// The declaration security type and the wait after wrong declaration passwords.
class Tfrm_DeclareSecuritySet : public SettingsPage {
    Q_OBJECT
public:
    Tfrm_DeclareSecuritySet(SettingsServices services, QWidget* parent);
    ~Tfrm_DeclareSecuritySet() override;
    void btnSaveClick();
    void TimerTick();
    void SelectType();
    // Seconds still to wait: W minus the seconds since the last wrong time T (never positive when T
    // lies ahead).
    static std::int64_t RemainingWait(std::int64_t waitSeconds, TDateTime lastWrong, TDateTime present);
    std::int64_t Remaining() const { return remaining_; }

    QComboBox* cbbCertType = nullptr;
    QPushButton* btnModify = nullptr;
    QToolButton* btnSave = nullptr;
    QWidget* pnlTime = nullptr;
    QLabel* lblTime = nullptr;
    QTimer* tmrSBMM = nullptr;
    QCheckBox* chkQZAQYZ = nullptr;

protected:
    void FormShow() override;

private:
    void loadTypes();
    std::string section() const;
    std::int64_t remaining_ = 300;
};

// Network or medium declaration.
class Tfrm_DeclareModeSet : public SettingsPage {
    Q_OBJECT
public:
    Tfrm_DeclareModeSet(SettingsServices services, QWidget* parent);
    void DoSave();

    QRadioButton* rbMedium = nullptr;
    QRadioButton* rbNetwork = nullptr;
    QToolButton* btnSave = nullptr;

protected:
    void FormShow() override;
};

// Shows or hides the payment menu after a declaration-mode change, from the payment type and the
// stored payment mode (a missing mode counts as the bank voucher here).
void RefreshPayMenu(const SettingsServices& services);

// How withheld tax is paid.
class Tfrm_PayTaxModelSet : public SettingsPage {
    Q_OBJECT
public:
    Tfrm_PayTaxModelSet(SettingsServices services, QWidget* parent);
    void btnSaveClick();

    QRadioButton* rbAgreement = nullptr;
    QRadioButton* rbVoucher = nullptr;
    QToolButton* btnSave = nullptr;
    std::string current;

protected:
    void FormShow() override;
};

// Where the cumulative calculation takes the previous period's amounts from.
class Tfrm_TaxBaseSource : public SettingsPage {
    Q_OBJECT
public:
    Tfrm_TaxBaseSource(SettingsServices services, QWidget* parent);
    void btnOKClick();

    QRadioButton* rbOnline = nullptr;
    QRadioButton* rbOffline = nullptr;
    QPushButton* btnOK = nullptr;

protected:
    void FormShow() override;
};

// Downloads all employees' special additional deduction data.
class TFrm_ZXFJKCDownload : public SettingsPage {
    Q_OBJECT
public:
    TFrm_ZXFJKCDownload(SettingsServices services, QWidget* parent);
    void btnEnterClick();

    QCheckBox* chkEnter = nullptr;
    QPushButton* btnEnter = nullptr;
};

// Tells the user when newer deduction data can be downloaded.
void ShowHomePageHintWith(const SettingsServices& services);

// The automatic export of a declaration before it is amended.
class Tfrm_AmendBackup : public SettingsPage {
    Q_OBJECT
public:
    Tfrm_AmendBackup(SettingsServices services, QWidget* parent);
    void btnSelectClick();
    void btnSaveClick();
    // Asks to save a changed switch before the page goes; never refuses.
    void FormCloseQuery();

    QCheckBox* chkAmendBackup = nullptr;
    QLineEdit* edtPath = nullptr;
    QPushButton* btnSelect = nullptr;
    QToolButton* btnSave = nullptr;

protected:
    void FormShow() override;
    void hideEvent(QHideEvent* e) override;
};

// The update notes.
class TfrmUpdateInfo : public QDialog {
    Q_OBJECT
public:
    TfrmUpdateInfo(SettingsServices services, QWidget* parent);
    // The address of the notes, with a new random "id" each time.
    std::string NotesAddress() const;

    QWidget* pnlClient = nullptr;
    QLabel* lblAddress = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    SettingsServices services_;
};

}  // namespace qwt::shell::settings

#pragma once
// The four pages of the registration wizard. Each is a frame the wizard puts into its page area:
// InitFrame prepares it when it is entered, SaveInfo is its "next" step (true lets the wizard go
// on). The first page registers and logs in the company, the second shows the tax base data that
// came with it, the third files the tax handler, the fourth sets up the automatic backup.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QWidget>
#include <functional>

#include "kernel/com/com.h"
#include "kernel/intf/gvconfig.h"

namespace qwt::shell::login {

class TFrameRegBase : public QWidget {
    Q_OBJECT
public:
    explicit TFrameRegBase(QWidget* parent = nullptr);
    // Applies the host's skin colours; pages add their own preparation.
    virtual void InitFrame();
    virtual bool SaveInfo() = 0;

    // The company the wizard registered (page 1 sets it, page 3 falls back on it).
    std::function<void(IKjywrInfo*)> OnCompanyRegistered;
    std::function<ComPtr<IKjywrInfo>()> RegisteredCompany;

protected:
    // A caption or an edit (28 high) of the page, or of one of its panels; layouts place them.
    QLabel* AddLabel(const QString& text, QWidget* parent = nullptr);
    QLineEdit* AddEdit(const char* name, QWidget* parent = nullptr);
};

// Page 1: the taxpayer number, typed twice, and the declaration mode.
class TFrameBaseInfo_STD : public TFrameRegBase {
    Q_OBJECT
public:
    explicit TFrameBaseInfo_STD(QWidget* parent = nullptr);
    void InitFrame() override;
    bool SaveInfo() override;

    QLabel* lblIntro;
    QWidget* pnlNet;
    QWidget* pnlMedia;
    QWidget* pnlDetail;
    QRadioButton* rbNet;
    QRadioButton* rbMedia;
    QLineEdit* edtNSRSBH;
    QLineEdit* edtQRNSRSBH;
    QLabel* lblKJYWRMC;
    QLineEdit* edtKJYWRMC;

private:
    void modeChanged();
};

// Page 2: what the servers delivered about the housing-fund ceiling of the company's region.
class TframeTaxInfo : public TFrameRegBase {
    Q_OBJECT
public:
    explicit TframeTaxInfo(QWidget* parent = nullptr);
    void InitFrame() override;
    bool SaveInfo() override;

    QWidget* pnlBM;
    QTabWidget* pgcInfo;
    QLabel* lblSZD;
    QLabel* lblYXQQ;
    QLabel* lblYXQZ;
    QLabel* lblNPJGZ;
    QLabel* lblYPJGZ;
    QLabel* lblGJJSXCaption;
    QLabel* lblGJJSX;
};

// Page 3: the tax handler who uses the client.
class TframeTaxorCollect : public TFrameRegBase {
    Q_OBJECT
public:
    explicit TframeTaxorCollect(QWidget* parent = nullptr);
    bool SaveInfo() override;

    QLabel* lbl9;
    QLineEdit* edt_XM;
    QLineEdit* edt_SJ;
    QLineEdit* edt_GDDH;
    QLineEdit* edt_LXDZ;

private:
    void registerTaxHandler(const std::string& xm, const std::string& sj, const std::string& lxdz, bool& failed);
};

// Page 4: the automatic database backup.
class TframeDBBackup : public TFrameRegBase {
    Q_OBJECT
public:
    explicit TframeDBBackup(QWidget* parent = nullptr);
    void InitFrame() override;
    bool SaveInfo() override;
    void btnLeftClick();
    // The default backup folder: the program folder standing in for the drive it lies on.
    static QString DefaultBackupPath();

    QCheckBox* chkAutoBackup;
    QCheckBox* chkBackupTip;
    QCheckBox* chkAutoDel;
    QLineEdit* edtNum;
    QLineEdit* edt_Path;
    QPushButton* btnLeft;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // 1 to 100; otherwise the message and false.
    bool checkCount(bool focusOnFailure);
    void autoBackupChanged();
};

}  // namespace qwt::shell::login

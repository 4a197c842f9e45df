#include "shell/login/newcompany.h"

#include <QLabel>
#include <QPointer>

#include "kernel/getters.h"
#include "kernel/intf/company.h"
#include "kernel/log.h"
#include "platform/host/qtext.h"
#include "shell/base/shellservices.h"
#include "shell/login/loginparts.h"
#include "shell/login/regframes_checks.h"
#include "viewfw/controls/qwtedit.h"

namespace qwt::shell::login {

Tfrm_NewCompany_STD::Tfrm_NewCompany_STD(QWidget* owner) : Tfrm_CustomDlgNew(owner) {
    setObjectName("Tfrm_NewCompany_STD");
    lblSysTitle->setText(QStringLiteral("添加单位"));
    resize(480, 240);
    QWidget* client = ClientArea();
    auto* lbl = new QLabel(QStringLiteral("纳税人识别号："), client);
    lbl->setGeometry(30, 30, 130, 24);
    edtNSRSBH = new kit::TQWTEdit(client);
    edtNSRSBH->setObjectName("edtNSRSBH");
    edtNSRSBH->setGeometry(170, 28, 260, 28);
    LimitInput(edtNSRSBH, kMaxNSRSBHLength);
    auto* lblQR = new QLabel(QStringLiteral("确认纳税人识别号："), client);
    lblQR->setGeometry(30, 75, 130, 24);
    edtQRNSRSBH = new kit::TQWTEdit(client);
    edtQRNSRSBH->setObjectName("edtQRNSRSBH");
    edtQRNSRSBH->setGeometry(170, 73, 260, 28);
    LimitInput(edtQRNSRSBH, kMaxNSRSBHLength);
    TClipboardClearer::Install(edtQRNSRSBH);

    btnSave = new QPushButton(QStringLiteral("保存"), client);
    btnSave->setObjectName("btnSave");
    btnSave->setGeometry(140, 130, 90, 32);
    btnCancel = new QPushButton(QStringLiteral("关闭"), client);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setGeometry(250, 130, 90, 32);
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

void Tfrm_NewCompany_STD::btnSaveClick() {
    btnSave->setEnabled(false);
    QPointer<Tfrm_NewCompany_STD> self(this);
    save();
    if (self) btnSave->setEnabled(true);
}

void Tfrm_NewCompany_STD::save() {
    TraceScope trace("Tfrm_NewCompany_STD.btnSaveClick");
    try {
        if (!CheckNSRSBHPair(edtNSRSBH, edtQRNSRSBH)) return;
        auto cm = RequiredCompanyManager();
        auto reg = NewRegistration(cm.get(), host::s(edtNSRSBH->text().trimmed()), {}, 1);
        ComPtr<IKjywrInfo> company;
        {
            TRegProgress progress("正在添加单位，请稍候……");
            cm->RegisteCompany(reg.get(), progress.view(), company);
        }
        if (!company) {
            ShowCompanyError(cm.get());
            return;
        }
        ShowRegMessage("保存成功。");
        accept();
        // The operator record is marked changed so that it is filed again with the new company.
        if (auto czy = shell::GetCZYManager()) {
            czy->SetGXBZ(1);
            if (czy->SaveUserInfo() != 0) {
                ShowOperatorError(czy.get());
            }
        }
    } catch (const std::exception& e) {
        LogError(std::string("[Tfrm_NewCompany_STD.btnSaveClick]") + e.what());
    }
}

bool ShowNewCompany(QWidget* owner) {
    TraceScope trace("ShowNewCompany");
    try {
        QPointer<Tfrm_NewCompany_STD> dlg = new Tfrm_NewCompany_STD(owner);
        const int result = dlg->ShowModal();
        delete dlg.data();
        return result == QDialog::Accepted;
    } catch (const std::exception& e) {
        LogError(std::string("[ShowNewCompany]") + e.what());
        return false;
    }
}

}  // namespace qwt::shell::login

/*
 * Registers one more company from a taxpayer number that has to be typed twice. ShowNewCompany
 * runs the dialog modally and returns true when it ended accepted. The save button goes through
 * btnSaveClick to save, which checks the pair, registers the number with the company manager and
 * then files the operator record again. Both save and ShowNewCompany turn a std::exception into a
 * failure report, so a failed step leaves the caller with a plain false or the dialog still open.
 */
#include "shell/login/newcompany.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "kernel/getters.h"
#include "kernel/intf/company.h"
#include "kernel/log.h"
#include "platform/host/qtext.h"
#include "shell/base/shellservices.h"
#include "shell/login/loginparts.h"
#include "shell/login/regframes_checks.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/failurereport.h"

namespace qwt::shell::login {

Tfrm_NewCompany_STD::Tfrm_NewCompany_STD(QWidget* owner) : Tfrm_CustomDlgNew(owner) {
    setObjectName("Tfrm_NewCompany_STD");
    lblSysTitle->setText(QStringLiteral("添加单位"));
    resize(480, 240);
    QWidget* client = ClientArea();
    auto* lbl = new QLabel(QStringLiteral("纳税人识别号："), client);
    edtNSRSBH = new kit::TQWTEdit(client);
    edtNSRSBH->setObjectName("edtNSRSBH");
    LimitInput(edtNSRSBH, kMaxNSRSBHLength);
    auto* lblQR = new QLabel(QStringLiteral("确认纳税人识别号："), client);
    edtQRNSRSBH = new kit::TQWTEdit(client);
    edtQRNSRSBH->setObjectName("edtQRNSRSBH");
    LimitInput(edtQRNSRSBH, kMaxNSRSBHLength);
    TClipboardClearer::Install(edtQRNSRSBH);

    btnSave = new QPushButton(QStringLiteral("保存"), client);
    btnSave->setObjectName("btnSave");
    btnCancel = new QPushButton(QStringLiteral("关闭"), client);
    btnCancel->setObjectName("btnCancel");

    // Label and edit per line, the buttons centred below; the window grows to show them whole.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(17);
    // The design's sizes at the least; a larger font widens the captions and heightens the edits.
    grid->setColumnMinimumWidth(0, 130);
    grid->setColumnStretch(2, 1);  // the rows start at the left margin
    for (QLabel* label : {lbl, lblQR}) label->setMinimumHeight(24);
    for (QWidget* edit : {static_cast<QWidget*>(edtNSRSBH), static_cast<QWidget*>(edtQRNSRSBH)}) {
        edit->setFixedWidth(260);
        edit->setMinimumHeight(28);
    }
    grid->addWidget(lbl, 0, 0);
    grid->addWidget(edtNSRSBH, 0, 1);
    grid->addWidget(lblQR, 1, 0);
    grid->addWidget(edtQRNSRSBH, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(20);
    buttons->addStretch();
    for (QPushButton* b : {btnSave, btnCancel}) {
        b->setFixedSize(90, 32);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(30, 28, 30, 16);
    column->setSpacing(0);
    column->addLayout(grid);
    column->addSpacing(29);
    column->addLayout(buttons);
    column->addStretch();
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

// The button stays off while save runs, so a second click cannot start another registration while
// the progress view or a message is up.
void Tfrm_NewCompany_STD::btnSaveClick() {
    btnSave->setEnabled(false);
    // The dialog can be destroyed while save runs; the pointer is then null and btnSave is no
    // longer touched.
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
            // The inner scope ends the progress before the error or the success message comes up.
            TRegProgress progress("正在添加单位，请稍候……");
            cm->RegisteCompany(reg.get(), progress.view(), company);
        }
        // Success is judged by the company handed back: a null one means failure, and the dialog
        // stays open for another try.
        if (!company) {
            ShowCompanyError(cm.get());
            return;
        }
        ShowRegMessage("保存成功。");
        // The company is registered by now, so the dialog is accepted first; a failure to save the
        // operator record below is shown but doesn't change the result.
        accept();
        // The operator record is marked changed so that it is filed again with the new company.
        if (auto czy = shell::GetCZYManager()) {
            czy->SetGXBZ(1);
            if (czy->SaveUserInfo() != 0) {
                ShowOperatorError(czy.get());
            }
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("保存扣缴义务人信息", "[Tfrm_NewCompany_STD.btnSaveClick]", e);
    }
}

bool ShowNewCompany(QWidget* owner) {
    TraceScope trace("ShowNewCompany");
    try {
        // An owner that goes away during the modal loop takes the dialog with it; the pointer is
        // then null and the delete does nothing.
        QPointer<Tfrm_NewCompany_STD> dlg = new Tfrm_NewCompany_STD(owner);
        const int result = dlg->ShowModal();
        delete dlg.data();
        return result == QDialog::Accepted;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("打开新增扣缴义务人", "[ShowNewCompany]", e);
        return false;
    }
}

}  // namespace qwt::shell::login

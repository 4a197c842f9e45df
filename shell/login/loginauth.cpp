#include "shell/login/loginauth.h"

#include <QEvent>
#include <QMoveEvent>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/company.h"
#include "kernel/intf/identity.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "shell/login/declarepage.h"
#include "shell/login/loginedits.h"
#include "shell/login/loginparts.h"
#include "shell/login/regframes_checks.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/controls/vornpanel.h"

namespace qwt::shell::login {

namespace {

const QString kAuthSBMM = QString::fromUtf8(kSBMMPlaceholder);
const QString kAuthYZM = QString::fromUtf8(kYZMPlaceholder);

QLineEdit* AuthEdit(const char* name, const QString& text, QWidget* parent, const QRect& r) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    e->setGeometry(r);
    e->setFrame(false);
    return e;
}

TEditFrame* AuthFrame(const char* name, QWidget* parent, const QRect& r) {
    auto* f = new TEditFrame(parent);
    f->setObjectName(name);
    f->setGeometry(r);
    return f;
}

}  // namespace

TfrmLoginAuth::TfrmLoginAuth(QWidget* owner) : Tfrm_CustomDlgNew(owner) {
    setObjectName("frmLoginAuth");
    lblSysTitle->setText(QStringLiteral("在线登录"));
    resize(442, 438);
    QWidget* client = ClientArea();

    pnlAuthTitle = new QWidget(client);
    pnlAuthTitle->setObjectName("pnlAuthTitle");
    pnlAuthTitle->setGeometry(0, 0, 442, 0);
    auto* tip = new QLabel(QStringLiteral("温馨提示：您还未取得该单位的办税授权，需要进行申报密码或CA的验证。\n"
                                          "建议您可以先请税务登记的单位法定代表人或财务经理，通过青禾手机端、\n"
                                          "青禾平台WEB渠道或者前往办税大厅进行授权。"),
                           pnlAuthTitle);
    tip->setGeometry(10, 4, 422, 60);

    pnlActions = new QWidget(client);
    pnlActions->setObjectName("pnlActions");
    pnlActions->setGeometry(0, 0, 442, 40);
    tcSBMM = new QToolButton(pnlActions);
    tcSBMM->setObjectName("tcSBMM");
    tcSBMM->setText(QStringLiteral("申报密码"));
    tcSBMM->setCheckable(true);
    tcSBMM->setFocusPolicy(Qt::NoFocus);
    connect(tcSBMM, &QToolButton::clicked, this, &TfrmLoginAuth::tcSBMMClick);

    spDeclare = new QWidget(client);
    spDeclare->setObjectName("spDeclare");
    spDeclare->setGeometry(0, 44, 442, 230);
    spDeclare->hide();
    frmKJYWRMC = AuthFrame("imgEditKJYWRMC", spDeclare, QRect(41, 6, 360, 40));
    edtsbmmKJYWRMC = AuthEdit("edtsbmmKJYWRMC", QString(), spDeclare, QRect(51, 11, 340, 30));
    edtsbmmKJYWRMC->setEnabled(false);
    frmKJYWRBM = AuthFrame("imgEditKJYWRBM", spDeclare, QRect(41, 54, 360, 40));
    edtSBMMKJYWRBM = AuthEdit("edtSBMMKJYWRBM", QString(), spDeclare, QRect(51, 59, 340, 30));
    edtSBMMKJYWRBM->setEnabled(false);
    frmSBMM = AuthFrame("imgEditSBMM", spDeclare, QRect(41, 102, 360, 40));
    edtSBMM = AuthEdit("edtSBMM", kAuthSBMM, spDeclare, QRect(51, 107, 280, 30));
    edtSBMM->setMaxLength(20);
    edtSBMM->installEventFilter(this);
    // Checked: index 1, the password shown.
    imgSBMMMMTail = EditIconButton(spDeclare, "imgSBMMMMTail", QStringLiteral("👁"), QRect(335, 110, 28, 24), true);
    connect(imgSBMMMMTail, &QToolButton::clicked, this, &TfrmLoginAuth::imgSBMMMMTailClick);
    imgVirKeyBoard = EditIconButton(spDeclare, "imgVirKeyBoard", QStringLiteral("⌨"), QRect(367, 110, 28, 24), false);
    connect(imgVirKeyBoard, &QToolButton::clicked, this, &TfrmLoginAuth::imgVirKeyBoardClick);
    frmYZM = AuthFrame("imgEditYZM", spDeclare, QRect(41, 150, 240, 40));
    edtYZM = AuthEdit("edtYZM", kAuthYZM, spDeclare, QRect(51, 155, 220, 30));
    edtYZM->setMaxLength(15);
    edtYZM->installEventFilter(this);
    imgDeclareYZB = new QLabel(spDeclare);
    imgDeclareYZB->setObjectName("imgDeclareYZB");
    imgDeclareYZB->setGeometry(291, 150, 110, 39);
    imgDeclareYZB->setCursor(Qt::PointingHandCursor);
    OnWidgetClick(imgDeclareYZB, [this] { RefreshCaptcha(); });
    lblYzm = new QLabel(QString::fromUtf8(kCaptchaFailedText), spDeclare);
    lblYzm->setObjectName("lblYzm");
    lblYzm->setGeometry(41, 194, 360, 18);
    lblYzm->setStyleSheet("color:#f24b4b;");
    lblYzm->hide();

    lblFindSBMM = new QLabel(QStringLiteral("忘记申报密码？"), pnl_Bottom);
    lblFindSBMM->setObjectName("lblFindSBMM");
    lblFindSBMM->setStyleSheet("color:#4285f4;");
    lblFindSBMM->setCursor(Qt::PointingHandCursor);
    lblFindSBMM->setGeometry(20, 14, 100, 20);
    lblFindSBMM->hide();
    OnWidgetClick(lblFindSBMM, [this] { ShowSBMMResetChoice(this); });
    btnConfirm = new kit::TQWTSpeedButton(pnl_Bottom);
    btnConfirm->setObjectName("btnConfirm");
    btnConfirm->SetCaption(QStringLiteral("确定"));
    btnConfirm->setGeometry(236, 8, 90, 32);
    connect(btnConfirm, &kit::TQWTSpeedButton::clicked, this, &TfrmLoginAuth::btnConfirmClick);
    btnCancel = new kit::TQWTSpeedButton(pnl_Bottom);
    btnCancel->setObjectName("btnCancel");
    btnCancel->SetCaption(QStringLiteral("取消"));
    btnCancel->setGeometry(336, 8, 90, 32);
    connect(btnCancel, &kit::TQWTSpeedButton::clicked, this, &TfrmLoginAuth::btnCancelClick);
}

TfrmLoginAuth::~TfrmLoginAuth() {
    WipeText(authText_);
    ClearSecretEdit(edtSBMM);
}

void TfrmLoginAuth::FormShow() {
    Tfrm_CustomDlgNew::FormShow();
    if (shownOnce_) return;
    shownOnce_ = true;
    frmKJYWRMC->SetImageIndex(3);
    frmKJYWRBM->SetImageIndex(3);
    frmSBMM->SetImageIndex(0);
    frmYZM->SetImageIndex(0);
    pnlAuthTitle->setFixedHeight(0);
    pnlAuthTitle->hide();
    resize(width(), 438);
    tcSBMM->setGeometry(0, 4, pnlActions->width(), pnlActions->height() - 4);
    tcSBMMClick();
}

void TfrmLoginAuth::FormClose() {
    FreeVirKeyboard();
    Tfrm_CustomDlgNew::FormClose();
}

void TfrmLoginAuth::moveEvent(QMoveEvent* e) {
    Tfrm_CustomDlgNew::moveEvent(e);
    if (e->pos() != e->oldPos()) FollowVirKeyboard();
}

bool TfrmLoginAuth::PasswordMasked() const { return !imgSBMMMMTail->isChecked(); }

bool TfrmLoginAuth::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::FocusIn && e->type() != QEvent::FocusOut)
        return Tfrm_CustomDlgNew::eventFilter(watched, e);
    const bool in = e->type() == QEvent::FocusIn;
    if (watched == edtSBMM) {
        frmSBMM->SetImageIndex(in ? 1 : 0);
        if (in) {
            PlaceholderOnEnter(edtSBMM, kAuthSBMM, PasswordMasked(), true, kDialogPlaceholderColor);
            ShowVirKeyboardFor(edtSBMM, true);
        } else {
            PlaceholderOnExit(edtSBMM, kAuthSBMM, PasswordMasked(), true, kDialogPlaceholderColor);
            HideVirKeyboard();
        }
    } else if (watched == edtYZM) {
        frmYZM->SetImageIndex(in ? 1 : 0);
        if (in)
            PlaceholderOnEnter(edtYZM, kAuthYZM, false, false, kDialogPlaceholderColor);
        else
            PlaceholderOnExit(edtYZM, kAuthYZM, false, false, kDialogPlaceholderColor);
    }
    return Tfrm_CustomDlgNew::eventFilter(watched, e);
}

void TfrmLoginAuth::tcSBMMClick() {
    spDeclare->show();
    tcSBMM->setChecked(true);
    lblFindSBMM->show();
    edtsbmmKJYWRMC->setText(QString::fromStdString(KjywrText(company_.get(), &IKjywrInfo::GetKJYWRMC)));
    edtSBMMKJYWRBM->setText(QString::fromStdString(KjywrText(company_.get(), &IKjywrInfo::GetKJYWRBM)));
    PlaceholderOnExit(edtSBMM, kAuthSBMM, PasswordMasked(), true, kDialogPlaceholderColor);
    PlaceholderOnExit(edtYZM, kAuthYZM, false, false, kDialogPlaceholderColor);
    if (DeclareCaptchaNeeded(company_.get())) {
        SetCaptchaRowVisible(true);
        PostLoadCaptcha();
    } else {
        SetCaptchaRowVisible(false);
    }
}

void TfrmLoginAuth::SetCaptchaRowVisible(bool visible) {
    ShowDeclareCaptchaRow(frmYZM, edtYZM, imgDeclareYZB, lblYzm, visible);
}

bool TfrmLoginAuth::CaptchaRowVisible() const { return !edtYZM->isHidden(); }

void TfrmLoginAuth::PostLoadCaptcha() {
    QMetaObject::invokeMethod(this, &TfrmLoginAuth::LoadCaptcha, Qt::QueuedConnection);
}

void TfrmLoginAuth::LoadCaptcha() {
    LoadDeclareCaptcha(imgDeclareYZB, lblYzm);
}

void TfrmLoginAuth::RefreshCaptcha() {
    imgDeclareYZB->setEnabled(false);
    try {
        auto id = GetIdentityManager();
        if (id) id->ClearCaptcha();
        // A failed fetch leaves no half-made captcha behind.
        if (!LoadDeclareCaptcha(imgDeclareYZB, lblYzm) && id) id->ClearCaptcha();
    } catch (const std::exception& e) {
        ShowActionFailure("[TfrmLoginAuth.RefreshCaptcha]", "获取验证码失败。", e);
    }
    imgDeclareYZB->setEnabled(true);
}

void TfrmLoginAuth::imgSBMMMMTailClick() {
    ShowSecretPlain(edtSBMM, kAuthSBMM, imgSBMMMMTail->isChecked());
}

void TfrmLoginAuth::imgVirKeyBoardClick() {
    ToggleVirKeyboardFor(edtSBMM);
}

void TfrmLoginAuth::btnConfirmClick() {
    btnConfirm->setEnabled(false);
    struct Enable {
        kit::TQWTSpeedButton* b;
        ~Enable() { b->setEnabled(true); }
    } enableAgain{btnConfirm};
    auto ui = GetUIService();
    try {
        auto cm = GetDOZACompanyManager();
        if (!cm) return;
        TIdentifyMethod method = cm->GetIdentifyMethod();
        IKjywrInfo* company = company_.get();
        const bool onDeclarePage = !spDeclare->isHidden();
        if (onDeclarePage) {
            TDeclareEntry entry;
            if (!ReadDeclareEntry(company, edtSBMM, frmSBMM, edtYZM, frmYZM, nullptr, entry)) return;
            QString& password = entry.password;
            const std::string& capText = entry.capText;
            const std::string& captchaId = entry.captchaId;
            UseDeclareCryptType(company);
            nlohmann::ordered_json params = nlohmann::ordered_json::object();
            params["sbmm"] = password.toStdString();
            params["captchaId"] = captchaId;
            params["capText"] = capText;
            WipeText(authText_);
            authText_ = params.dump();
            params["sbmm"] = std::string();
            WipeText(password);
            ClearSecretEdit(edtSBMM);
            PlaceholderOnExit(edtSBMM, kAuthSBMM, PasswordMasked(), true, kDialogPlaceholderColor);
        }
        ComPtr<IProgressView> progress;
        if (ui) ui->GetProgressView(progress);
        const std::int32_t result = cm->AuthCheck(company, method, authText_, progress.get());
        if (result == 0) {
            SetDeclareCaptchaNeeded(company, false);
            if (auto id = GetIdentityManager()) id->ClearCaptcha();
            accept();
            return;
        }
        const std::string message = CompanyManagerError();
        if (result == 3) {
            SetCaptchaRowVisible(false);
            SetDeclareCaptchaNeeded(company, false);
            PostLoadCaptcha();
            if (ui && ui->Confirm(message, 0)) ModifyDeclareCode(company, this);
            return;
        }
        SetCaptchaRowVisible(true);
        SetDeclareCaptchaNeeded(company, true);
        if (onDeclarePage) PostLoadCaptcha();
        ShowRegMessage(message);
    } catch (const std::exception& e) {
        ShowActionFailure("[TfrmLoginAuth.btnConfirmClick]", "申报密码验证失败。", e);
    }
}

bool LoginAuth(QWidget* owner, IKjywrInfo* company, std::string& authText) {
    WipeText(authText);
    try {
        if (!company) {
            ShowRegMessage("参数异常，单位信息未指定。");
            return false;
        }
        auto dlg = std::make_unique<TfrmLoginAuth>(owner);
        dlg->SetCompany(company);
        CentreWindow(dlg.get(), nullptr);
        const bool ok = dlg->ShowModal() == QDialog::Accepted;
        authText = dlg->AuthText();
        return ok;
    } catch (const std::exception& e) {
        ShowActionFailure("[LoginAuth]", "申报密码验证失败。", e);
        return false;
    }
}

}  // namespace qwt::shell::login

// The login window's two offline pages: the one-time set-up of the local login password and the
// offline login with its remembered password and the lock after five wrong tries.
#include <algorithm>
#include <cmath>

#include "kernel/bo/businessobject.h"
#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/operator.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "shell/base/shellservices.h"
#include "shell/login/loginviewer.h"
#include "viewfw/controls/qwtcheckbox.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/qwtradio.h"
#include "viewfw/controls/speedbutton.h"

namespace qwt::shell::login {

namespace offline_detail {

const QString kOffPriHint = QStringLiteral("请设置登录密码");
const QString kOffAgnHint = QStringLiteral("请再次确认登录密码");
const QString kOffLoginHint = QStringLiteral("请输入登录密码");
constexpr const char* kOffOfflineQuestion =
    "离线登录只能查看和维护本地数据，不能进行报送和下载等业务操作。点击【确定】后可直接进入系统。";
constexpr const char* kOffOnlineHint = "在线登录模式，允许操作系统所有功能，包括报送、下载等与税务局端交互的功能。";

bool OffAsk(const std::string& text) {
    auto ui = GetUIService();
    return ui && ui->Confirm(text, 0);
}

}  // namespace offline_detail

using namespace offline_detail;
using namespace loginviewer_detail;

int RemainingLockSeconds(int savedSeconds, const std::string& savedTime, TDateTime now) {
    if (savedSeconds <= 0) return 0;
    TDateTime saved;
    try {
        saved = StrToDateTimeEx(savedTime);
    } catch (const std::exception& e) {
        // An unreadable time keeps the lock rather than ending it.
        LogError(std::string("[Tfrm_LoginViewer.ShowOfflineLogin]") + e.what());
        return savedSeconds;
    }
    const double elapsed = std::round((now.value - saved.value) * 86400.0);
    // A saved time ahead of the clock means the clock was moved back: the lock stays whole.
    if (elapsed < 0) return savedSeconds;
    return static_cast<int>(std::max(0.0, savedSeconds - elapsed));
}

void Tfrm_LoginViewer::buildOfflinePages() {
    pgOffline = new QStackedWidget(spQWTOffLine);
    pgOffline->setObjectName(QStringLiteral("pgOffline"));
    pgOffline->setGeometry(0, 0, 442, 405);
    spOfflineSettings = new QWidget;
    spOfflineSettings->setObjectName(QStringLiteral("spOfflineSettings"));
    spOfflineLogin = new QWidget;
    spOfflineLogin->setObjectName(QStringLiteral("spOfflineLogin"));
    pgOffline->addWidget(spOfflineSettings);
    pgOffline->addWidget(spOfflineLogin);

    QWidget* s = spOfflineSettings;
    LvNewText(s, QStringLiteral("离线登录"), QRect(40, 12, 200, 24), true)->setObjectName(QStringLiteral("lbl_JCXX"));
    LvNewText(s,
              QStringLiteral("您还未设置离线登录密码，为了保证系统的安全，建议您启用登录密"
                             "码。登录成功之后您可以在【系统设置-登录密码设置】中修改。"),
              QRect(40, 40, 362, 44), true);
    rbUse = new kit::TQWTRadioButton(QStringLiteral("启用登录密码"), s);
    rbUse->setObjectName(QStringLiteral("rbUse"));
    rbUse->setGeometry(40, 92, 150, 22);
    rbAbandon = new kit::TQWTRadioButton(QStringLiteral("暂不启用"), s);
    rbAbandon->setObjectName(QStringLiteral("rbAbandon"));
    rbAbandon->setGeometry(220, 92, 150, 22);
    connect(rbUse, &QRadioButton::clicked, this, &Tfrm_LoginViewer::rbUseClick);
    connect(rbAbandon, &QRadioButton::clicked, this, &Tfrm_LoginViewer::rbAbandonClick);
    imgOfflineEditPri = LvNewFrame(s, "imgOfflineEditPri", QRect(40, 124, 362, 40));
    edtpwPri = LvNewEdit(s, "edtpwPri", 20, QRect(50, 129, 310, 30));
    imgOfflineEditPriTail = LvNewIcon(s, "imgOfflineEditPriTail", QRect(364, 134, 28, 20));
    imgOfflineEditPriTail->SetCaptions({QStringLiteral("显示"), QStringLiteral("隐藏")});
    connect(imgOfflineEditPriTail, &TLoginClickLabel::clicked, this, &Tfrm_LoginViewer::imgOfflineEditPriTailClick);
    imgOfflineEditAgn = LvNewFrame(s, "imgOfflineEditAgn", QRect(40, 176, 362, 40));
    edtpwAgn = LvNewEdit(s, "edtpwAgn", 20, QRect(50, 181, 342, 30));
    LvNewText(s, QStringLiteral("密码8-20位，由字母、数字和符号中的至少两种组成"), QRect(40, 220, 362, 20), true);
    btnOffineNext = LvNewButton(s, "btnOffineNext", QStringLiteral("确定"), QRect(40, 250, 362, 40));
    connect(btnOffineNext, &kit::TQWTSpeedButton::clicked, this, &Tfrm_LoginViewer::btnOffineNextClick);
    Label2 = LvNewLink(s, "Label2", QStringLiteral("在线登录"), QRect(40, 305, 70, 20));
    Label2->setToolTip(QString::fromUtf8(kOffOnlineHint));
    connect(Label2, &TLoginClickLabel::clicked, this, &Tfrm_LoginViewer::lblIdentityClick);

    QWidget* l = spOfflineLogin;
    LvNewText(l, QStringLiteral("离线登录"), QRect(40, 12, 200, 24), true)->setObjectName(QStringLiteral("Label4"));
    imgOfflineEditMM = LvNewFrame(l, "imgOfflineEditMM", QRect(40, 60, 362, 40));
    edtConventionPassword = LvNewEdit(l, "edtConventionPassword", 20, QRect(50, 65, 310, 30));
    imgOfflineEditMMTail = LvNewIcon(l, "imgOfflineEditMMTail", QRect(364, 70, 28, 20));
    imgOfflineEditMMTail->SetCaptions({QStringLiteral("显示"), QStringLiteral("隐藏")});
    connect(imgOfflineEditMMTail, &TLoginClickLabel::clicked, this, &Tfrm_LoginViewer::imgOfflineEditMMTailClick);
    chkJZMM = new kit::TQWTCheckBox(QStringLiteral("记住密码"), l);
    chkJZMM->setObjectName(QStringLiteral("chkJZMM"));
    chkJZMM->setGeometry(40, 112, 120, 22);
    btnConvention = LvNewButton(l, "btnConvention", QStringLiteral("登 录"), QRect(40, 146, 362, 40));
    connect(btnConvention, &kit::TQWTSpeedButton::clicked, this, &Tfrm_LoginViewer::btnConventionClick);
    lblIdentity = LvNewLink(l, "lblIdentity", QStringLiteral("在线登录"), QRect(40, 200, 70, 20));
    lblIdentity->setToolTip(QString::fromUtf8(kOffOnlineHint));
    connect(lblIdentity, &TLoginClickLabel::clicked, this, &Tfrm_LoginViewer::lblIdentityClick);
    lbl_ResetConventionPassword = LvNewLink(l, "lbl_ResetConventionPassword", QStringLiteral("忘记登录密码？"),
                                            QRect(310, 200, 92, 20));
    connect(lbl_ResetConventionPassword, &TLoginClickLabel::clicked, this,
            &Tfrm_LoginViewer::lbl_ResetConventionPasswordClick);

    for (QLineEdit* e : {static_cast<QLineEdit*>(edtpwPri), static_cast<QLineEdit*>(edtpwAgn),
                         static_cast<QLineEdit*>(edtConventionPassword)})
        e->installEventFilter(this);
}

bool Tfrm_LoginViewer::askOfflineEntry() { return OffAsk(kOffOfflineQuestion); }

void Tfrm_LoginViewer::SwitchToOffline() {
    auto czy = shell::GetCZYManager();
    if (!czy) return;
    if (czy->GetSZBZ() == 1 && !czy->GetSFQY() && !askOfflineEntry()) return;
    leaveQRIfActive();
    enterPage(TIdentifyMethod::imOffline);
    pgLogin->setCurrentWidget(spQWTOffLine);
    if (czy->GetSFQY()) {
        pgOffline->setCurrentWidget(spOfflineLogin);
        ShowOfflineLogin();
    } else if (czy->GetSZBZ() != 0) {
        AcceptLogin();
    } else {
        pgOffline->setCurrentWidget(spOfflineSettings);
        ShowOfflineSettings();
    }
}

void Tfrm_LoginViewer::ShowOfflineSettings() {
    rbUse->setChecked(true);
    rbAbandon->setChecked(false);
    setOfflineEditsEnabled(true);
    imgOfflineEditPriTail->SetImageIndex(0);
    WipePasswordEdit(edtpwPri);
    WipePasswordEdit(edtpwAgn);
    PlaceholderOnExit(edtpwPri, kOffPriHint, false, true);
    PlaceholderOnExit(edtpwAgn, kOffAgnHint, false, true);
}

void Tfrm_LoginViewer::setOfflineEditsEnabled(bool enabled) {
    if (!enabled) {
        PlaceholderOnExit(edtpwPri, kOffPriHint, imgOfflineEditPriTail->ImageIndex() == 0, true);
        PlaceholderOnExit(edtpwAgn, kOffAgnHint, imgOfflineEditPriTail->ImageIndex() == 0, true);
    }
    for (QWidget* w : {static_cast<QWidget*>(edtpwPri), static_cast<QWidget*>(edtpwAgn),
                       static_cast<QWidget*>(imgOfflineEditPriTail)})
        w->setEnabled(enabled);
    imgOfflineEditPri->SetImageIndex(enabled ? 0 : 3);
    imgOfflineEditAgn->SetImageIndex(enabled ? 0 : 3);
}

void Tfrm_LoginViewer::rbUseClick() { setOfflineEditsEnabled(true); }

void Tfrm_LoginViewer::rbAbandonClick() { setOfflineEditsEnabled(false); }

void Tfrm_LoginViewer::imgOfflineEditPriTailClick() {
    toggleMask(imgOfflineEditPriTail, edtpwPri, kOffPriHint);
    if (edtpwAgn->text().trimmed() != kOffAgnHint) {
        if (imgOfflineEditPriTail->ImageIndex() == 0)
            UseMaskFont(edtpwAgn);
        else
            UsePlainFont(edtpwAgn);
    }
}

void Tfrm_LoginViewer::btnOffineNextClick() {
    auto czy = shell::GetCZYManager();
    if (!czy) return;
    if (czy->GetSZBZ() == 0) czy->SetSZBZ(1);
    if (rbUse->isChecked()) {
        const QString first = edtpwPri->text().trimmed();
        const QString second = edtpwAgn->text().trimmed();
        if (first.isEmpty() || first == kOffPriHint) {
            LvShowInfoText("请设置登录密码");
            imgOfflineEditPri->SetImageIndex(2);
            return;
        }
        if (second.isEmpty() || second == kOffAgnHint) {
            LvShowInfoText("请再次确认登录密码");
            imgOfflineEditAgn->SetImageIndex(2);
            return;
        }
        if (first != second) {
            LvShowInfoText("密码不一致");
            imgOfflineEditAgn->SetImageIndex(2);
            return;
        }
        if (czy->CheckPasswordRule(first.toStdString()) != 0) {
            LvShowInfoText(LvOperatorError(czy.get()));
            imgOfflineEditPri->SetImageIndex(2);
            return;
        }
        if (czy->SavePassword(first.toStdString()) != 0) {
            LvShowInfoText(LvOperatorError(czy.get()));
            return;
        }
        WipePasswordEdit(edtpwPri);
        WipePasswordEdit(edtpwAgn);
    }
    czy->SetSFQY(rbUse->isChecked());
    if (czy->SaveUserInfo() != 0) {
        LvShowInfoText(LvOperatorError(czy.get()));
        return;
    }
    if (czy->GetSFQY()) {
        LvShowInfoText("登录密码设置成功，请使用该密码进行登录验证。");
        SwitchToOffline();
        return;
    }
    if (OffAsk("是否确定不启用登录密码？若后期需要设置登录密码，登录成功之后您可以在【系统设置-登录密码设置】中修改。"))
        AcceptLogin();
}

void Tfrm_LoginViewer::ShowOfflineLogin() {
    auto czy = shell::GetCZYManager();
    if (!czy) return;
    chkJZMM->setChecked(czy->GetSFJZMM());
    // The remembered password is shown again (masked); it goes nowhere else.
    std::string plain;
    if (czy->GetSFQY() && chkJZMM->isChecked()) {
        std::string stored;
        czy->GetMM(stored);
        auto funcs = GetBaseFuncs();
        if (!stored.empty() && funcs && !funcs->DecodeSecretText(stored, plain)) plain.clear();
    }
    imgOfflineEditMMTail->SetImageIndex(0);
    WipePasswordEdit(edtConventionPassword);
    if (chkJZMM->isChecked() && !plain.empty()) {
        edtConventionPassword->setFocus();
        edtConventionPassword->setText(QString::fromStdString(plain));
        UseMaskFont(edtConventionPassword);
        std::fill(plain.begin(), plain.end(), '\0');
    } else {
        PlaceholderOnExit(edtConventionPassword, kOffLoginHint, true, true);
        spOfflineLogin->setFocus();
    }

    const int saved = LvTextToInt(LvUserSetting(kLockSection, kLockSecondsKey, "0"), 0);
    const std::string savedTime = LvUserSetting(kLockSection, kLockTimeKey, dateTimeToStr(now()));
    const int remaining = RemainingLockSeconds(saved, savedTime, now());
    if (remaining < 1) {
        lockSeconds_ = kOfflineLockSeconds;
        if (saved > 0) {
            // A lock that ran out while the window was closed: a fresh set of tries.
            triesLeft_ = kOfflineTries;
            LvSetUserSetting(kLockSection, kLockSecondsKey, "0");
            saveTriesLeft();
        } else {
            const int stored = LvTextToInt(LvUserSetting(kLockSection, kLockTriesKey, "5"), kOfflineTries);
            triesLeft_ = std::clamp(stored, 1, kOfflineTries);
        }
        if (!tmrLogin->isActive()) {
            btnConvention->setEnabled(true);
            btnConvention->SetCaption(QStringLiteral("登 录"));
        }
    } else {
        lockSeconds_ = remaining;
        triesLeft_ = 0;
        btnConvention->setEnabled(false);
        tmrLogin->start();
    }
}

void Tfrm_LoginViewer::btnConventionClick() {
    auto czy = shell::GetCZYManager();
    if (!czy || tmrLogin->isActive()) return;
    czy->SetSFJZMM(chkJZMM->isChecked());
    const QString typed = edtConventionPassword->text().trimmed();
    const bool match = typed != kOffLoginHint && czy->CheckPassword(typed.toStdString()) == 0;
    if (!match) {
        triesLeft_ = std::max(0, triesLeft_ - 1);
        imgOfflineEditMM->SetImageIndex(2);
        WipePasswordEdit(edtConventionPassword);
        if (!edtConventionPassword->hasFocus())
            PlaceholderOnExit(edtConventionPassword, kOffLoginHint, imgOfflineEditMMTail->ImageIndex() == 0, true);
        if (triesLeft_ != 0) {
            saveTriesLeft();
            LvShowInfoText("密码错误！您还有" + std::to_string(triesLeft_) + "次机会。");
        } else {
            LvShowInfoText("抱歉，您的登录密码已输错5次，系统登录将锁定，请5分钟后重试");
            startLock();
        }
        return;
    }
    if (czy->SaveUserInfo() != 0) {
        LogError("[Tfrm_LoginViewer.btnConventionClick]" + LvOperatorError(czy.get()));
    } else if (!askOfflineEntry()) {
        return;
    }
    triesLeft_ = kOfflineTries;
    saveTriesLeft();
    WipePasswordEdit(edtConventionPassword);
    if (auto identity = GetIdentityManager()) identity->SetLoginKind(0);
    if (auto cm = GetDOZACompanyManager()) cm->SetIdentifyMethod(TIdentifyMethod::imOffline);
    AcceptLogin();
}

void Tfrm_LoginViewer::imgOfflineEditMMTailClick() {
    toggleMask(imgOfflineEditMMTail, edtConventionPassword, kOffLoginHint);
}

// The lock is written when it starts, so that neither a crash nor a detour through the online
// pages ends it early; closing the window writes what is left.
void Tfrm_LoginViewer::startLock() {
    lockSeconds_ = kOfflineLockSeconds;
    triesLeft_ = 0;
    saveTriesLeft();
    btnConvention->setEnabled(false);
    saveLock();
    tmrLogin->start();
}

void Tfrm_LoginViewer::saveLock() {
    LvSetUserSetting(kLockSection, kLockSecondsKey, std::to_string(lockSeconds_));
    LvSetUserSetting(kLockSection, kLockTimeKey, dateTimeToStr(now()));
}

void Tfrm_LoginViewer::saveTriesLeft() { LvSetUserSetting(kLockSection, kLockTriesKey, std::to_string(triesLeft_)); }

void Tfrm_LoginViewer::tmrLoginTimer() {
    --lockSeconds_;
    btnConvention->SetCaption(QStringLiteral("%1分%2秒后重新登录").arg(lockSeconds_ / 60).arg(lockSeconds_ % 60));
    if (lockSeconds_ <= 0) {
        tmrLogin->stop();
        btnConvention->SetCaption(QStringLiteral("登录"));
        btnConvention->setEnabled(true);
        LvSetUserSetting(kLockSection, kLockSecondsKey, "0");
        lockSeconds_ = kOfflineLockSeconds;
        triesLeft_ = kOfflineTries;
        saveTriesLeft();
    }
}

void Tfrm_LoginViewer::lblIdentityClick() {
    tmrLogin->stop();
    SelectStartTab();
    btnConvention->setEnabled(true);
}

void Tfrm_LoginViewer::lbl_ResetConventionPasswordClick() { ShowResetPassword(this); }

}  // namespace qwt::shell::login

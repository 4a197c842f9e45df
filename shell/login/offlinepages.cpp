// The login window's two offline pages: the one-time set-up of the local login password and the
// offline login with its remembered password and the lock after five wrong tries.
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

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
#include "viewfw/viewroutines.h"

namespace qwt::shell::login {

namespace offline_detail {

// The checks below compare the edits' text with these hints to tell an untouched field from a
// typed password. buildOfflinePages passes the same wordings to LvNewEdit as literals, so a change
// here has to be made there too.
const QString kOffPriHint = QStringLiteral("请设置登录密码");
const QString kOffAgnHint = QStringLiteral("请再次确认登录密码");
const QString kOffLoginHint = QStringLiteral("请输入登录密码");
constexpr const char* kOffOfflineQuestion =
    "离线登录只能查看和维护本地数据，不能进行报送和下载等业务操作。点击【确定】后可直接进入系统。";
constexpr const char* kOffOnlineHint = "在线登录模式，允许操作系统所有功能，包括报送、下载等与税务局端交互的功能。";

// Null when there is no operator manager; followLock and tmrLoginTimer read that as zero lock
// seconds and zero tries left, so no countdown runs.
ComPtr<IOfflineLogin> OffLock() {
    auto czy = shell::GetCZYManager();
    return czy ? czy.as<IOfflineLogin>() : ComPtr<IOfflineLogin>();
}

// Without a UI service the answer is no, so a step that needs the user's consent isn't taken
// silently.
bool OffAsk(const std::string& text) {
    auto ui = GetUIService();
    return ui && ui->Confirm(text, 0);
}

}  // namespace offline_detail

using namespace offline_detail;
using namespace loginviewer_detail;

// Builds both pages into one stack; SwitchToOffline decides which of them is on top. The methods
// below use the edits, eyes and buttons made here without checking them for null, so this has to
// run before any of them.
void Tfrm_LoginViewer::buildOfflinePages() {
    pgOffline = new QStackedWidget(spQWTOffLine);
    pgOffline->setObjectName(QStringLiteral("pgOffline"));
    LvColumn(spQWTOffLine, 0, 0, 0)->addWidget(pgOffline);
    spOfflineSettings = new QWidget;
    spOfflineSettings->setObjectName(QStringLiteral("spOfflineSettings"));
    spOfflineLogin = new QWidget;
    spOfflineLogin->setObjectName(QStringLiteral("spOfflineLogin"));
    pgOffline->addWidget(spOfflineSettings);
    pgOffline->addWidget(spOfflineLogin);

    QWidget* s = spOfflineSettings;
    QVBoxLayout* column = LvColumn(s, 40, 12, 40);
    QLabel* heading = LvNewText(s, QStringLiteral("离线登录"), true);
    heading->setObjectName(QStringLiteral("lbl_JCXX"));
    LvAddRow(column, 0, heading, 24);
    // As many lines as the text takes at the window's width, two at the least.
    QLabel* advice = LvNewText(s,
                               QStringLiteral("您还未设置离线登录密码，为了保证系统的安全，建议您启用登录密"
                                              "码。登录成功之后您可以在【系统设置-登录密码设置】中修改。"),
                               true);
    advice->setMinimumHeight(44);
    column->addSpacing(4);
    column->addWidget(advice);
    rbUse = new kit::TQWTRadioButton(QStringLiteral("启用登录密码"), s);
    rbUse->setObjectName(QStringLiteral("rbUse"));
    rbAbandon = new kit::TQWTRadioButton(QStringLiteral("暂不启用"), s);
    rbAbandon->setObjectName(QStringLiteral("rbAbandon"));
    for (QWidget* radio : {static_cast<QWidget*>(rbUse), static_cast<QWidget*>(rbAbandon)}) radio->setFixedSize(150, 22);
    auto* choice = new QHBoxLayout;
    choice->setSpacing(30);
    choice->addWidget(rbUse);
    choice->addWidget(rbAbandon);
    choice->addStretch();
    LvAddRow(column, 8, choice);
    connect(rbUse, &QRadioButton::clicked, this, &Tfrm_LoginViewer::rbUseClick);
    connect(rbAbandon, &QRadioButton::clicked, this, &Tfrm_LoginViewer::rbAbandonClick);
    imgOfflineEditPri = LvNewFrame(s, "imgOfflineEditPri");
    edtpwPri = LvNewEdit(imgOfflineEditPri, "edtpwPri", 20, QStringLiteral("请设置登录密码"));
    imgOfflineEditPriTail = LvNewIcon(imgOfflineEditPri, "imgOfflineEditPriTail");
    // Index 0 is the masked state throughout this code, so the first caption offers to show the
    // text and the second to hide it.
    imgOfflineEditPriTail->SetCaptions({QStringLiteral("显示"), QStringLiteral("隐藏")});
    LvFrameEdit(imgOfflineEditPri, edtpwPri, imgOfflineEditPriTail);
    LvAddRow(column, 10, imgOfflineEditPri, 40);
    connect(imgOfflineEditPriTail, &TLoginClickLabel::clicked, this, &Tfrm_LoginViewer::imgOfflineEditPriTailClick);
    imgOfflineEditAgn = LvNewFrame(s, "imgOfflineEditAgn");
    edtpwAgn = LvNewEdit(imgOfflineEditAgn, "edtpwAgn", 20, QStringLiteral("请再次确认登录密码"));
    // This edit has no eye of its own: imgOfflineEditPriTailClick masks and unmasks it together
    // with the first one.
    LvFrameEdit(imgOfflineEditAgn, edtpwAgn, nullptr);
    LvAddRow(column, 12, imgOfflineEditAgn, 40);
    LvAddRow(column, 4, LvNewText(s, QStringLiteral("密码8-20位，由字母、数字和符号中的至少两种组成"), true), 20);
    btnOffineNext = LvNewButton(s, "btnOffineNext", QStringLiteral("确定"));
    LvAddRow(column, 10, btnOffineNext, 40);
    connect(btnOffineNext, &kit::TQWTSpeedButton::clicked, this, &Tfrm_LoginViewer::btnOffineNextClick);
    Label2 = LvNewLink(s, "Label2", QStringLiteral("在线登录"));
    Label2->setToolTip(QString::fromUtf8(kOffOnlineHint));
    LvAddRow(column, 15, LvLinkRow({{Label2, 70}}));
    column->addStretch();
    connect(Label2, &TLoginClickLabel::clicked, this, &Tfrm_LoginViewer::lblIdentityClick);

    QWidget* l = spOfflineLogin;
    column = LvColumn(l, 40, 12, 40);
    heading = LvNewText(l, QStringLiteral("离线登录"), true);
    heading->setObjectName(QStringLiteral("Label4"));
    LvAddRow(column, 0, heading, 24);
    imgOfflineEditMM = LvNewFrame(l, "imgOfflineEditMM");
    edtConventionPassword = LvNewEdit(imgOfflineEditMM, "edtConventionPassword", 20, QStringLiteral("请输入登录密码"));
    imgOfflineEditMMTail = LvNewIcon(imgOfflineEditMM, "imgOfflineEditMMTail");
    imgOfflineEditMMTail->SetCaptions({QStringLiteral("显示"), QStringLiteral("隐藏")});
    LvFrameEdit(imgOfflineEditMM, edtConventionPassword, imgOfflineEditMMTail);
    LvAddRow(column, 24, imgOfflineEditMM, 40);
    connect(imgOfflineEditMMTail, &TLoginClickLabel::clicked, this, &Tfrm_LoginViewer::imgOfflineEditMMTailClick);
    chkJZMM = new kit::TQWTCheckBox(QStringLiteral("记住密码"), l);
    chkJZMM->setObjectName(QStringLiteral("chkJZMM"));
    chkJZMM->setFixedWidth(120);
    LvAddRow(column, 12, chkJZMM, 22);
    btnConvention = LvNewButton(l, "btnConvention", QStringLiteral("登 录"));
    LvAddRow(column, 12, btnConvention, 40);
    connect(btnConvention, &kit::TQWTSpeedButton::clicked, this, &Tfrm_LoginViewer::btnConventionClick);
    lblIdentity = LvNewLink(l, "lblIdentity", QStringLiteral("在线登录"));
    lblIdentity->setToolTip(QString::fromUtf8(kOffOnlineHint));
    lbl_ResetConventionPassword = LvNewLink(l, "lbl_ResetConventionPassword", QStringLiteral("忘记登录密码？"));
    LvAddRow(column, 14, LvLinkRow({{lblIdentity, 70}, {lbl_ResetConventionPassword, 92}}));
    column->addStretch();
    connect(lblIdentity, &TLoginClickLabel::clicked, this, &Tfrm_LoginViewer::lblIdentityClick);
    connect(lbl_ResetConventionPassword, &TLoginClickLabel::clicked, this,
            &Tfrm_LoginViewer::lbl_ResetConventionPasswordClick);

    for (QLineEdit* e : {static_cast<QLineEdit*>(edtpwPri), static_cast<QLineEdit*>(edtpwAgn),
                         static_cast<QLineEdit*>(edtConventionPassword)})
        e->installEventFilter(this);
}

bool Tfrm_LoginViewer::askOfflineEntry() { return OffAsk(kOffOfflineQuestion); }

// Two values of the operator record choose the way in. With GetSFQY true the password page opens.
// With it false and GetSZBZ nonzero the login is accepted without a password. With GetSZBZ 0 the
// set-up page opens. btnOffineNextClick changes both values and comes back here, so the same call
// then leads to the password page.
void Tfrm_LoginViewer::SwitchToOffline() {
    auto czy = shell::GetCZYManager();
    if (!czy) return;
    // Asked before the QR page is left and the page changes, so a refusal leaves the window as it
    // was. The password page is spared the question here because btnConventionClick asks it after
    // the right password.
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

// Puts the page back to its start: password wanted, eye on masked, both edits enabled. Earlier
// input is wiped before the hints are set, so nothing typed on a previous visit remains.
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

// Serves both radio buttons and the page's reset. The hints are refreshed before the edits are
// disabled, with the mask state read from the eye.
void Tfrm_LoginViewer::setOfflineEditsEnabled(bool enabled) {
    if (!enabled) {
        PlaceholderOnExit(edtpwPri, kOffPriHint, imgOfflineEditPriTail->ImageIndex() == 0, true);
        PlaceholderOnExit(edtpwAgn, kOffAgnHint, imgOfflineEditPriTail->ImageIndex() == 0, true);
    }
    for (QWidget* w : {static_cast<QWidget*>(edtpwPri), static_cast<QWidget*>(edtpwAgn),
                       static_cast<QWidget*>(imgOfflineEditPriTail)})
        w->setEnabled(enabled);
    // Frame pictures: 0 for a usable edit, 3 for a disabled one; the checks below set 2 on the
    // field they refuse.
    imgOfflineEditPri->SetImageIndex(enabled ? 0 : 3);
    imgOfflineEditAgn->SetImageIndex(enabled ? 0 : 3);
}

void Tfrm_LoginViewer::rbUseClick() { setOfflineEditsEnabled(true); }

void Tfrm_LoginViewer::rbAbandonClick() { setOfflineEditsEnabled(false); }

void Tfrm_LoginViewer::imgOfflineEditPriTailClick() {
    toggleMask(imgOfflineEditPriTail, edtpwPri, kOffPriHint);
    // The eye's index is read after toggleMask, so the second edit follows the new state. While it
    // holds its hint it is left alone, as a masked hint could not be read.
    if (edtpwAgn->text().trimmed() != kOffAgnHint) {
        if (imgOfflineEditPriTail->ImageIndex() == 0)
            UseMaskFont(edtpwAgn);
        else
            UsePlainFont(edtpwAgn);
    }
}

// Handles both choices of the set-up page. A wanted password passes the checks in turn (first
// typed, second typed, both equal, the operator service's own rule), and the first failure shows
// its message and returns. After that the choice is saved, and the user goes on to the password
// page or, without a password, straight into the program once the question is confirmed.
void Tfrm_LoginViewer::btnOffineNextClick() {
    auto czy = shell::GetCZYManager();
    if (!czy) return;
    if (viewfw::RefuseTypedText({edtpwPri, edtpwAgn})) return;  // a password is never set cut
    if (czy->GetSZBZ() == 0) czy->SetSZBZ(1);
    if (rbUse->isChecked()) {
        // Spaces at the ends are dropped here and again at the login, so a password typed with a
        // trailing space still matches later.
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
        // The password is stored before SetSFQY below switches its use on; a failure returns here,
        // so the switch isn't set for a password that was not saved.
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
        // GetSFQY is true now, so this opens the password page, where the new password has to be
        // typed once.
        SwitchToOffline();
        return;
    }
    if (OffAsk("是否确定不启用登录密码？若后期需要设置登录密码，登录成功之后您可以在【系统设置-登录密码设置】中修改。"))
        AcceptLogin();
}

// Prepares the password page on each entry: the remembered password or the hint, the eye on
// masked, the button, and last the lock, which has the final say on whether the button is usable.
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
        // A failed decode may leave part of a text behind; it is cleared so that the page falls
        // back to the hint.
        if (!stored.empty() && funcs && !funcs->DecodeSecretText(stored, plain)) plain.clear();
    }
    imgOfflineEditMMTail->SetImageIndex(0);
    WipePasswordEdit(edtConventionPassword);
    if (chkJZMM->isChecked() && !plain.empty()) {
        edtConventionPassword->setFocus();
        edtConventionPassword->setText(QString::fromStdString(plain));
        UseMaskFont(edtConventionPassword);
        // Overwrites the local copy of the password before its memory is released. The other
        // branch needs no such step, since plain is empty there.
        std::fill(plain.begin(), plain.end(), '\0');
    } else {
        PlaceholderOnExit(edtConventionPassword, kOffLoginHint, true, true);
        spOfflineLogin->setFocus();
    }

    // While the countdown runs, tmrLoginTimer owns the button's caption and state, so they are
    // reset only when it is idle.
    if (!tmrLogin->isActive()) {
        btnConvention->setEnabled(true);
        btnConvention->SetCaption(QStringLiteral("登 录"));
    }
    followLock();
}

// The lock lives in the operator service; the page shows what it says.
void Tfrm_LoginViewer::followLock() {
    auto lock = OffLock();
    // Without the lock interface both numbers are 0, which leaves the button as it is.
    lockSeconds_ = lock ? lock->GetLockSeconds() : 0;
    triesLeft_ = lock ? lock->GetTriesLeft() : 0;
    // Only ever disables the button. Enabling it again is left to tmrLoginTimer at zero, to
    // ShowOfflineLogin and to lblIdentityClick. A running timer isn't started again, since that
    // would restart its interval and delay the next tick.
    if (lockSeconds_ > 0) {
        btnConvention->setEnabled(false);
        if (!tmrLogin->isActive()) tmrLogin->start();
    }
}

void Tfrm_LoginViewer::btnConventionClick() {
    auto czy = shell::GetCZYManager();
    auto lock = czy.as<IOfflineLogin>();
    // A running timer means the lock still holds, so the click is ignored before anything is read
    // or counted.
    if (!czy || !lock || tmrLogin->isActive()) return;
    // Refused before it is tried: a password past its field counts as no failed try.
    if (viewfw::RefuseTypedText(std::vector<kit::TQWTEdit*>{edtConventionPassword})) return;
    // Set ahead of the try; SaveUserInfo is called only after a right password, so a wrong one
    // doesn't file the changed tick from here.
    czy->SetSFJZMM(chkJZMM->isChecked());
    const QString typed = edtConventionPassword->text().trimmed();
    // An edit that still shows its hint is tried as an empty password rather than with the hint's
    // text.
    const int tried = lock->TryPassword(typed == kOffLoginHint ? std::string() : typed.toStdString());
    // -2 is treated as the lock: the page goes into the countdown without an error message or a
    // marked frame.
    if (tried == -2) {
        followLock();
        return;
    }
    if (tried != 0) {
        triesLeft_ = lock->GetTriesLeft();
        imgOfflineEditMM->SetImageIndex(2);
        WipePasswordEdit(edtConventionPassword);
        // With the cursor in the edit the hint stays away, so the user can type the next try at
        // once.
        if (!edtConventionPassword->hasFocus())
            PlaceholderOnExit(edtConventionPassword, kOffLoginHint, imgOfflineEditMMTail->ImageIndex() == 0, true);
        // With 4 tries left the message offers four more chances. At 0 it announces the lock, and
        // followLock disables the button and starts the countdown.
        if (triesLeft_ != 0) {
            LvShowInfoText("密码错误！您还有" + std::to_string(triesLeft_) + "次机会。");
        } else {
            LvShowInfoText("抱歉，您的登录密码已输错5次，系统登录将锁定，请5分钟后重试");
            followLock();
        }
        return;
    }
    if (czy->SaveUserInfo() != 0) {
        LogError("[Tfrm_LoginViewer.btnConventionClick]" + LvOperatorError(czy.get()));
    } else if (!askOfflineEntry()) {
        return;
    }
    triesLeft_ = lock->GetTriesLeft();
    WipePasswordEdit(edtConventionPassword);
    // The kind of login is recorded with the identity and company managers before AcceptLogin goes
    // on, and only once the password was right.
    if (auto identity = GetIdentityManager()) identity->SetLoginKind(0);
    if (auto cm = GetDOZACompanyManager()) cm->SetIdentifyMethod(TIdentifyMethod::imOffline);
    AcceptLogin();
}

void Tfrm_LoginViewer::imgOfflineEditMMTailClick() {
    toggleMask(imgOfflineEditMMTail, edtConventionPassword, kOffLoginHint);
}

// Asks the service for the remaining seconds on each tick instead of counting down itself, so a
// late or missed tick doesn't make the display drift.
void Tfrm_LoginViewer::tmrLoginTimer() {
    auto lock = OffLock();
    lockSeconds_ = lock ? lock->GetLockSeconds() : 0;
    // 125 seconds give 2 minutes 5 seconds (125 / 60 and 125 % 60). At zero the caption is
    // replaced again in the same call.
    btnConvention->SetCaption(QStringLiteral("%1分%2秒后重新登录").arg(lockSeconds_ / 60).arg(lockSeconds_ % 60));
    if (lockSeconds_ <= 0) {
        tmrLogin->stop();
        btnConvention->SetCaption(QStringLiteral("登录"));
        btnConvention->setEnabled(true);
        triesLeft_ = lock ? lock->GetTriesLeft() : 0;
    }
}

// Goes back to the online pages from either offline page. Stopping the countdown doesn't lift the
// lock: on the next visit ShowOfflineLogin calls followLock, which disables the button again while
// the service still reports seconds.
void Tfrm_LoginViewer::lblIdentityClick() {
    tmrLogin->stop();
    SelectStartTab();
    btnConvention->setEnabled(true);
}

void Tfrm_LoginViewer::lbl_ResetConventionPasswordClick() { ShowResetPassword(this); }

}  // namespace qwt::shell::login

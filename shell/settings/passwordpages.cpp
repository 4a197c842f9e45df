// The login password page with its confirmation dialog, and the declaration security page.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>
#include <limits>
#include <pugixml.hpp>

#include "kernel/log.h"
#include "kernel/rtl/text.h"
#include "shell/settings/settingspages.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/viewroutines.h"

namespace qwt::shell::settings {

namespace password_detail {

constexpr const char* kRule = "（密码8-20位，由字母、数字和符号中的至少两种组成。）";
// SetFirstLayout moves the new-password rows by this many pixels, up when the old-password row
// goes and down when it returns.
constexpr int kRowShift = 32;

// Hidden text shows as the symbol font's bullets; shown text in the plain font.
void SetMasked(QLineEdit* edit, bool masked) {
    // The echo mode does the hiding; the font has to change with it, because text shown in
    // Wingdings would appear as symbols instead of the typed letters.
    edit->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    QFont font = edit->font();
    font.setFamily(masked ? "Wingdings" : "微软雅黑");
    edit->setFont(font);
}

// The confirm edit empties the clipboard whenever the mouse enters it.
class ClipboardGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // The event is only observed: the base filter still passes it on, so the edit handles the
        // mouse as usual.
        if (e->type() == QEvent::Enter) QApplication::clipboard()->clear();
        return QObject::eventFilter(watched, e);
    }
};

}  // namespace password_detail

using namespace password_detail;

Tfrm_LogPwdMgr::Tfrm_LogPwdMgr(SettingsServices services, QWidget* parent)
    : SettingsPage(std::move(services), parent) {
    setObjectName("Tfrm_LogPwdMgr");
    btnSave = addToolButton("保存");
    auto* form = new QFormLayout(body_);
    chkLogPwd = new QCheckBox("启用登录密码", body_);
    form->addRow(chkLogPwd);
    // Label and edit are taken by reference to the member pointers, so one call both creates a row
    // and fills the members. Each edit starts masked, which matches the unticked chkShow.
    auto row = [&](QLabel*& label, kit::TQWTEdit*& edit, const char* name, const char* caption) {
        label = new QLabel(QString::fromUtf8(caption), body_);
        edit = kit::NewPlainEdit(body_, name, 20, label->text());
        SetMasked(edit, true);
        auto* line = new QHBoxLayout;
        line->addWidget(edit);
        line->addWidget(new QLabel(QString::fromUtf8(kRule), body_));
        form->addRow(label, line);
    };
    row(lblYMM, edtYMM, "edtYMM", "请输入原密码：");
    row(lblXMM, edtXMM, "edtXMM", "请输入新密码：");
    row(lblQRMM, edtQRMM, "edtQRMM", "请确认新密码：");
    // The edit is the guard's parent, so the filter lives as long as the edit it watches.
    edtQRMM->installEventFilter(new ClipboardGuard(edtQRMM));
    chkShow = new QCheckBox("显示密码", body_);
    form->addRow(chkShow);
    connect(chkShow, &QCheckBox::toggled, this, [this](bool shown) {
        for (auto* edit : {edtYMM, edtXMM, edtQRMM}) SetMasked(edit, !shown);
    });
    // The signal is clicked, not toggled, so chkLogPwdClick answers the user alone and not a
    // setChecked from code.
    connect(chkLogPwd, &QCheckBox::clicked, this, [this] { chkLogPwdClick(); });
    connect(btnSave, &QToolButton::clicked, this, [this] { btnSaveClick(); });
    const bool inUse = services_.operators && services_.operators->GetSFQY();
    // When no login password is in use there is no old one to ask for, so the page opens in its
    // first layout with the new rows and the save button disabled. The box is then set to the
    // stored state without running its handler.
    if (!inUse) SetFirstLayout(true);
    setTicked(inUse);
}

// Switches between setting a first password (no old-password row) and changing an existing one.
// The shift below is relative to the present position, so the early return matters: a repeated
// call with the same value would otherwise move the rows by another 32 pixels.
void Tfrm_LogPwdMgr::SetFirstLayout(bool first) {
    if (first == first_) return;
    first_ = first;
    lblYMM->setVisible(!first);
    edtYMM->setVisible(!first);
    lblXMM->setText(first ? "请输入登录密码：" : "请输入新密码：");
    lblQRMM->setText(first ? "请确认登录密码：" : "请确认新密码：");
    const int shift = first ? -kRowShift : kRowShift;
    for (QWidget* w : {static_cast<QWidget*>(lblXMM), static_cast<QWidget*>(edtXMM),
                       static_cast<QWidget*>(lblQRMM), static_cast<QWidget*>(edtQRMM)})
        w->move(w->x(), w->y() + shift);
    chkShow->move(chkShow->x(), first ? 83 : 114);
    // The first layout starts locked, and chkLogPwdClick unlocks it when the user ticks the box.
    // The other layout is ready for typing at once.
    enableNewRows(!first);
}

void Tfrm_LogPwdMgr::enableNewRows(bool enabled) {
    for (QWidget* w : {static_cast<QWidget*>(lblXMM), static_cast<QWidget*>(edtXMM),
                       static_cast<QWidget*>(lblQRMM), static_cast<QWidget*>(edtQRMM)})
        w->setEnabled(enabled);
    btnSave->setEnabled(enabled);
}

void Tfrm_LogPwdMgr::setTicked(bool ticked) {
    // Used to put the tick back after a refused or failed change. The blocker keeps the box's
    // signals from reaching any slot during that correction and ends with the method.
    const QSignalBlocker blocker(chkLogPwd);
    chkLogPwd->setChecked(ticked);
}

void Tfrm_LogPwdMgr::clearEdits() {
    edtYMM->clear();
    edtXMM->clear();
    edtQRMM->clear();
}

// Ticking stores nothing: it only unlocks the new rows, and the password takes effect in
// btnSaveClick. Unticking while a password is in use asks for it through Tfrm_CancelLogSet and
// then clears it; each way out before the end puts the tick back.
void Tfrm_LogPwdMgr::chkLogPwdClick() {
    auto& op = services_.operators;
    if (!op) return;
    if (chkLogPwd->isChecked()) {
        showInfo("系统已为您启用登录密码验证功能，请先设置登录密码，保存成功后，您下次需输入密码，验证通过后方可进入系统。");
        if (services_.writeLog) services_.writeLog("启用登录密码验证功能。");
        enableNewRows(true);
        return;
    }
    // The password was never put into use, for example after ticking and unticking without saving,
    // so there is nothing to verify: the typed text is dropped and the rows are locked again.
    if (!op->GetSFQY()) {
        clearEdits();
        enableNewRows(false);
        return;
    }
    Tfrm_CancelLogSet dialog(services_, this);
    dialog.exec();
    // A dialog that was closed or never passed the check leaves the password in force, so the box
    // must show it as ticked again.
    if (!dialog.Succeeded()) return setTicked(true);
    if (op->SavePassword("") == -1) {
        setTicked(true);
        return showInfo("保存设置失败。");
    }
    op->SetSFQY(false);
    if (op->SaveUserInfo() == -1) {
        setTicked(true);
        showInfo("保存设置失败。");
        LogError("Tfrm_LogPwdMgr.chkLogPwdClick:" + OperatorError(op.get()));
        return;
    }
    showInfo("登录密码验证功能已取消，请注意系统使用安全！");
    if (services_.writeLog) services_.writeLog("取消登录密码验证功能。");
    // The edits are emptied before the layout changes, so no typed password remains in the
    // old-password edit once it is hidden.
    clearEdits();
    SetFirstLayout(true);
}

// Checks the input from the cheapest test to those that call the operator service, and saves only
// when all pass. The first failed check shows its message, puts the focus on the edit concerned
// and leaves the typed text in place.
void Tfrm_LogPwdMgr::btnSaveClick() {
    auto& op = services_.operators;
    if (!op) return;
    // A password past its field is refused whole: cut, it would be saved as another than typed.
    if (viewfw::RefuseTypedText({edtYMM, edtXMM, edtQRMM}, services_.ui.get())) return;
    // Read once at the start, because SetFirstLayout changes first_ near the end, while the choice
    // of message and layout depends on how the save began.
    const bool oldRow = !first_;
    const std::string oldText = edtYMM->text().toStdString();
    const std::string newText = edtXMM->text().toStdString();
    const std::string confirmText = edtQRMM->text().toStdString();
    auto fail = [this](const std::string& text, QLineEdit* focus) {
        showInfo(text);
        focus->setFocus();
    };
    // Trimming serves only the emptiness test, so an entry of blanks counts as missing. The
    // password itself is verified as typed, blanks included.
    if (oldRow && trim(oldText).empty()) return fail("请输入原密码。", edtYMM);
    // Only two empty edits count as no password. If just one is empty the texts differ, and the
    // next check reports the mismatch.
    if (newText.empty() && confirmText.empty()) {
        std::string caption = lblXMM->text().toStdString();
        // The message is built from the row's label, so it follows the layout: "请输入登录密码：" loses
        // its full-width colon and becomes "请输入登录密码。".
        caption = replaceAll(caption, "：", "");
        return fail(caption + "。", edtXMM);
    }
    if (newText != confirmText) return fail("两次输入的密码不一致。", edtXMM);
    // The operator service compares with the stored form; the page never sees the password itself.
    if (op->VerifyLoginPassword(newText) == 0) return fail("新密码不能等于原密码。", edtXMM);
    if (op->CheckPasswordRule(newText) != 0) return fail(OperatorError(op.get()), edtXMM);
    if (oldRow && op->VerifyLoginPassword(oldText) == -1) return fail("原密码错误。", edtYMM);
    if (op->SavePassword(newText) == -1) {
        showInfo("密码保存失败。");
        LogError(" Tfrm_LogPwdMgr.btnSaveClick:" + OperatorError(op.get()));
        return;
    }
    // The in-use flag is set only after the password has been saved, and SaveUserInfo is then
    // called to store it.
    op->SetSFQY(true);
    if (op->SaveUserInfo() == -1) {
        showInfo("密码保存失败。");
        LogError(" Tfrm_LogPwdMgr.btnSaveClick:" + OperatorError(op.get()));
        return;
    }
    showInfo(oldRow ? "修改密码成功。" : "保存密码成功。");
    clearEdits();
    // A password now exists, so the old-password row appears for the next change.
    if (!oldRow) SetFirstLayout(false);
    chkLogPwd->setEnabled(true);
    // Unticking fires toggled, which masks all three edits again for the next entry.
    chkShow->setChecked(false);
}

Tfrm_CancelLogSet::Tfrm_CancelLogSet(SettingsServices services, QWidget* parent)
    : QDialog(parent), services_(std::move(services)) {
    setObjectName("Tfrm_CancelLogSet");
    auto* layout = new QFormLayout(this);
    edtPassword = new QLineEdit(this);
    SetMasked(edtPassword, true);
    layout->addRow("登录密码：", edtPassword);
    btnSave = new QPushButton("保存", this);
    btnClose = new QPushButton("关闭", this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    layout->addRow(buttons);
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
}

// Ends the dialog only when the password is verified. An empty or wrong entry shows a message and
// leaves the dialog open for another try.
void Tfrm_CancelLogSet::btnSaveClick() {
    auto info = [this](const std::string& text) {
        if (services_.ui) services_.ui->ShowInfo(text, 0);
    };
    const std::string password = edtPassword->text().toStdString();
    if (trim(password).empty()) return info("登录密码不能为空！");
    auto& op = services_.operators;
    if (!op) return;
    if (op->VerifyLoginPassword(password) == -1) return info(OperatorError(op.get()));
    // The caller reads this through Succeeded() after exec returns, so it has to be set before
    // accept() closes the dialog.
    succeeded_ = true;
    accept();
}

void Tfrm_CancelLogSet::btnCloseClick() {
    if (!edtPassword->text().isEmpty() && services_.ui && services_.ui->Confirm("界面数据有修改，是否需要保存？", 0))
        btnSaveClick();
    // A successful save has already hidden the dialog through accept(), so it is not rejected
    // afterwards. When the user declined to save, or the check failed, the dialog is still visible
    // and closes here without success.
    if (isVisible()) reject();
}

Tfrm_DeclareSecuritySet::Tfrm_DeclareSecuritySet(SettingsServices services, QWidget* parent)
    : SettingsPage(std::move(services), parent) {
    setObjectName("Tfrm_DeclareSecuritySet");
    btnSave = addToolButton("保存");
    auto* form = new QFormLayout(body_);
    form->addRow(new QLabel("申报安全设置", body_));
    cbbCertType = new QComboBox(body_);
    btnModify = new QPushButton("修改密码", body_);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(cbbCertType, 1);
    typeRow->addWidget(btnModify);
    form->addRow("申报安全类型：", typeRow);
    chkQZAQYZ = new QCheckBox("登录系统后强制安全验证", body_);
    chkQZAQYZ->setVisible(false);
    form->addRow(chkQZAQYZ);
    pnlTime = new QWidget(body_);
    lblTime = new QLabel(pnlTime);
    (new QHBoxLayout(pnlTime))->addWidget(lblTime);
    form->addRow(pnlTime);
    tmrSBMM = new QTimer(this);
    tmrSBMM->setInterval(1000);
    connect(tmrSBMM, &QTimer::timeout, this, [this] { TimerTick(); });
    connect(btnSave, &QToolButton::clicked, this, [this] { btnSaveClick(); });
    connect(cbbCertType, &QComboBox::currentIndexChanged, this, [this] { SelectType(); });
    connect(btnModify, &QPushButton::clicked, this, [this] {
        if (services_.modifyDeclareCode) services_.modifyDeclareCode();
    });

    // Picks up a wait left over from an earlier page. With a stored wait of 300 seconds and a
    // wrong entry 120 seconds ago, 180 remain: saving is disabled and the timer counts them down.
    // With 0 or less left, the panel is hidden and saving stays possible.
    std::string waitText = "0", lastText;
    if (services_.readValue) {
        waitText = services_.readValue("PassWordWait", section() + "SBMMWaitSecond", "0");
        lastText = services_.readValue("PassWordWait", section() + "SBMMLastWrongTime", dateTimeToStr(now()));
    }
    long long wait = 0;
    tryParseInt(trim(waitText), wait);
    TDateTime last = now();
    tryStrToDateTime(lastText, moduleDateSettings(), last);
    const std::int64_t remaining = RemainingWait(wait, last, now());
    if (remaining > 0) {
        remaining_ = remaining;
        btnSave->setEnabled(false);
        pnlTime->setVisible(true);
        tmrSBMM->start();
    } else {
        remaining_ = 300;
        pnlTime->setVisible(false);
    }
}

// An active timer means the wait is not over, so the seconds left are stored with the present
// time. The next page subtracts the time passed since then, so the wait also runs while the page
// is closed. An inactive timer leaves the stored values alone.
Tfrm_DeclareSecuritySet::~Tfrm_DeclareSecuritySet() {
    if (!tmrSBMM->isActive() || !services_.writeValue) return;
    services_.writeValue("PassWordWait", section() + "SBMMWaitSecond", std::to_string(remaining_));
    services_.writeValue("PassWordWait", section() + "SBMMLastWrongTime", dateTimeToStr(now()));
}

// The code serves as a prefix for the keys under PassWordWait and as the section name for the
// other settings, which keeps the values of different codes apart. Without an agent it is empty.
std::string Tfrm_DeclareSecuritySet::section() const {
    std::string code;
    if (services_.agent) services_.agent->GetKJYWRBM(code);
    return code;
}

std::int64_t Tfrm_DeclareSecuritySet::RemainingWait(std::int64_t waitSeconds, TDateTime lastWrong, TDateTime present) {
    if (present < lastWrong) return waitSeconds - std::numeric_limits<std::int32_t>::max();
    // The difference is in days, so 86400 turns it into seconds, rounded to the nearest. A gap of
    // 0.001 day is 86.4 seconds and counts as 86, so a wait of 300 leaves 214.
    const double elapsed = (present.value - lastWrong.value) * 86400.0;
    return waitSeconds - static_cast<std::int64_t>(std::llround(elapsed));
}

void Tfrm_DeclareSecuritySet::FormShow() {
    loadTypes();
}

void Tfrm_DeclareSecuritySet::loadTypes() {
    namespace fs = std::filesystem;
    const std::string file = services_.subAppPath + "AppComs/crypt/cryptConfig.xml";
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return showInfo("申报设置文件不存在");
    // The file is a short list; anything larger is not one.
    if (fs::file_size(file, ec) > 1024 * 1024) return showInfo("配置CryptConfig.xml文件非法，请检查！");
    pugi::xml_document doc;
    if (!doc.load_file(file.c_str(), pugi::parse_default | pugi::parse_comments)) return showInfo("配置CryptConfig.xml文件非法，请检查！");
    // Filling the list and choosing an entry would fire currentIndexChanged repeatedly. The
    // signals stay blocked until the method returns, so SelectType is called directly at the end.
    const QSignalBlocker blocker(cbbCertType);
    for (auto child = doc.document_element().first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element || !sameText(child.name(), "CRYPT")) return;
        if (std::string(child.attribute("NAME").value()) == "0006")
            cbbCertType->addItem(QString::fromUtf8(child.attribute("DESC").value()), QString("0006"));
    }
    const std::string key = "cryptType";
    std::string type = services_.readValue ? services_.readValue(section(), key, "") : std::string();
    // A stored type other than "0006" is replaced through the host and then read again, so the
    // selection below follows what is really stored.
    if (type != "0006" && services_.setSecurityType) {
        services_.setSecurityType(services_.subAppCode, "0006");
        type = services_.readValue ? services_.readValue(section(), key, "") : std::string();
    }
    // findData gives -1 for a type that is not in the list, and the first entry is taken instead.
    // An empty list is left without a selection.
    const int found = cbbCertType->findData(QString::fromStdString(type));
    if (cbbCertType->count() > 0) cbbCertType->setCurrentIndex(found >= 0 ? found : 0);
    chkQZAQYZ->setChecked(services_.readValue && services_.readValue(section(), "qzaqyz", "0") == "1");
    setMinimumHeight(156);
    SelectType();
}

void Tfrm_DeclareSecuritySet::SelectType() {
    // With an empty list the current data is an empty string, so the button is hidden then as
    // well.
    btnModify->setVisible(cbbCertType->currentData().toString() == "0006");
}

void Tfrm_DeclareSecuritySet::btnSaveClick() {
    btnSave->setEnabled(false);
    const std::string selected = cbbCertType->currentData().toString().toStdString();
    if (services_.writeValue) services_.writeValue(section(), "qzaqyz", chkQZAQYZ->isChecked() ? "1" : "0");
    std::string current = services_.securityType ? services_.securityType(services_.subAppCode) : std::string();
    // The type is set, with a busy hint around it, only when it differs from the one in force. The
    // check box value above is written on each save.
    if (current != selected && services_.setSecurityType) {
        ComPtr<IBusyHint> hint;
        if (services_.ui) services_.ui->GetBusyHint(hint);
        if (hint) hint->ShowHint("正在保存申报安全类型设置。");
        services_.setSecurityType(services_.subAppCode, selected);
        if (hint) hint->CloseHint();
    }
    showInfo("申报安全设置保存成功。");
    // Read again after the change, so the log names the type the host reports. Without a reader
    // the selected one is logged.
    current = services_.securityType ? services_.securityType(services_.subAppCode) : selected;
    if (services_.writeLog) services_.writeLog(Format("用户设置申报安全类型为[%s]", current));
    // A visible panel means a wait is still counting down, so the button must stay disabled.
    // isHidden reports the panel's own state, while isVisible would also be false whenever the
    // page itself is not on the screen.
    btnSave->setEnabled(pnlTime->isHidden());
}

void Tfrm_DeclareSecuritySet::TimerTick() {
    --remaining_;
    // At 125 the value first drops to 124 and then shows as "2分4秒".
    lblTime->setText(QString("%1分%2秒").arg(remaining_ / 60).arg(remaining_ % 60));
    if (remaining_ > 0) return;
    // Stopping the timer also tells the destructor that there is no wait left to store. The stored
    // wait is set to 0 here, so the next page opens without a countdown.
    tmrSBMM->stop();
    btnSave->setEnabled(true);
    pnlTime->setVisible(false);
    if (services_.writeValue) services_.writeValue("PassWordWait", section() + "SBMMWaitSecond", "0");
    remaining_ = 300;
}

}  // namespace qwt::shell::settings

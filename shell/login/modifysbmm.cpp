/*
 * Changes a company's declaration password through a modal dialog. ModifyDeclareCode copies the
 * chosen company into the global current company, runs the dialog and copies the old data back
 * when it ends. The three edits hold their hint as real text, so the code that masks or reads them
 * compares with that hint first. The confirm step checks the input here, then through the password
 * manager, and accepts the dialog only when the change itself returns 0.
 */
#include "shell/login/modifysbmm.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <memory>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/identity.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "shell/login/declarepage.h"
#include "shell/login/loginedits.h"
#include "shell/login/loginparts.h"
#include "shell/login/regframes_checks.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/failurereport.h"

namespace qwt::shell::login {

namespace {

const QString kModifyOldPlaceholder = QStringLiteral("请输入原申报密码");
// Shared by the new password and its confirmation, and also shown by btnOKClick as the message
// when either is left empty, so a change of wording shows in both places.
const QString kModifyNewPlaceholder = QStringLiteral("8至20位，数字与字母的组合，且字母必须包含有大、小写");

// A caption (right-aligned, 130 wide or as its text needs) and its edit (380 wide, 32 high or as
// its font needs) on one row of the grid, 5 apart.
QLineEdit* ModifyEdit(const char* name, const char* caption, const QString& placeholder, QWidget* parent,
                      QGridLayout* grid, int row) {
    auto* l = new QLabel(QString::fromUtf8(caption), parent);
    l->setMinimumHeight(22);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The hint is the edit's real text, not Qt's own placeholder, so text() returns it while
    // nothing is typed. The new-password hint has 27 characters, more than the 20 a password may
    // have.
    auto* e = new QLineEdit(placeholder, parent);
    e->setObjectName(name);
    e->setFixedWidth(380);
    e->setMinimumHeight(32);
    grid->addWidget(l, row, 0, Qt::AlignVCenter);
    grid->addWidget(e, row, 1);
    // A length cap that leaves the longer placeholder text alone (a maximum length would cut it).
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^.{0,20}$")), e));
    return e;
}

}  // namespace

Tfrm_ModifySBMM::Tfrm_ModifySBMM(QWidget* owner) : Tfrm_CustomDlgNew(owner) {
    setObjectName("frm_ModifySBMM");
    lblSysTitle->setText(QStringLiteral("申报密码修改"));
    resize(580, 340);
    QWidget* client = ClientArea();
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(20, 16, 20, 0);
    column->setSpacing(0);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(12);
    // Column 2 stays empty and takes the spare width; without it the caption column would widen
    // and push the edits to the right.
    grid->setColumnStretch(2, 1);
    grid->setColumnMinimumWidth(0, 130);
    column->addLayout(grid);
    edtYSBMM = ModifyEdit("edtYSBMM", "原申报密码：", kModifyOldPlaceholder, client, grid, 0);
    edtXSBMM = ModifyEdit("edtXSBMM", "新申报密码：", kModifyNewPlaceholder, client, grid, 1);
    edtConfirm = ModifyEdit("edtConfirm", "确认新申报密码：", kModifyNewPlaceholder, client, grid, 2);
    for (QLineEdit* e : {edtYSBMM, edtXSBMM, edtConfirm}) {
        e->installEventFilter(this);
        ApplyPlaceholder(e, PlaceholderOf(e), true, PlaceholderOf(e), true, QString(), kDialogPlaceholderColor);
    }
    chkShow = new QCheckBox(QStringLiteral("显示密码"), client);
    chkShow->setObjectName("chkShow");
    chkShow->setMinimumSize(120, 22);
    column->addSpacing(6);
    auto* show = new QHBoxLayout;
    // 135 is the caption column's 130 plus the grid's spacing of 5, which puts the check box under
    // the left edge of the edits as long as no caption needs more than 130.
    show->setContentsMargins(135, 0, 0, 0);
    show->addWidget(chkShow);
    show->addStretch();
    column->addLayout(show);
    connect(chkShow, &QCheckBox::clicked, this, &Tfrm_ModifySBMM::chkShowClick);

    auto* tip = new QLabel(QStringLiteral("温馨提示：如申报密码遗失，可由税务登记的单位法定代表人或财务负责人进行"), client);
    tip->setMinimumHeight(20);
    column->addSpacing(12);
    column->addWidget(tip);
    lblAppDownLoad = new QLabel(QStringLiteral("远程修改"), client);
    lblAppDownLoad->setObjectName("lblAppDownLoad");
    lblAppDownLoad->setStyleSheet("color:#4285f4;");
    lblAppDownLoad->setCursor(Qt::PointingHandCursor);
    lblAppDownLoad->setMinimumSize(60, 20);
    OnWidgetClick(lblAppDownLoad, [this] { ShowSBMMResetChoice(this); });
    auto* tail = new QLabel(QStringLiteral("，也可以前往办税大厅进行重置。"), client);
    tail->setMinimumHeight(20);
    column->addSpacing(2);
    auto* remote = new QHBoxLayout;
    remote->setSpacing(0);
    remote->addWidget(lblAppDownLoad);
    remote->addWidget(tail, 1);
    column->addLayout(remote);
    column->addStretch();

    btnOK = new kit::TQWTSpeedButton(pnl_Bottom);
    btnOK->setObjectName("btnOK");
    btnOK->SetCaption(QStringLiteral("确认"));
    btnOK->setFixedSize(90, 32);
    connect(btnOK, &kit::TQWTSpeedButton::clicked, this, &Tfrm_ModifySBMM::btnOKClick);
    btnCancle = new kit::TQWTSpeedButton(pnl_Bottom);
    btnCancle->setObjectName("btnCancle");
    btnCancle->SetCaption(QStringLiteral("取消"));
    btnCancle->setFixedSize(90, 32);
    connect(btnCancle, &kit::TQWTSpeedButton::clicked, this, &Tfrm_ModifySBMM::btnCancleClick);
    // The two buttons at the right end of the bottom line.
    auto* bottom = new QHBoxLayout(pnl_Bottom);
    bottom->setContentsMargins(0, 8, 20, 16);
    bottom->setSpacing(10);
    bottom->addStretch();
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancle);
}

// Runs however the dialog ended, cancelling included. The edits and the check box still exist
// here, because Qt deletes child widgets only later, in the base destructor.
Tfrm_ModifySBMM::~Tfrm_ModifySBMM() { ClearPasswords(); }

// Tells the edits apart by comparing with edtYSBMM, so that member must be set before the first
// call; the confirmation edit falls under the new-password hint.
QString Tfrm_ModifySBMM::PlaceholderOf(const QLineEdit* edit) const {
    return edit == edtYSBMM ? kModifyOldPlaceholder : kModifyNewPlaceholder;
}

void Tfrm_ModifySBMM::FormShow() {
    Tfrm_CustomDlgNew::FormShow();
    chkShow->setChecked(false);
}

bool Tfrm_ModifySBMM::eventFilter(QObject* watched, QEvent* e) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && (edit == edtYSBMM || edit == edtXSBMM || edit == edtConfirm)) {
        const bool mask = !chkShow->isChecked();
        if (e->type() == QEvent::FocusIn)
            PlaceholderOnEnter(edit, PlaceholderOf(edit), mask, true, kDialogPlaceholderColor);
        else if (e->type() == QEvent::FocusOut)
            PlaceholderOnExit(edit, PlaceholderOf(edit), mask, true, kDialogPlaceholderColor);
    }
    // The focus events are only watched, not consumed: they go on to the base filter like any
    // other event.
    return Tfrm_CustomDlgNew::eventFilter(watched, e);
}

void Tfrm_ModifySBMM::chkShowClick() {
    for (QLineEdit* e : {edtYSBMM, edtXSBMM, edtConfirm}) {
        // An edit still showing its hint is left out, since the mask font would make the hint
        // unreadable. Only the font changes for the others, never their text.
        if (e->text().trimmed() == PlaceholderOf(e)) continue;
        if (chkShow->isChecked())
            UsePlainFont(e);
        else
            UseMaskFont(e);
    }
}

void Tfrm_ModifySBMM::ClearPasswords() {
    for (QLineEdit* e : {edtYSBMM, edtXSBMM, edtConfirm}) {
        ClearSecretEdit(e);
        // The same call as on losing focus, made by hand because clearing an edit sends no focus
        // event; the edit is then treated as one left blank.
        PlaceholderOnExit(e, PlaceholderOf(e), !chkShow->isChecked(), true, kDialogPlaceholderColor);
    }
}

// The checks run in a fixed order, old password, new one, confirmation, match, then the manager's
// rule. The first that fails shows its message, puts the focus on the edit concerned and leaves
// the dialog open with the typed text.
void Tfrm_ModifySBMM::btnOKClick() {
    auto ui = GetUIService();
    auto fail = [](const std::string& text, QLineEdit* edit) {
        ShowRegMessage(text);
        if (edit) edit->setFocus();
    };
    const std::string newRule = kModifyNewPlaceholder.toStdString();
    // Given the hint, TypedText lets an untouched edit count as empty, which the isEmpty checks
    // below rely on.
    QString oldText = TypedText(edtYSBMM, kModifyOldPlaceholder);
    QString newText = TypedText(edtXSBMM, kModifyNewPlaceholder);
    QString confirmText = TypedText(edtConfirm, kModifyNewPlaceholder);
    // Wipes the three QStrings on every return from here on. It is declared after them and so
    // destroyed before them, which keeps its pointers valid.
    struct Wipe {
        QString* texts[3];
        ~Wipe() {
            for (QString* t : texts) WipeText(*t);
        }
    } wipe{{&oldText, &newText, &confirmText}};
    if (oldText.isEmpty()) return fail("请输入原申报密码", edtYSBMM);
    if (newText.isEmpty()) return fail(newRule, edtXSBMM);
    if (confirmText.isEmpty()) return fail(newRule, edtConfirm);
    // Letters of different case are different characters of a password.
    if (newText != confirmText) return fail("两次输入的新申报密码不一致。", edtConfirm);
    auto sbmm = GetSBMMManager();
    if (!sbmm) return;
    std::string message;
    // These std::string copies are outside the guard above, so a new return added below must wipe
    // them itself.
    std::string newPassword = newText.toStdString();
    std::string oldPassword = oldText.toStdString();
    // 0 means the new password is acceptable; otherwise the manager's message tells the user why,
    // and nothing has been sent for change yet.
    if (sbmm->CheckNewSBMM(newPassword, message) != 0) {
        WipeText(newPassword);
        WipeText(oldPassword);
        return fail(message, edtXSBMM);
    }
    ComPtr<IProgressView> progress;
    if (ui) ui->GetProgressView(progress);
    // The progress pointer is null when there is no UI service.
    const std::int32_t result = sbmm->ModifySBMM(oldPassword, newPassword, message, progress.get());
    WipeText(newPassword);
    WipeText(oldPassword);
    // Empties the edits whatever the result, so after a refused change the user types all three
    // again, unlike after a failed check above.
    ClearPasswords();
    if (result == 0) {
        ShowRegMessage("申报密码修改成功。");
        // Accepting makes ShowModal return Accepted, and so ModifyDeclareCode return true.
        accept();
        return;
    }
    ShowRegMessage(message);
}

// True only when the password was changed; a null company, missing global variables, a cancelled
// dialog and a reported exception all give false.
bool ModifyDeclareCode(IKjywrInfo* company, QWidget* owner) {
    if (!company) return false;
    try {
        auto gv = GetGlobalVars();
        if (!gv) return false;
        ComPtr<IKjywrInfo> current;
        gv->GetGlobalKjywrInfo(current);
        ComPtr<IKjywrInfo> backup;
        gv->NewKjywrInfo(backup);
        if (!current || !backup) throw std::runtime_error("当前单位信息不可用。");
        // The backup must be filled before the current company is overwritten, or there would be
        // nothing to put back.
        backup->CopyFrom(current.get());
        // The change is sent for the current agent: the company stands in for it meanwhile.
        current->CopyFrom(company);
        // Restores the current company on a normal return and when the dialog throws. Its
        // destructor catches the exception itself, because one leaving a destructor would end the
        // program.
        struct PutBack {
            IKjywrInfo* current;
            IKjywrInfo* backup;
            ~PutBack() {
                try {
                    current->CopyFrom(backup);
                } catch (const std::exception& e) {
                    viewfw::ReportActionFailure("修改申报密码", "[ModifyDeclareCode]", e);
                }
            }
        } putBack{current.get(), backup.get()};
        // Created after putBack, so the dialog is destroyed first and the company is restored only
        // once it is gone.
        auto dlg = std::make_unique<Tfrm_ModifySBMM>(owner);
        CentreWindow(dlg.get(), owner);
        return dlg->ShowModal() == QDialog::Accepted;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("修改申报密码", "[ModifyDeclareCode]", e);
        return false;
    }
}

}  // namespace qwt::shell::login

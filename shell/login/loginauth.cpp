/*
 * Asks for a company's declaration password, plus a captcha code when one is needed, and lets the
 * company manager check both. LoginAuth builds the modal form, gives it the company and hands back
 * the parameter text of the last confirmed try. The first showing fills the page through
 * tcSBMMClick, which reads the company, so SetCompany has to come before ShowModal.
 * btnConfirmClick packs the entry as JSON into authText_ and closes the form only when AuthCheck
 * returns 0; after another result the user can try again. Whether a captcha is needed is
 * remembered for the company, so it outlasts one dialog.
 */
#include "shell/login/loginauth.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMoveEvent>
#include <QVBoxLayout>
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
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/failurereport.h"
#include "viewfw/viewroutines.h"

namespace qwt::shell::login {

namespace {

// The placeholders are put into the edits as ordinary text, so code that reads or masks an edit
// has to tell them from typed input.
const QString kAuthSBMM = QString::fromUtf8(kSBMMPlaceholder);
const QString kAuthYZM = QString::fromUtf8(kYZMPlaceholder);


// The frame becomes the parent of the edit and gets the row layout that holds it, so a frame can
// take one such edit only. `right` is the margin after the last item of that row.
QLineEdit* AuthEdit(const char* name, const QString& text, TEditFrame* frame, int right = 10) {
    auto* e = new QLineEdit(text, frame);
    e->setObjectName(name);
    e->setFrame(false);
    FrameEditRow(frame, e, right);
    return e;
}

// A typed field: a text past `maxLength` is kept whole and refused naming the field.
kit::TQWTEdit* AuthTypedEdit(const char* name, const QString& text, TEditFrame* frame, int maxLength,
                             const QString& fieldName, int right = 10) {
    auto* e = kit::NewPlainEdit(frame, name, maxLength, fieldName);
    e->setText(text);
    FrameEditRow(frame, e, right);
    return e;
}

TEditFrame* AuthFrame(const char* name, QWidget* parent) {
    auto* f = new TEditFrame(parent);
    f->setObjectName(name);
    return f;
}

}  // namespace

// Builds the widgets but fills in nothing about the company, since SetCompany can only be called
// after construction. Widgets are parented to the client area or to pnl_Bottom, so Qt deletes them
// with the form.
TfrmLoginAuth::TfrmLoginAuth(QWidget* owner) : Tfrm_CustomDlgNew(owner) {
    setObjectName("frmLoginAuth");
    lblSysTitle->setText(QStringLiteral("在线登录"));
    resize(442, 438);
    QWidget* client = ClientArea();

    pnlAuthTitle = new QWidget(client);
    pnlAuthTitle->setObjectName("pnlAuthTitle");
    auto* tip = new QLabel(QStringLiteral("温馨提示：您还未取得该单位的办税授权，需要进行申报密码或CA的验证。\n"
                                          "建议您可以先请税务登记的单位法定代表人或财务经理，通过青禾手机端、\n"
                                          "青禾平台WEB渠道或者前往办税大厅进行授权。"),
                           pnlAuthTitle);
    tip->setMinimumSize(422, 60);  // three lines; more room where the font needs it
    auto* tipRow = new QVBoxLayout(pnlAuthTitle);
    tipRow->setContentsMargins(10, 4, 10, 0);
    tipRow->addWidget(tip);

    pnlActions = new QWidget(client);
    pnlActions->setObjectName("pnlActions");
    tcSBMM = new QToolButton(pnlActions);
    tcSBMM->setObjectName("tcSBMM");
    tcSBMM->setText(QStringLiteral("申报密码"));
    tcSBMM->setCheckable(true);
    // Without a focus policy a click on the tab leaves the focus in the edit being typed in, so no
    // focus-out runs there.
    tcSBMM->setFocusPolicy(Qt::NoFocus);
    tcSBMM->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* tab = new QHBoxLayout(pnlActions);
    tab->setContentsMargins(0, 4, 0, 0);
    tab->addWidget(tcSBMM);
    connect(tcSBMM, &QToolButton::clicked, this, &TfrmLoginAuth::tcSBMMClick);

    spDeclare = new QWidget(client);
    spDeclare->setObjectName("spDeclare");
    spDeclare->hide();
    // The client: the tip (shown only when asked for), the tab line, the page; the page keeps its
    // room while hidden.
    auto* clientColumn = new QVBoxLayout(client);
    clientColumn->setContentsMargins(0, 0, 0, 0);
    clientColumn->setSpacing(0);
    clientColumn->addWidget(pnlAuthTitle);
    pnlActions->setFixedHeight(40);
    clientColumn->addWidget(pnlActions);
    clientColumn->addSpacing(4);
    // The rows need at least 6 + 40 + 3 × (8 + 40) + 4 + 18 = 212 of these 230 pixels: the top
    // margin, four rows with their gaps and the captcha failure line. The stretch at the end takes
    // the other 18, so a further row needs a larger height here.
    spDeclare->setFixedHeight(230);
    QSizePolicy keepRoom = spDeclare->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    spDeclare->setSizePolicy(keepRoom);
    clientColumn->addWidget(spDeclare);
    clientColumn->addStretch();

    auto* column = new QVBoxLayout(spDeclare);
    column->setContentsMargins(41, 6, 41, 0);
    column->setSpacing(0);
    // The gap goes above the widget, which is why the first row passes 0 and the later ones 8.
    const auto row = [column](int gap, QWidget* w, int height) {
        column->addSpacing(gap);
        w->setFixedHeight(height);
        column->addWidget(w);
    };
    frmKJYWRMC = AuthFrame("imgEditKJYWRMC", spDeclare);
    edtsbmmKJYWRMC = AuthEdit("edtsbmmKJYWRMC", QString(), frmKJYWRMC);
    // Disabled because the text comes from the company and is for reading only; FormShow gives the
    // frame the matching grey look.
    edtsbmmKJYWRMC->setEnabled(false);
    row(0, frmKJYWRMC, 40);
    frmKJYWRBM = AuthFrame("imgEditKJYWRBM", spDeclare);
    edtSBMMKJYWRBM = AuthEdit("edtSBMMKJYWRBM", QString(), frmKJYWRBM);
    edtSBMMKJYWRBM->setEnabled(false);
    row(8, frmKJYWRBM, 40);
    frmSBMM = AuthFrame("imgEditSBMM", spDeclare);
    edtSBMM = AuthTypedEdit("edtSBMM", kAuthSBMM, frmSBMM, 20, QStringLiteral("申报密码"), 6);
    // Sends the edit's focus events through eventFilter, which swaps the placeholder and recolours
    // the frame. Without it the placeholder would stay in the edit as if typed.
    edtSBMM->installEventFilter(this);
    // Checked: index 1, the password shown.
    imgSBMMMMTail = EditIconButton(frmSBMM, "imgSBMMMMTail", QStringLiteral("👁"), true);
    // A checkable button toggles before it emits clicked, so the handler already sees the new
    // state. The button starts unchecked, which means masked.
    connect(imgSBMMMMTail, &QToolButton::clicked, this, &TfrmLoginAuth::imgSBMMMMTailClick);
    imgVirKeyBoard = EditIconButton(frmSBMM, "imgVirKeyBoard", QStringLiteral("⌨"), false);
    connect(imgVirKeyBoard, &QToolButton::clicked, this, &TfrmLoginAuth::imgVirKeyBoardClick);
    for (QToolButton* icon : {imgSBMMMMTail, imgVirKeyBoard}) {
        icon->setFixedSize(28, 24);
        // The cast holds because FrameEditRow installed a QHBoxLayout on this frame. The icons are
        // added after the edit, so they stand to its right in the order of the loop.
        static_cast<QBoxLayout*>(frmSBMM->layout())->addWidget(icon, 0, Qt::AlignVCenter);
    }
    row(8, frmSBMM, 40);
    frmYZM = AuthFrame("imgEditYZM", spDeclare);
    // If the client is as wide as the form, 442 less two margins of 41 leaves 360 for this line:
    // 240 for the code, 110 for the picture and 10 for the stretch between them.
    frmYZM->setFixedSize(240, 40);
    edtYZM = AuthTypedEdit("edtYZM", kAuthYZM, frmYZM, 15, kAuthYZM);
    edtYZM->installEventFilter(this);
    imgDeclareYZB = new QLabel(spDeclare);
    imgDeclareYZB->setObjectName("imgDeclareYZB");
    imgDeclareYZB->setFixedSize(110, 39);
    imgDeclareYZB->setCursor(Qt::PointingHandCursor);
    OnWidgetClick(imgDeclareYZB, [this] { RefreshCaptcha(); });
    auto* captcha = new QHBoxLayout;
    captcha->setSpacing(0);
    captcha->addWidget(frmYZM);
    captcha->addStretch();
    captcha->addWidget(imgDeclareYZB, 0, Qt::AlignTop);
    column->addSpacing(8);
    column->addLayout(captcha);
    lblYzm = new QLabel(QString::fromUtf8(kCaptchaFailedText), spDeclare);
    lblYzm->setObjectName("lblYzm");
    lblYzm->setStyleSheet("color:#f24b4b;");
    column->addSpacing(4);
    lblYzm->setMinimumHeight(18);
    column->addWidget(lblYzm);
    // The captcha parts come and go while the form is open. By keeping their room when hidden they
    // stop the rest of the page from jumping.
    for (QWidget* w : {static_cast<QWidget*>(frmYZM), static_cast<QWidget*>(imgDeclareYZB), static_cast<QWidget*>(lblYzm)}) {
        QSizePolicy keep = w->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        w->setSizePolicy(keep);
    }
    lblYzm->hide();
    column->addStretch();

    lblFindSBMM = new QLabel(QStringLiteral("忘记申报密码？"), pnl_Bottom);
    lblFindSBMM->setObjectName("lblFindSBMM");
    lblFindSBMM->setStyleSheet("color:#4285f4;");
    lblFindSBMM->setCursor(Qt::PointingHandCursor);
    lblFindSBMM->setMinimumSize(100, 20);
    // The link keeps its place while hidden, so the bottom line is not laid out anew when
    // tcSBMMClick shows it.
    QSizePolicy keepLink = lblFindSBMM->sizePolicy();
    keepLink.setRetainSizeWhenHidden(true);
    lblFindSBMM->setSizePolicy(keepLink);
    lblFindSBMM->hide();
    OnWidgetClick(lblFindSBMM, [this] { ShowSBMMResetChoice(this); });
    btnConfirm = new kit::TQWTSpeedButton(pnl_Bottom);
    btnConfirm->setObjectName("btnConfirm");
    btnConfirm->SetCaption(QStringLiteral("确定"));
    connect(btnConfirm, &kit::TQWTSpeedButton::clicked, this, &TfrmLoginAuth::btnConfirmClick);
    btnCancel = new kit::TQWTSpeedButton(pnl_Bottom);
    btnCancel->setObjectName("btnCancel");
    btnCancel->SetCaption(QStringLiteral("取消"));
    connect(btnCancel, &kit::TQWTSpeedButton::clicked, this, &TfrmLoginAuth::btnCancelClick);
    // The bottom line: the link at the left, the two buttons at the right.
    auto* bottom = new QHBoxLayout(pnl_Bottom);
    bottom->setContentsMargins(20, 8, 16, 16);
    bottom->setSpacing(10);
    bottom->addWidget(lblFindSBMM, 0, Qt::AlignVCenter);
    bottom->addStretch();
    for (kit::TQWTSpeedButton* b : {btnConfirm, btnCancel}) {
        b->setFixedSize(90, 32);
        bottom->addWidget(b);
    }
}

// authText_ contains the password after a confirmed try, and the edit may still hold one that was
// typed but never confirmed, for instance after a cancel. Both are cleared here, so a caller has
// to copy AuthText() while the form exists.
TfrmLoginAuth::~TfrmLoginAuth() {
    WipeText(authText_);
    ClearSecretEdit(edtSBMM);
}

// The base class runs on each showing, the set-up below on the first one only, so showing the form
// again does not reset what was typed. The company must be set by then.
void TfrmLoginAuth::FormShow() {
    Tfrm_CustomDlgNew::FormShow();
    if (shownOnce_) return;
    shownOnce_ = true;
    // Index 3 is the disabled look for the two read-only frames, 0 the normal one for the two that
    // take input.
    frmKJYWRMC->SetImageIndex(3);
    frmKJYWRBM->SetImageIndex(3);
    frmSBMM->SetImageIndex(0);
    frmYZM->SetImageIndex(0);
    pnlAuthTitle->hide();
    resize(width(), 438);
    tcSBMMClick();
}

// The keyboard is a window of its own shared through GetVirKeyboard, not a child of this form, so
// it has to be let go explicitly when the form closes.
void TfrmLoginAuth::FormClose() {
    FreeVirKeyboard();
    Tfrm_CustomDlgNew::FormClose();
}

// The keyboard is a separate window and does not move along by itself. Events that leave the
// position as it was are passed over.
void TfrmLoginAuth::moveEvent(QMoveEvent* e) {
    Tfrm_CustomDlgNew::moveEvent(e);
    if (e->pos() != e->oldPos()) FollowVirKeyboard();
}

// The eye button is the one place where the mask state is kept; placeholder calls ask here so that
// they never undo the user's choice.
bool TfrmLoginAuth::PasswordMasked() const { return !imgSBMMMMTail->isChecked(); }

// Only reacts to focus changes and still passes each event on to the base class, so the edits get
// their normal handling. A frame is blue (1) while its edit has the focus and grey (0) otherwise,
// which also takes away an error colour set earlier.
bool TfrmLoginAuth::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::FocusIn && e->type() != QEvent::FocusOut)
        return Tfrm_CustomDlgNew::eventFilter(watched, e);
    const bool in = e->type() == QEvent::FocusIn;
    if (watched == edtSBMM) {
        frmSBMM->SetImageIndex(in ? 1 : 0);
        if (in) {
            PlaceholderOnEnter(edtSBMM, kAuthSBMM, PasswordMasked(), true, kDialogPlaceholderColor);
            // The keyboard opens from its icon only: opened by the focus it covered the window.
        } else {
            PlaceholderOnExit(edtSBMM, kAuthSBMM, PasswordMasked(), true, kDialogPlaceholderColor);
            // Clicking the keyboard's keys does not take the focus from the edit, so a focus-out
            // means the edit was really left and the keyboard has no more use.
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

// Runs at the first showing and again on each click of the tab, so it must be repeatable: typed
// text stays, because PlaceholderOnExit replaces only blank text.
void TfrmLoginAuth::tcSBMMClick() {
    spDeclare->show();
    // A click on a checkable button switches it off when it was on. Setting it again keeps the
    // only tab selected.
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

// isHidden looks at the edit's own flag, so the answer is right even before the form is on screen,
// when isVisible would still be false.
bool TfrmLoginAuth::CaptchaRowVisible() const { return !edtYZM->isHidden(); }

// Queued so that the calling handler finishes before the load starts. Qt drops the call if the
// form is destroyed before its turn comes.
void TfrmLoginAuth::PostLoadCaptcha() {
    QMetaObject::invokeMethod(this, &TfrmLoginAuth::LoadCaptcha, Qt::QueuedConnection);
}

void TfrmLoginAuth::LoadCaptcha() {
    LoadDeclareCaptcha(imgDeclareYZB, lblYzm);
}

// Drops the captcha in use before fetching another. The picture is disabled meanwhile, so further
// clicks on it do not start a second fetch.
void TfrmLoginAuth::RefreshCaptcha() {
    imgDeclareYZB->setEnabled(false);
    try {
        auto id = GetIdentityManager();
        if (id) id->ClearCaptcha();
        // A failed fetch leaves no half-made captcha behind.
        if (!LoadDeclareCaptcha(imgDeclareYZB, lblYzm) && id) id->ClearCaptcha();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("获取验证码", "[TfrmLoginAuth.RefreshCaptcha]", e);
    }
    // Also reached after a caught exception, so the user can click the picture for another try.
    imgDeclareYZB->setEnabled(true);
}

void TfrmLoginAuth::imgSBMMMMTailClick() {
    ShowSecretPlain(edtSBMM, kAuthSBMM, imgSBMMMMTail->isChecked());
}

void TfrmLoginAuth::imgVirKeyBoardClick() {
    ToggleVirKeyboardFor(edtSBMM);
}

// Makes one try: read and pack the entry, call AuthCheck, then act on its result. 0 accepts the
// form, 3 offers to change the password, and other codes bring up the captcha row with the error
// message. Apart from 0, the form stays open.
void TfrmLoginAuth::btnConfirmClick() {
    btnConfirm->setEnabled(false);
    // Enables the button again on each way out, early returns and exceptions included. The button
    // still exists after accept(), because LoginAuth owns the form beyond the modal loop.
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
        // Asks whether the page itself was hidden, not whether it can be seen at the moment.
        const bool onDeclarePage = !spDeclare->isHidden();
        if (onDeclarePage) {
            // A password or code past its field is refused whole, never sent cut.
            if (viewfw::RefuseTypedText({edtSBMM, edtYZM})) return;
            TDeclareEntry entry;
            // A refused entry ends the try before authText_ is touched, so that still holds the
            // text of the previous try, if there was one.
            if (!ReadDeclareEntry(company, edtSBMM, frmSBMM, edtYZM, frmYZM, nullptr, entry)) return;
            // A reference, so that WipeText below reaches the text inside `entry` and not a copy
            // of it.
            QString& password = entry.password;
            const std::string& capText = entry.capText;
            const std::string& captchaId = entry.captchaId;
            UseDeclareCryptType(company);
            // ordered_json writes the keys in the order they are added: sbmm, captchaId, capText.
            // The plain json type would sort them to capText, captchaId, sbmm.
            nlohmann::ordered_json params = nlohmann::ordered_json::object();
            params["sbmm"] = password.toStdString();
            params["captchaId"] = captchaId;
            params["capText"] = capText;
            // Wipes the text of an earlier try first, since assigning alone would merely replace
            // it.
            WipeText(authText_);
            authText_ = params.dump();
            // From here the password travels in authText_, so the JSON object, the entry and the
            // edit give up theirs. After a failed try the user therefore has to type it again.
            params["sbmm"] = std::string();
            WipeText(password);
            ClearSecretEdit(edtSBMM);
            // The edit is blank now, and this puts the placeholder back in readable form.
            PlaceholderOnExit(edtSBMM, kAuthSBMM, PasswordMasked(), true, kDialogPlaceholderColor);
        }
        // Without a UI service `progress` stays null and the check is called with no progress
        // view.
        ComPtr<IProgressView> progress;
        if (ui) ui->GetProgressView(progress);
        const std::int32_t result = cm->AuthCheck(company, method, authText_, progress.get());
        if (result == 0) {
            // A passed check clears the company's captcha mark and the used captcha, so the next
            // dialog for this company does not begin with this one's leftovers.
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
            // The error text itself is the question. Without a UI service it is not asked and the
            // password change is not opened.
            if (ui && ui->Confirm(message, 0)) ModifyDeclareCode(company, this);
            return;
        }
        SetCaptchaRowVisible(true);
        // The mark stays with the company: if the user cancels and opens the dialog again,
        // tcSBMMClick finds it and shows the captcha row at once.
        SetDeclareCaptchaNeeded(company, true);
        if (onDeclarePage) PostLoadCaptcha();
        ShowRegMessage(message);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("申报密码验证", "[TfrmLoginAuth.btnConfirmClick]", e);
    }
}

// Returns true only when the check passed. `authText` is emptied first, so it stays empty when no
// company is given. After the dialog it receives the last confirmed try whatever the outcome: one
// refused try followed by a cancel gives false with a non-empty text, so callers must go by the
// return value.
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
        // Copied before `dlg` goes out of scope, because the form's destructor wipes its own text.
        authText = dlg->AuthText();
        return ok;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("申报密码验证", "[LoginAuth]", e);
        return false;
    }
}

}  // namespace qwt::shell::login

/*
 * Builds and runs the login page where a company signs in with its declaration password, and holds
 * helpers for captcha, secrets and window placing. Enter resets the page and fills the company
 * list; picking a company stores it here and in the host and decides from the user configuration
 * whether the captcha row shows. The login button checks the input, passes it as JSON to the
 * company manager's AuthCheck, then accepts the login or prepares another try. The
 * captcha-obtained flag lives in the host, the captcha-needed flag in the configuration per
 * company. Enter must run before the first login, as it sets the identify method that AuthCheck
 * receives.
 */
#include "shell/login/declarepage.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariant>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/identity.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "viewfw/controls/intelligentsearch.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/speedbutton.h"
#include "shell/login/loginedits.h"
#include "shell/login/regframes_checks.h"
#include "viewfw/failurereport.h"
#include "viewfw/viewroutines.h"

namespace qwt::shell::login {

namespace {

// Acts on a left click released over the widget it watches.
class TDeclareClickFilter : public QObject {
public:
    // The watched widget becomes the parent, so the filter is destroyed with it and needs no other
    // owner.
    TDeclareClickFilter(QWidget* widget, std::function<void()> action) : QObject(widget), action_(std::move(action)) {}

protected:
    // A release that counts as a click is swallowed after the action has run; other events travel
    // on to the widget.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonRelease) {
            if (IsClickRelease(qobject_cast<QWidget*>(watched), static_cast<QMouseEvent*>(e))) {
                action_();
                return true;
            }
        }
        return false;
    }

private:
    std::function<void()> action_;
};

// These stand in the edits as ordinary text, so code reading an edit has to compare with them to
// tell typed input from an untouched field.
const QString kDeclareSBMM = QString::fromUtf8(kSBMMPlaceholder);
const QString kDeclareYZM = QString::fromUtf8(kYZMPlaceholder);

// Gives a label the look of a link only. QLabel has no clicked signal, so the caller adds the
// action with OnWidgetClick.
QLabel* DeclareLink(const char* name, const char* text, QWidget* parent) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(name);
    l->setCursor(Qt::PointingHandCursor);
    l->setStyleSheet("color:#4285f4;");
    return l;
}

}  // namespace

// Each call installs one more filter: calling it twice for a widget adds a second action and does
// not replace the first. A null widget is ignored.
void OnWidgetClick(QWidget* widget, std::function<void()> action) {
    if (widget) widget->installEventFilter(new TDeclareClickFilter(widget, std::move(action)));
}

// Showing the row leaves the failure line as it is, because LoadDeclareCaptcha decides on it once
// the picture has been tried. Hiding the row takes the failure line away too.
void ShowDeclareCaptchaRow(QWidget* frame, QWidget* edit, QWidget* picture, QWidget* failure, bool visible) {
    frame->setVisible(visible);
    edit->setVisible(visible);
    picture->setVisible(visible);
    if (!visible) failure->hide();
}

// The outcome is what LoadCaptchaPicture returns. Without an identity manager the file name stays
// empty and is still handed over, so the failure line follows the same path in both cases.
bool LoadDeclareCaptcha(QLabel* picture, QWidget* failure) {
    std::string file;
    if (auto id = GetIdentityManager()) id->GetCaptchaFile(file);
    const bool loaded = LoadCaptchaPicture(picture, file);
    failure->setVisible(!loaded);
    return loaded;
}

// The font does the masking, not an echo mode. While the placeholder stands in the edit the font
// is left alone, so the hint stays as it is when the eye is clicked.
void ShowSecretPlain(QLineEdit* edit, const QString& placeholder, bool plain) {
    if (edit->text().trimmed() == placeholder) return;
    if (plain)
        UsePlainFont(edit);
    else
        UseMaskFont(edit);
}

// Checks in a fixed order: password, whether this company needs a captcha, typed code, captcha
// obtained. The first failure shows its message and ends the check. With no captcha needed it
// returns true after the password and leaves capText and captchaId untouched. An empty
// captchaObtained function skips that last check. The password is stored trimmed, and stored even
// when the result is false, so the caller has it to dispose of.
bool ReadDeclareEntry(IKjywrInfo* company, QLineEdit* sbmm, TEditFrame* sbmmFrame, QLineEdit* yzm, TEditFrame* yzmFrame,
                      const std::function<bool()>& captchaObtained, TDeclareEntry& entry) {
    const QString placeholder = QString::fromUtf8(kSBMMPlaceholder);
    entry.password = sbmm->text().trimmed();
    if (entry.password.isEmpty() || entry.password == placeholder) {
        ShowRegMessage("请输入申报密码。");
        sbmmFrame->SetImageIndex(2);
        return false;
    }
    if (!DeclareCaptchaNeeded(company)) return true;
    const QString typed = yzm->text().trimmed();
    if (typed.isEmpty() || typed == QString::fromUtf8(kYZMPlaceholder)) {
        ShowRegMessage("请输入验证码。");
        yzmFrame->SetImageIndex(2);
        return false;
    }
    if (captchaObtained && !captchaObtained()) {
        ShowRegMessage("请获取验证码。");
        return false;
    }
    entry.capText = typed.toStdString();
    if (auto id = GetIdentityManager()) id->GetCaptchaId(entry.captchaId);
    return true;
}

// Looks up the entry under the company's KJYWRID. A company with id 17 and no stored entry reads
// the default "0" and needs no captcha; only the exact text "1" turns it on. No company or no user
// configuration also means false.
bool DeclareCaptchaNeeded(IKjywrInfo* company) {
    if (!company) return false;
    std::string value;
    if (auto user = GetGlobalUserConfig())
        user->ReadString("showDynamicPic", std::to_string(company->GetKJYWRID()), "0", value);
    return value == "1";
}

// Writes the same "1" or "0" that DeclareCaptchaNeeded compares with, under the same id, so the
// need outlives this page object.
void SetDeclareCaptchaNeeded(IKjywrInfo* company, bool needed) {
    if (!company) return;
    if (auto user = GetGlobalUserConfig())
        user->WriteString("showDynamicPic", std::to_string(company->GetKJYWRID()), needed ? "1" : "0");
}

// The key order differs from the captcha flag: here the company's KJYWRBM comes first and the
// setting name second.
void UseDeclareCryptType(IKjywrInfo* company) {
    if (!company) return;
    if (auto user = GetGlobalUserConfig())
        user->WriteString(KjywrText(company, &IKjywrInfo::GetKJYWRBM), "cryptType", "0006");
}

// Gives an empty text when there is no manager or it hands out no error object.
std::string CompanyManagerError() {
    std::string text;
    ComPtr<IErrorInfo> err;
    if (auto cm = GetDOZACompanyManager()) cm->GetErrorInfo(err);
    if (err) err->GetErrorMsg(text);
    return text;
}

// clear() alone only sets the length to zero, so the characters are overwritten first. It takes a
// reference to reach the caller's own buffer; copies made earlier keep their text.
void WipeText(std::string& text) {
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

// QString shares its data between copies, and fill detaches before writing. Wipe a string while it
// is the sole holder of its text, or the other copy keeps the characters.
void WipeText(QString& text) {
    text.fill(QChar(u'\0'));
    text.clear();
}

// Centres over the given window if that is visible, otherwise on the free area of the primary
// screen. For an area of 1920 by 1080 at the origin the centre is (959, 539), so a window of 400
// by 300 moves to (759, 389). With neither at hand the area stays invalid and the window is not
// moved.
void CentreWindow(QWidget* window, QWidget* over) {
    if (!window) return;
    QRect area;
    if (over && over->isVisible())
        area = over->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid()) window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

// Signals are blocked throughout, so slots on textChanged do not hear of the change. The edit ends
// up empty, without its placeholder; callers put that back with PlaceholderOnExit.
void ClearSecretEdit(QLineEdit* edit) {
    if (!edit) return;
    // The edit's buffer is overwritten before it is emptied, and its undo history dropped.
    const QSignalBlocker quiet(edit);
    // The asterisks match the old length: a password of eight characters is replaced by eight of
    // them.
    edit->setText(QString(edit->text().size(), QChar(u'*')));
    edit->clear();
    edit->setText(QString());
}

// Creates the controls and their connections only; the company list and the starting state come
// from Enter.
TDeclarePage::TDeclarePage(ILoginWindowHost* host, QWidget* parent) : QWidget(parent), host_(host) {
    setObjectName("spDeclareContent");
    setFixedSize(442, 320);  // its sheet centres it; its rows are of fixed heights and fit a larger font

    // One column of rows with the design's gaps; an edit sits in its frame, the captcha row and
    // its failure line keep their room when hidden, so the button never moves.
    auto* column = new QVBoxLayout(this);
    // The side margins leave 442 - 82 = 360 for a row; the captcha row uses 240 + 110 and its
    // stretch takes the other 10. Rows and gaps add up to 300 of the 320 in height at their
    // minimum sizes, and the final stretch takes the rest.
    column->setContentsMargins(41, 10, 41, 0);
    column->setSpacing(0);
    const auto row = [column](int gap, QWidget* w, int height) {
        column->addSpacing(gap);
        w->setFixedHeight(height);
        column->addWidget(w);
    };

    frmKJYWRBM = new TEditFrame(this);
    frmKJYWRBM->setObjectName("imgDeclareEditKJYWRBM");
    frmKJYWRBM->SetImageIndex(3);
    edtSBMMKJYWRBM = new QLineEdit(QString::fromUtf8(kKJYWRBMPlaceholder), frmKJYWRBM);
    edtSBMMKJYWRBM->setObjectName("edtSBMMKJYWRBM");
    edtSBMMKJYWRBM->setReadOnly(true);
    // Display only: the code of the chosen company is written here by qwtSBMMKJYWRCompleteSelect.
    edtSBMMKJYWRBM->setEnabled(false);
    edtSBMMKJYWRBM->setFrame(false);
    FrameEditRow(frmKJYWRBM, edtSBMMKJYWRBM, 10);
    row(0, frmKJYWRBM, 40);

    qwtSBMMKJYWR = new kit::TIntelligentSearch(this);
    qwtSBMMKJYWR->setObjectName("qwtSBMMKJYWR");
    qwtSBMMKJYWR->SetDefaultText(QStringLiteral("请选择一家单位"));
    connect(qwtSBMMKJYWR, &kit::TIntelligentSearch::completeSelect, this,
            [this](kit::TIntelligentSearch*, const QVariant& data) {
                // An item's data is its index in listed_. Invalid data gives -1, and with three
                // companies an index of 3 is out of range; both select null, which drops the
                // choice.
                const int i = data.isValid() ? data.toInt() : -1;
                qwtSBMMKJYWRCompleteSelect(i >= 0 && i < static_cast<int>(listed_.size()) ? listed_[i].get() : nullptr);
            });
    row(10, qwtSBMMKJYWR, 40);

    frmSBMM = new TEditFrame(this);
    frmSBMM->setObjectName("imgDeclareEditSBMM");
    edtSBMM = kit::NewPlainEdit(frmSBMM, "edtSBMM", 20, QStringLiteral("申报密码"));
    edtSBMM->setText(kDeclareSBMM);
    edtSBMM->installEventFilter(this);
    // Checked: index 1, the password shown.
    imgDeclareEditSBMMTail = EditIconButton(frmSBMM, "imgDeclareEditSBMMTail", QStringLiteral("👁"), true);
    connect(imgDeclareEditSBMMTail, &QToolButton::clicked, this, &TDeclarePage::imgDeclareEditSBMMTailClick);
    imgVirKeyBoard = EditIconButton(frmSBMM, "imgVirKeyBoard", QStringLiteral("⌨"), false);
    connect(imgVirKeyBoard, &QToolButton::clicked, this, &TDeclarePage::imgVirKeyBoardClick);
    // FrameEditRow hands back the row's layout, so the two icons are appended to the right of the
    // edit.
    QHBoxLayout* passwordRow = FrameEditRow(frmSBMM, edtSBMM, 6);
    for (QToolButton* icon : {imgDeclareEditSBMMTail, imgVirKeyBoard}) {
        icon->setFixedSize(28, 24);
        passwordRow->addWidget(icon, 0, Qt::AlignVCenter);
    }
    row(10, frmSBMM, 40);

    frmYZM = new TEditFrame(this);
    frmYZM->setObjectName("imgDeclareEditYZM");
    frmYZM->setFixedSize(240, 40);
    edtYZM = kit::NewPlainEdit(frmYZM, "edtYZM", 15, kDeclareYZM);
    edtYZM->setText(kDeclareYZM);
    edtYZM->installEventFilter(this);
    FrameEditRow(frmYZM, edtYZM, 10);
    imgDeclareYZB = new QLabel(this);
    imgDeclareYZB->setObjectName("imgDeclareYZB");
    imgDeclareYZB->setFixedSize(110, 39);
    imgDeclareYZB->setCursor(Qt::PointingHandCursor);
    OnWidgetClick(imgDeclareYZB, [this] { RefreshCaptcha(); });
    auto* captcha = new QHBoxLayout;
    captcha->setSpacing(0);
    captcha->addWidget(frmYZM);
    captcha->addStretch();
    captcha->addWidget(imgDeclareYZB, 0, Qt::AlignTop);
    column->addSpacing(10);
    column->addLayout(captcha);
    lblYzmErrDeclare = new QLabel(QString::fromUtf8(kCaptchaFailedText), this);
    lblYzmErrDeclare->setObjectName("lblYzmErrDeclare");
    lblYzmErrDeclare->setStyleSheet("color:#f24b4b;");
    column->addSpacing(2);
    lblYzmErrDeclare->setMinimumHeight(18);
    column->addWidget(lblYzmErrDeclare);
    for (QWidget* w : {static_cast<QWidget*>(frmYZM), static_cast<QWidget*>(imgDeclareYZB),
                       static_cast<QWidget*>(lblYzmErrDeclare)}) {
        // sizePolicy() returns a copy, so the changed policy has to be set back. Without it a
        // hidden widget would give up its space in the layout.
        QSizePolicy keep = w->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        w->setSizePolicy(keep);
    }
    lblYzmErrDeclare->hide();

    btnSBMM = new kit::TQWTSpeedButton(this);
    btnSBMM->setObjectName("btnSBMM");
    btnSBMM->SetCaption(QStringLiteral("登 录"));
    connect(btnSBMM, &kit::TQWTSpeedButton::clicked, this, &TDeclarePage::btnSBMMClick);
    row(8, btnSBMM, 40);

    lblOffLine = DeclareLink("lblOffLine", "离线登录", this);
    lblOffLine->setMinimumSize(80, 20);  // and wider where the font needs it
    OnWidgetClick(lblOffLine, [this] {
        if (host_) host_->SwitchToOffline();
    });
    Label1 = DeclareLink("Label1", "忘记申报密码？", this);
    Label1->setMinimumSize(100, 20);
    OnWidgetClick(Label1, [this] { ShowSBMMResetChoice(host_ ? host_->Window() : window()); });
    auto* links = new QHBoxLayout;
    links->setSpacing(0);
    links->addWidget(lblOffLine);
    links->addStretch();
    links->addWidget(Label1);
    column->addSpacing(12);
    column->addLayout(links);
    column->addStretch();
}

// The eye button holds the only record of this state; unchecked means masked.
bool TDeclarePage::PasswordMasked() const { return !imgDeclareEditSBMMTail->isChecked(); }

// Reacts to focus changes alone and passes them on, so the edits still do their own focus
// handling. Frame index 1 marks the focused edit and 0 the other; either one replaces the index 2
// that ReadDeclareEntry sets on a refused field.
bool TDeclarePage::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::FocusIn && e->type() != QEvent::FocusOut) return QWidget::eventFilter(watched, e);
    const bool in = e->type() == QEvent::FocusIn;
    if (watched == edtSBMM) {
        frmSBMM->SetImageIndex(in ? 1 : 0);
        if (in) {
            PlaceholderOnEnter(edtSBMM, kDeclareSBMM, PasswordMasked(), true);
            // The keyboard opens from its icon only: opened by the focus it covered the window.
        } else {
            PlaceholderOnExit(edtSBMM, kDeclareSBMM, PasswordMasked(), true);
            HideVirKeyboard();
        }
    } else if (watched == edtYZM) {
        frmYZM->SetImageIndex(in ? 1 : 0);
        if (in)
            PlaceholderOnEnter(edtYZM, kDeclareYZM, false, false);
        else
            PlaceholderOnExit(edtYZM, kDeclareYZM, false, false);
    }
    return QWidget::eventFilter(watched, e);
}

// Brings the page back to its starting state on each entry. The obtained flag is lowered first,
// since filling the list may already request a new captcha.
void TDeclarePage::Enter() {
    if (host_) host_->SetCaptchaObtained(false);
    if (auto cm = GetDOZACompanyManager()) cm->SetIdentifyMethod(TIdentifyMethod::imDeclare);
    chosen_ = ComPtr<IKjywrInfo>(host_ ? host_->PreselectedCompany() : nullptr);
    if (host_) host_->SetChosenCompany(chosen_.get());
    // With exactly one company FillCompanyList has selected it, and so has set the code and the
    // captcha row. For none or several these are reset here until the user picks.
    if (FillCompanyList(qwtSBMMKJYWR, chosen_.get()) != 1) {
        edtSBMMKJYWRBM->setText(QString::fromUtf8(kKJYWRBMPlaceholder));
        SetCaptchaRowVisible(false);
    }
    // setChecked does not emit clicked, so the eye's handler does not run; the masked state is
    // therefore passed to PlaceholderOnExit below.
    imgDeclareEditSBMMTail->setChecked(false);
    ClearSecretEdit(edtSBMM);
    PlaceholderOnExit(edtSBMM, kDeclareSBMM, true, true);
    edtYZM->clear();
    PlaceholderOnExit(edtYZM, kDeclareYZM, false, false);
    imgDeclareYZB->clear();
    frmKJYWRBM->SetImageIndex(3);
    frmSBMM->SetImageIndex(0);
    frmYZM->SetImageIndex(0);
    edtSBMMKJYWRBM->setEnabled(false);
    // The page takes the focus itself, so neither edit starts out focused.
    setFocus();
}

// Rebuilds listed_ and the box items together, as the items carry indexes into listed_. A given
// company becomes the whole list; otherwise the manager's valid companies are listed. Returns the
// number listed, and a single one is selected at once.
int TDeclarePage::FillCompanyList(kit::TIntelligentSearch* box, IKjywrInfo* company) {
    box->SetText(QString());
    box->ClearItems();
    listed_.clear();
    if (company) {
        listed_.emplace_back(company);
    } else if (auto cm = GetDOZACompanyManager()) {
        ComPtr<IKjywrInfos> all;
        cm->GetValidCompanies(all);
        const int n = all ? all->GetCount() : 0;
        for (int i = 0; i < n; ++i) {
            ComPtr<IKjywrInfo> c;
            all->GetItem(i, c);
            // Null entries are skipped, so the result can be lower than the manager's count.
            if (c) listed_.push_back(c);
        }
    }
    for (int i = 0; i < static_cast<int>(listed_.size()); ++i)
        box->AddItem(QString::fromStdString(KjywrText(listed_[i].get(), &IKjywrInfo::GetKJYWRMC)), i);
    const int count = static_cast<int>(listed_.size());
    if (count == 1) {
        box->SetText(QString::fromStdString(KjywrText(listed_[0].get(), &IKjywrInfo::GetKJYWRMC)));
        qwtSBMMKJYWRCompleteSelect(listed_[0].get());
    }
    return count;
}

// Keeps chosen_ and the host's company in step, null included. For a real company it then shows
// its code and shows or hides the captcha row by the stored flag.
void TDeclarePage::qwtSBMMKJYWRCompleteSelect(IKjywrInfo* company) {
    chosen_ = ComPtr<IKjywrInfo>(company);
    if (host_) host_->SetChosenCompany(company);
    if (!company) return;
    edtSBMMKJYWRBM->setText(QString::fromStdString(KjywrText(company, &IKjywrInfo::GetKJYWRBM)));
    if (DeclareCaptchaNeeded(company)) {
        PostLoadCaptcha();
        SetCaptchaRowVisible(true);
    } else {
        SetCaptchaRowVisible(false);
    }
}

void TDeclarePage::SetCaptchaRowVisible(bool visible) {
    ShowDeclareCaptchaRow(frmYZM, edtYZM, imgDeclareYZB, lblYzmErrDeclare, visible);
}

// Asks isHidden, not isVisible: it stays right while the page itself is not on screen.
bool TDeclarePage::CaptchaRowVisible() const { return !edtYZM->isHidden(); }

// Queued, so the load runs after control returns to the event loop. During Enter this matters: a
// picture loaded directly while the list is filled would be erased by the imgDeclareYZB->clear()
// that follows.
void TDeclarePage::PostLoadCaptcha() {
    QMetaObject::invokeMethod(this, &TDeclarePage::LoadCaptcha, Qt::QueuedConnection);
}

// Success raises the host's flag, which btnSBMMClick asks for through CaptchaObtained. A failed
// load leaves the flag unchanged.
void TDeclarePage::LoadCaptcha() {
    if (LoadDeclareCaptcha(imgDeclareYZB, lblYzmErrDeclare) && host_) host_->SetCaptchaObtained(true);
}

// The old captcha is dropped before a new one is loaded. Re-enabling stands after the catch, so
// the picture can be clicked again even when the load threw a std::exception.
void TDeclarePage::RefreshCaptcha() {
    imgDeclareYZB->setEnabled(false);
    try {
        if (auto id = GetIdentityManager()) id->ClearCaptcha();
        LoadCaptcha();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("获取验证码", "[TDeclarePage.RefreshCaptcha]", e);
    }
    imgDeclareYZB->setEnabled(true);
}

void TDeclarePage::imgDeclareEditSBMMTailClick() {
    // The button's checked state is the eye's index: 1 shows the password.
    ShowSecretPlain(edtSBMM, kDeclareSBMM, imgDeclareEditSBMMTail->isChecked());
}

void TDeclarePage::imgVirKeyBoardClick() {
    ToggleVirKeyboardFor(edtSBMM);
}

// Runs the whole login: check the input, build the parameters, empty the edit, call AuthCheck,
// then branch on its result: 0 accepts, 3 offers to modify the code, and other values ask for a
// captcha.
void TDeclarePage::btnSBMMClick() {
    auto ui = GetUIService();
    try {
        IKjywrInfo* company = chosen_.get();
        if (!company) {
            ShowRegMessage("请选择待登录单位。");
            return;
        }
        // A password or code past its field is refused whole, never sent cut.
        if (viewfw::RefuseTypedText({edtSBMM, edtYZM})) return;
        TDeclareEntry entry;
        if (!ReadDeclareEntry(company, edtSBMM, frmSBMM, edtYZM, frmYZM,
                              [this] { return host_ && host_->CaptchaObtained(); }, entry))
            return;
        // A reference, so WipeText below overwrites the entry's own password and not a copy.
        QString& password = entry.password;
        const std::string& capText = entry.capText;
        const std::string& captchaId = entry.captchaId;
        UseDeclareCryptType(company);
        auto cm = GetDOZACompanyManager();
        if (!cm) return;
        // Reads back what Enter set in the manager.
        TIdentifyMethod method = cm->GetIdentifyMethod();
        nlohmann::ordered_json params = nlohmann::ordered_json::object();
        params["sbmm"] = password.toStdString();
        params["capText"] = capText;
        params["captchaId"] = captchaId;
        std::string authText = params.dump();
        // From here authText carries the password for the call, while the JSON field, the entry
        // and the edit are emptied before the check starts.
        params["sbmm"] = std::string();
        WipeText(password);
        ClearSecretEdit(edtSBMM);
        ComPtr<IProgressView> progress;
        if (ui) ui->GetProgressView(progress);
        const std::int32_t result = cm->AuthCheck(company, method, authText, progress.get());
        WipeText(authText);
        // ClearSecretEdit left the edit empty, so the placeholder is put back whatever the result.
        PlaceholderOnExit(edtSBMM, kDeclareSBMM, PasswordMasked(), true);
        if (result == 0) {
            // A success ends the captcha demand: the next entry for this company starts without
            // the row.
            SetDeclareCaptchaNeeded(company, false);
            if (auto id = GetIdentityManager()) id->ClearCaptcha();
            if (host_) {
                host_->SetChosenCompany(company);
                host_->AcceptLogin();
            }
            return;
        }
        const std::string message = CompanyManagerError();
        // This result does not count towards the captcha: the flag is cleared and the row hidden.
        // The dialog's answer decides whether ModifyDeclareCode opens.
        if (result == 3) {
            SetCaptchaRowVisible(false);
            SetDeclareCaptchaNeeded(company, false);
            PostLoadCaptcha();
            edtYZM->clear();
            PlaceholderOnExit(edtYZM, kDeclareYZM, false, false);
            if (ui && ui->MessageDlg("提示", message, ";确定;") == 2)
                ModifyDeclareCode(company, host_ ? host_->Window() : window());
            return;
        }
        // From here on the company needs a captcha. If a first try without one ends in 1, the flag
        // becomes "1" and the row appears; the next click then stops in ReadDeclareEntry until a
        // code is typed. The flag is stored, so the row also shows when the company is selected
        // again later.
        SetCaptchaRowVisible(true);
        SetDeclareCaptchaNeeded(company, true);
        PostLoadCaptcha();
        edtYZM->clear();
        PlaceholderOnExit(edtYZM, kDeclareYZM, false, false);
        ShowRegMessage(message);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("申报密码登录", "[TDeclarePage.btnSBMMClick]", e);
    }
}

TDeclarePage* NewDeclarePage(ILoginWindowHost* host, QWidget* parent) { return new TDeclarePage(host, parent); }

// A null page is ignored, so a caller may call this before the page has been created.
void EnterDeclarePage(TDeclarePage* page) {
    if (page) page->Enter();
}

}  // namespace qwt::shell::login

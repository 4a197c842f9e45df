/*
 * Builds and runs the login window, checks an account login against the identity service, and
 * moves the data tool's files when the library loads. TLoginView passes the company manager's
 * calls to the window; ShowLogin settles the preselected company, shows the window modally and
 * hands back the chosen one. FormShow enters a start page, and the SwitchTo methods record the
 * login method in the company manager before they turn the stacked sheets. A successful login ends
 * in AcceptLogin, whose flag tells FormClose to keep the custom database connection. The captcha
 * state is shared by the pages, while the demand for an account captcha lives in the user's
 * configuration and so outlasts the window.
 */
#include "shell/login/loginviewer.h"

#include <QFile>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/operator.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"
#include "platform/host/anchorage.h"
#include "shell/base/hostroutines.h"
#include "shell/base/shellstate.h"
#include "shell/login/regframes_checks.h"
#include "viewfw/controls/qwtcheckbox.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/qwtradio.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/failurereport.h"
#include "viewfw/viewroutines.h"

namespace qwt::shell::login {

namespace loginviewer_detail {

// These hints are real text inside the edits, not a painted overlay. The same constant must
// therefore be used when the hint is put in, when it is cleared and when StaticLogin tests for
// "nothing typed"; a differing copy would be sent as an account or password.
const QString kLvAccountHint = QStringLiteral("身份证件号码/手机号码");
const QString kLvPasswordHint = QStringLiteral("密码");
const QString kLvCaptchaHint = QStringLiteral("验证码");

void LvShowInfoText(const std::string& text) { ShowRegMessage(text); }

// Stays empty when there is no identity manager or it holds no error object, so callers may show
// an empty text.
std::string LvServiceErrorText(IIdentityManager* identity) {
    std::string text;
    ComPtr<IErrorInfo> err;
    if (identity) identity->GetErrorInfo(err);
    if (err) err->GetErrorText(text);
    return text;
}

// The default is put in first, so it is also the answer when there is no user configuration to
// read.
std::string LvUserSetting(const std::string& section, const std::string& key, const std::string& def) {
    std::string out = def;
    if (auto user = GetGlobalUserConfig()) user->ReadString(section, key, def, out);
    return out;
}

void LvSetUserSetting(const std::string& section, const std::string& key, const std::string& value) {
    if (auto user = GetGlobalUserConfig()) user->WriteString(section, key, value);
}

TLoginClickLabel* LvNewLink(QWidget* parent, const char* name, const QString& text) {
    auto* l = new TLoginClickLabel(parent);
    l->setObjectName(name);
    l->setText(text);
    l->setStyleSheet(QStringLiteral("color:#4285F4;"));
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

TLoginClickLabel* LvNewIcon(QWidget* parent, const char* name) {
    auto* l = new TLoginClickLabel(parent);
    l->setObjectName(name);
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

// The error's message is preferred; its longer-named sibling GetErrorText is asked only when an
// error object exists but its message is empty.
std::string LvOperatorError(ICZYManager* czy) {
    std::string text;
    ComPtr<IErrorInfo> err;
    if (czy) czy->GetLastError(err);
    if (err) err->GetErrorMsg(text);
    if (err && text.empty()) err->GetErrorText(text);
    return text;
}

// Falls back to def for text that is no number and for numbers outside 32 bits. For example
// "3000000000" parses into the 64-bit v but exceeds 2147483647, so def comes back instead of a
// wrapped negative value.
int LvTextToInt(const std::string& text, int def) {
    long long v = 0;
    if (!tryParseInt(trim(text), v) || v < INT32_MIN || v > INT32_MAX) return def;
    return static_cast<int>(v);
}

// The edit's own border is switched off because the TEditFrame around it draws the normal, focused
// and error looks.
kit::TQWTEdit* LvNewEdit(QWidget* parent, const char* name, int maxLength, const QString& fieldName) {
    auto* e = new kit::TQWTEdit(parent);
    e->setObjectName(name);
    e->SetMaxLength(maxLength);
    e->SetFieldName(fieldName);
    e->setFrame(false);
    return e;
}

// The frame is lowered beneath its siblings, so widgets that share the parent and overlap it stay
// visible and clickable.
TEditFrame* LvNewFrame(QWidget* parent, const char* name) {
    auto* f = new TEditFrame(parent);
    f->setObjectName(name);
    f->lower();
    return f;
}

kit::TQWTSpeedButton* LvNewButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new kit::TQWTSpeedButton(parent);
    b->setObjectName(name);
    b->SetCaption(caption);
    return b;
}

QLabel* LvNewText(QWidget* parent, const QString& text, bool wrap) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(wrap);
    return l;
}

// The height is a minimum, so a larger font can make the row taller and push the following rows
// down instead of being cut off.
void LvAddRow(QVBoxLayout* column, int gap, QWidget* row, int height) {
    column->addSpacing(gap);
    row->setMinimumHeight(height);
    column->addWidget(row);
}

void LvAddRow(QVBoxLayout* column, int gap, QLayout* row) {
    column->addSpacing(gap);
    column->addLayout(row);
}

void LvLinkSize(QWidget* link, int width) { link->setMinimumSize(width, 20); }

// The rows and the corner widget go into the same grid cell, which lets the corner overlap the
// column instead of taking a strip of its own. The caller gets the column and adds its rows there;
// the page must not have a layout yet.
QVBoxLayout* LvCornerPage(QWidget* page, QWidget* corner, int left, int top, int right) {
    auto* over = new QGridLayout(page);
    over->setContentsMargins(0, 0, 0, 0);
    over->setSpacing(0);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(left, top, right, 0);
    column->setSpacing(0);
    over->addLayout(column, 0, 0);
    over->addWidget(corner, 0, 0, Qt::AlignTop | Qt::AlignRight);
    return column;
}

QVBoxLayout* LvColumn(QWidget* page, int left, int top, int right) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(left, top, right, 0);
    column->setSpacing(0);
    return column;
}

// The edit comes first in the frame's row and the icon after it. Without an icon the edit has the
// row to itself.
void LvFrameEdit(TEditFrame* frame, QLineEdit* edit, QWidget* icon) {
    QHBoxLayout* row = FrameEditRow(frame, edit);
    if (!icon) return;
    icon->setMinimumSize(28, 20);  // and larger where its text needs it
    row->addWidget(icon, 0, Qt::AlignVCenter);
}

// Spreads the links over the line: a stretch stands before each item but the first, so with two or
// more the first ends up at the left edge and the last at the right. A single link gets a trailing
// stretch and stays left.
QHBoxLayout* LvLinkRow(std::initializer_list<std::pair<QWidget*, int>> items) {
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    bool first = true;
    for (const auto& [w, width] : items) {
        if (!first) row->addStretch();
        first = false;
        LvLinkSize(w, width);
        row->addWidget(w);
    }
    if (items.size() == 1) row->addStretch();
    return row;
}

// Puts a page made by another file into its sheet (the page parents itself to the sheet).
void LvAdoptPage(QWidget* sheet) {
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    // Takes direct children alone, because deeper controls already belong to the page's own
    // layouts. The page must exist before this runs, or the sheet gets an empty layout.
    for (QWidget* child : sheet->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) layout->addWidget(child);
}

}  // namespace loginviewer_detail

using namespace loginviewer_detail;

// ---------------------------------------------------------------------------------------------

TLoginClickLabel::TLoginClickLabel(QWidget* parent) : QLabel(parent) {}

// The index is stored even when no caption belongs to it, so a label without captions can still
// carry a state. In that case the text stays as it was.
void TLoginClickLabel::SetImageIndex(int index) {
    index_ = index;
    if (index >= 0 && index < captions_.size()) setText(captions_[index]);
    update();
}

// Applies the current index again, so the label shows its caption at once instead of at the next
// change of state.
void TLoginClickLabel::SetCaptions(const QStringList& captions) {
    captions_ = captions;
    SetImageIndex(index_);
}

// The position is passed on in the label's own coordinates, which the corner picture needs to tell
// its two halves apart. A disabled label emits nothing, and the captcha refresh and the login rely
// on that to block clicks while they run.
void TLoginClickLabel::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    if (IsClickRelease(this, e)) emit clicked(e->position().toPoint());
}

// Qt delivers moves without a pressed button only to widgets with mouse tracking on, so a label
// that needs hover positions has to switch it on itself.
void TLoginClickLabel::mouseMoveEvent(QMouseEvent* e) {
    QLabel::mouseMoveEvent(e);
    emit moved(e->position().toPoint());
}

// ---------------------------------------------------------------------------------------------

Tfrm_LoginViewer::Tfrm_LoginViewer(QWidget* owner) : viewfw::Tfrm_CustomDlgNew(owner) {
    setObjectName(QStringLiteral("frm_LoginViewer"));
    lblSysTitle->setText(QStringLiteral("登录"));
    QWidget* client = ClientArea();
    // The layouts below share out this fixed area: 86 for the title band and 40 for the tab line
    // leave 365 of the 491 for a login page.
    client->setFixedSize(442, 491);
    buildTitle(client);

    pgLogin = new QStackedWidget(client);
    pgLogin->setObjectName(QStringLiteral("pgLogin"));
    // The title band on top, the sheets below it.
    QVBoxLayout* window = LvColumn(client, 0, 0, 0);
    LvAddRow(window, 0, pnlTitle, 86);
    window->addWidget(pgLogin, 1);
    // The sheets are made without a parent; adding them to the stack gives them one, and with it
    // their owner.
    spQWTOnline = new QWidget;
    spQWTOnline->setObjectName(QStringLiteral("spQWTOnline"));
    spQWTOffLine = new QWidget;
    spQWTOffLine->setObjectName(QStringLiteral("spQWTOffLine"));
    pgLogin->addWidget(spQWTOnline);
    pgLogin->addWidget(spQWTOffLine);

    pnlDes = new QWidget(spQWTOnline);
    pnlDes->setObjectName(QStringLiteral("pnlDes"));
    btnSMDL = new kit::TQWTTabControl(pnlDes);
    btnSMDL->setObjectName(QStringLiteral("btnSMDL"));
    btnSMDL->SetCaption(QStringLiteral("实名登录"));
    btnDeclare = new kit::TQWTTabControl(pnlDes);
    btnDeclare->setObjectName(QStringLiteral("btnDeclare"));
    btnDeclare->SetCaption(QStringLiteral("申报密码登录"));
    // The tabs share the line equally, 4 below its top and 2 above its bottom.
    auto* tabs = new QHBoxLayout(pnlDes);
    tabs->setContentsMargins(0, 4, 0, 2);
    tabs->setSpacing(0);
    for (auto* b : {btnSMDL, btnDeclare}) {
        b->SetGroup(1);
        b->SetActiveColor(16024898);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        tabs->addWidget(b, 1);
    }
    // A click on the tab that is already active is ignored. Entering the account page again would
    // mask the password, drop the captcha picture and possibly fetch another.
    connect(btnSMDL, &kit::TQWTTabControl::clicked, this, [this] {
        if (!btnSMDL->Active()) SwitchToAccount();
    });
    connect(btnDeclare, &kit::TQWTTabControl::clicked, this, [this] {
        if (!btnDeclare->Active()) SwitchToDeclare();
    });

    pgCtl_login = new QStackedWidget(spQWTOnline);
    pgCtl_login->setObjectName(QStringLiteral("pgCtl_login"));
    // The tab line over the online pages.
    QVBoxLayout* online = LvColumn(spQWTOnline, 0, 0, 0);
    LvAddRow(online, 0, pnlDes, 40);
    online->addWidget(pgCtl_login, 1);
    spAccount = new QWidget;
    spAccount->setObjectName(QStringLiteral("spAccount"));
    spQRCode = new QWidget;
    spQRCode->setObjectName(QStringLiteral("spQRCode"));
    spDeclare = new QWidget;
    spDeclare->setObjectName(QStringLiteral("spDeclare"));
    pgCtl_login->addWidget(spAccount);
    pgCtl_login->addWidget(spQRCode);
    pgCtl_login->addWidget(spDeclare);
    // The page builders need their sheets to exist, and they create the edits that
    // clearPasswordEdits later walks through, so they belong in construction and not in a later
    // form event.
    buildAccountPage();
    buildOfflinePages();

    // One tick a second once started; construction leaves it stopped.
    tmrLogin = new QTimer(this);
    tmrLogin->setObjectName(QStringLiteral("tmrLogin"));
    tmrLogin->setInterval(1000);
    connect(tmrLogin, &QTimer::timeout, this, &Tfrm_LoginViewer::tmrLoginTimer);

    // The QR and declaration pages come from their own files; either may be missing.
    qrPage_ = NewQRCodePage(this, spQRCode);
    // A sheet whose page was not made keeps no layout and stays blank.
    if (qrPage_) LvAdoptPage(spQRCode);
    declarePage_ = NewDeclarePage(this, spDeclare);
    if (declarePage_) LvAdoptPage(spDeclare);
    adjustSize();
}

// Covers a window destroyed without passing through FormClose. The edits are still alive here,
// since Qt deletes child widgets in the base destructor, after this body.
Tfrm_LoginViewer::~Tfrm_LoginViewer() { clearPasswordEdits(); }

void Tfrm_LoginViewer::buildTitle(QWidget* client) {
    pnlTitle = new QWidget(client);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    imgTitle = new QLabel(pnlTitle);
    imgTitle->setObjectName(QStringLiteral("imgTitle"));
    imgTitle->setFixedSize(300, 50);  // the title picture's size
    lbl_NetConfig = LvNewLink(pnlTitle, "lbl_NetConfig", QStringLiteral("网络设置"));
    connect(lbl_NetConfig, &TLoginClickLabel::clicked, this, &Tfrm_LoginViewer::lbl_NetConfigClick);
    imgError = new QLabel(pnlTitle);  // never shown: it holds the picture of a failed captcha
    imgError->setObjectName(QStringLiteral("imgError"));
    imgError->setPixmap(CaptchaErrorPicture());
    imgError->hide();
    // The title picture 20 from the left and 18 from the top, the link in the top right corner.
    auto* band = new QHBoxLayout(pnlTitle);
    // The top margin of 10 serves the link directly; the picture's own column adds 8 more, which
    // gives the picture its 18.
    band->setContentsMargins(20, 10, 12, 0);
    band->setSpacing(0);
    auto* picture = new QVBoxLayout;
    picture->setContentsMargins(0, 8, 0, 0);
    picture->addWidget(imgTitle);
    picture->addStretch();
    band->addLayout(picture);
    band->addStretch();
    LvLinkSize(lbl_NetConfig, 70);
    band->addWidget(lbl_NetConfig, 0, Qt::AlignTop);
}

void Tfrm_LoginViewer::buildAccountPage() {
    QWidget* p = spAccount;
    QLabel* heading = LvNewText(p, QStringLiteral("账号密码登录"));
    heading->setObjectName(QStringLiteral("lblAccountHeading"));
    imgAccountSwitch = new TLoginClickLabel(p);
    imgAccountSwitch->setObjectName(QStringLiteral("imgAccountSwitch"));
    imgAccountSwitch->setFixedSize(90, 86);  // the corner picture's size
    // Without tracking the cursor could not change while the mouse merely hovers over the corner.
    imgAccountSwitch->setMouseTracking(true);
    {
        // The corner: its upper-right triangle leads to the QR page.
        QPixmap corner(90, 86);
        // A new pixmap has undefined content, so it is cleared to transparent first. The
        // lower-left half stays that way and lets the page show through.
        corner.fill(Qt::transparent);
        QPainter paint(&corner);
        paint.setRenderHint(QPainter::Antialiasing);
        paint.setPen(Qt::NoPen);
        paint.setBrush(QColor(QStringLiteral("#4285F4")));
        // The diagonal from (0,0) to (90,86) is the same line InCornerTriangle tests, so the
        // painted area and the clickable area agree. A change of shape has to be made in both.
        paint.drawPolygon(QPolygon({QPoint(0, 0), QPoint(90, 0), QPoint(90, 86)}));
        paint.setPen(Qt::white);
        paint.drawText(QRect(40, 8, 46, 24), Qt::AlignCenter, QStringLiteral("扫码"));
        // The painter must be finished before the pixmap is handed to the label, because a pixmap
        // still being painted on must not be copied.
        paint.end();
        imgAccountSwitch->setPixmap(corner);
    }
    // The label is a rectangle, so clicks in its transparent half arrive here too and are dropped.
    connect(imgAccountSwitch, &TLoginClickLabel::clicked, this, [this](QPoint at) {
        if (InCornerTriangle(at, imgAccountSwitch->size())) SwitchToQRCode();
    });
    connect(imgAccountSwitch, &TLoginClickLabel::moved, this, [this](QPoint at) {
        imgAccountSwitch->setCursor(InCornerTriangle(at, imgAccountSwitch->size()) ? Qt::PointingHandCursor
                                                                                  : Qt::ArrowCursor);
    });
    imgQRCodeTip = new TLoginClickLabel(p);
    imgQRCodeTip->setObjectName(QStringLiteral("imgQRCodeTip"));
    imgQRCodeTip->setText(QStringLiteral("扫码登录更便捷"));
    imgQRCodeTip->setStyleSheet(QStringLiteral("color:#4285F4;"));
    connect(imgQRCodeTip, &TLoginClickLabel::clicked, this, [this] { SwitchToQRCode(); });

    // The corner in the page's top right, over the rows; the heading line with the tip ending
    // just left of the corner; hidden rows keep their room, so the button never moves.
    QVBoxLayout* column = LvCornerPage(p, imgAccountSwitch, 40, 12, 40);
    auto* headLine = new QHBoxLayout;
    headLine->setSpacing(0);
    heading->setMinimumHeight(24);
    headLine->addWidget(heading);
    headLine->addStretch();
    imgQRCodeTip->setMinimumSize(100, 20);
    headLine->addWidget(imgQRCodeTip, 0, Qt::AlignVCenter);
    // The corner is 90 wide at the page's edge and the rows end 40 before that edge, so it reaches
    // 50 into this line. The spacing of 54 leaves a gap of 4 between tip and corner.
    headLine->addSpacing(54);
    LvAddRow(column, 0, headLine);
    column->addSpacing(14);
    imgAccountEditYHM = LvNewFrame(p, "imgAccountEditYHM");
    edtAccount = LvNewEdit(imgAccountEditYHM, "edtAccount", 60, kLvAccountHint);
    LvFrameEdit(imgAccountEditYHM, edtAccount, nullptr);
    LvAddRow(column, 0, imgAccountEditYHM, 40);
    imgAccountEditMM = LvNewFrame(p, "imgAccountEditMM");
    edtPassword = LvNewEdit(imgAccountEditMM, "edtPassword", 15, kLvPasswordHint);
    imgAccountEditMMTail = LvNewIcon(imgAccountEditMM, "imgAccountEditMMTail");
    // The caption names what a click will do: index 0 means the password is masked and offers
    // "显示", index 1 means it is readable and offers "隐藏". Other methods read this index as the
    // masking state.
    imgAccountEditMMTail->SetCaptions({QStringLiteral("显示"), QStringLiteral("隐藏")});
    connect(imgAccountEditMMTail, &TLoginClickLabel::clicked, this, &Tfrm_LoginViewer::imgAccountEditMMTailClick);
    imgAccVir = LvNewIcon(imgAccountEditMM, "imgAccVir");
    imgAccVir->setText(QStringLiteral("键盘"));
    connect(imgAccVir, &TLoginClickLabel::clicked, this, &Tfrm_LoginViewer::imgAccVirClick);
    LvFrameEdit(imgAccountEditMM, edtPassword, imgAccountEditMMTail);
    imgAccVir->setMinimumSize(28, 20);
    // LvFrameEdit has just given the frame a horizontal box row, which is what makes this cast
    // valid. The keyboard icon therefore has to be added after that call.
    static_cast<QBoxLayout*>(imgAccountEditMM->layout())->addWidget(imgAccVir, 0, Qt::AlignVCenter);
    // The right margin is cut from the usual 10 to 6 to leave more room for the edit beside two
    // icons.
    imgAccountEditMM->layout()->setContentsMargins(10, 5, 6, 5);
    LvAddRow(column, 15, imgAccountEditMM, 40);

    imgAccountEditYZM = LvNewFrame(p, "imgAccountEditYZM");
    imgAccountYZMIcon = new QLabel(imgAccountEditYZM);
    imgAccountYZMIcon->setObjectName(QStringLiteral("imgAccountYZMIcon"));
    imgAccountYZMIcon->setFixedSize(20, 20);
    edtAccountYZM = LvNewEdit(imgAccountEditYZM, "edtAccountYZM", 15, kLvCaptchaHint);
    // Laid out by hand because here the icon stands before the edit. The edit's 30 plus 5 above
    // and below fill the fixed height of 40.
    auto* captchaEdit = new QHBoxLayout(imgAccountEditYZM);
    captchaEdit->setContentsMargins(4, 5, 14, 5);
    captchaEdit->setSpacing(2);
    captchaEdit->addWidget(imgAccountYZMIcon, 0, Qt::AlignVCenter);
    edtAccountYZM->setFixedHeight(30);
    captchaEdit->addWidget(edtAccountYZM);
    imgAccountEditYZM->setFixedSize(240, 40);
    imgAccountYZM = LvNewIcon(p, "imgAccountYZM");
    imgAccountYZM->setFixedSize(110, 39);
    connect(imgAccountYZM, &TLoginClickLabel::clicked, this, [this] { RefreshCaptcha(1); });
    // The rows are 362 wide (442 less 40 on each side); the 240 frame and the 110 picture leave 12
    // for the stretch between them.
    auto* captcha = new QHBoxLayout;
    captcha->setSpacing(0);
    captcha->addWidget(imgAccountEditYZM);
    captcha->addStretch();
    captcha->addWidget(imgAccountYZM, 0, Qt::AlignTop);
    LvAddRow(column, 15, captcha);
    lblYzmErrAccount = LvNewText(p, QStringLiteral("动态验证码获取失败，请确认网络是否正常。"));
    lblYzmErrAccount->setObjectName(QStringLiteral("lblYzmErrAccount"));
    lblYzmErrAccount->setStyleSheet(QStringLiteral("color:#E64340;"));
    LvAddRow(column, 2, lblYzmErrAccount, 18);
    for (QWidget* w : {static_cast<QWidget*>(imgAccountEditYZM), static_cast<QWidget*>(imgAccountYZM),
                       static_cast<QWidget*>(lblYzmErrAccount)}) {
        QSizePolicy keep = w->sizePolicy();
        // Without this a hidden captcha row would collapse, and the login button would jump by its
        // height when a failed login brings the captcha up.
        keep.setRetainSizeWhenHidden(true);
        w->setSizePolicy(keep);
    }
    lblYzmErrAccount->hide();

    btnStatic = LvNewButton(p, "btnStatic", QStringLiteral("登 录"));
    LvAddRow(column, 8, btnStatic, 40);
    connect(btnStatic, &kit::TQWTSpeedButton::clicked, this, &Tfrm_LoginViewer::btnStaticClick);

    lblConvention = LvNewLink(p, "lblConvention", QStringLiteral("离线登录"));
    lblConvention->setToolTip(
        QStringLiteral("离线登录模式，只允许查看和维护本地数据，不能进行报送、下载等与税务局端有交互的操作。"));
    connect(lblConvention, &TLoginClickLabel::clicked, this, [this] { lblConventionClick(); });
    lblRegiste = LvNewLink(p, "lblRegiste", QStringLiteral("立即注册"));
    connect(lblRegiste, &TLoginClickLabel::clicked, this, &Tfrm_LoginViewer::lblRegisteClick);
    lblResetIdentityPassword = LvNewLink(p, "lblResetIdentityPassword", QStringLiteral("忘记密码"));
    connect(lblResetIdentityPassword, &TLoginClickLabel::clicked, this, &Tfrm_LoginViewer::lblResetIdentityPasswordClick);
    auto* links = new QHBoxLayout;
    links->setSpacing(0);
    for (TLoginClickLabel* link : {lblConvention, lblRegiste, lblResetIdentityPassword}) LvLinkSize(link, 70);
    links->addWidget(lblConvention);
    links->addStretch();
    links->addWidget(lblRegiste);
    links->addSpacing(12);
    links->addWidget(lblResetIdentityPassword);
    // At their minimum heights the rows end at 305 of the page's 365 (50 for the heading part, 170
    // for edits and error line, 48 for the button, 37 for this line). The stretch below takes up
    // the rest.
    LvAddRow(column, 17, links);
    column->addStretch();

    for (QLineEdit* e : {static_cast<QLineEdit*>(edtAccount), static_cast<QLineEdit*>(edtPassword),
                         static_cast<QLineEdit*>(edtAccountYZM)})
        e->installEventFilter(this);
    // The edits are empty here, so each gets its hint. The password asks for masking, yet its hint
    // is still shown in plain echo by the placeholder rule.
    PlaceholderOnExit(edtAccount, kLvAccountHint, false, false);
    PlaceholderOnExit(edtPassword, kLvPasswordHint, true, true);
    PlaceholderOnExit(edtAccountYZM, kLvCaptchaHint, false, false);
}

// ---------------------------------------------------------------------------------------------
// The company manager's calls

bool Tfrm_LoginViewer::ShowLongin(const std::string& params) {
    // A failure while opening is reported here and answered as "not logged in", so no standard
    // exception reaches the company manager.
    try {
        params_ = params;
        return ShowModal() == QDialog::Accepted;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("打开登录窗口", "[Tfrm_LoginViewer.ShowLongin]", e);
    }
    return false;
}

// Answers 0 with the chosen company, or -1 for a cancel or a failure, in which case company is
// left as it was given. The chosen company may be empty when none was named and the page picked
// none.
std::int32_t Tfrm_LoginViewer::ShowLogin(ComPtr<IKjywrInfo>& company, std::string& params) {
    try {
        CloseSplash();
        // The window is reused for later logins, so the company of the previous one has to go
        // first.
        preselected_.reset();
        if (company) {
            preselected_ = company;
        } else {
            // With no company given, the parameters may name one by its KJYWRBM. The list is
            // fetched only for a non-empty code; the first match wins, and no match leaves the
            // preselection empty, as if no company had been named.
            std::string code;
            if (auto funcs = GetBaseFuncs()) funcs->GetParamByKey(params, "KJYWRBM", code);
            ComPtr<IKjywrInfos> list;
            if (auto cm = GetDOZACompanyManager(); cm && !code.empty()) cm->GetValidCompanies(list);
            for (int i = 0; list && i < list->GetCount(); ++i) {
                ComPtr<IKjywrInfo> item;
                list->GetItem(i, item);
                std::string bm;
                if (item) item->GetKJYWRBM(bm);
                if (item && sameText(bm, code)) {
                    preselected_ = item;
                    break;
                }
            }
        }
        // The preselected company is the answer unless a page replaces it through
        // SetChosenCompany.
        chosen_ = preselected_;
        params_ = params;
        if (ShowModal() == QDialog::Accepted) {
            company = chosen_;
            return 0;
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("打开登录窗口", "[Tfrm_LoginViewer.ShowLongin]", e);
    }
    return -1;
}

// The method is held by the company manager, not by the window; without a manager the account
// method is assumed.
TIdentifyMethod Tfrm_LoginViewer::IdentifyMethod() {
    auto cm = GetDOZACompanyManager();
    return cm ? cm->GetIdentifyMethod() : TIdentifyMethod::imAccount;
}

// The flag has to be set before accept(), because closing runs FormClose, which would otherwise
// treat the login as cancelled and close the database connection.
void Tfrm_LoginViewer::AcceptLogin() {
    acceptedLogin_ = true;
    accept();
}

void Tfrm_LoginViewer::sbtn_CloseClick() { reject(); }

// ---------------------------------------------------------------------------------------------
// Form events

void Tfrm_LoginViewer::FormCreate() {
    Tfrm_CustomDlgNew::FormCreate();
    captchaObtained_ = false;
    pgLogin->setCurrentWidget(spQWTOnline);
    auto identity = GetIdentityManager();
    if (identity) {
        // The parameter objects are made once and reused. If the identity manager is not available
        // yet, StaticLogin tries again to make the account one.
        if (!identity_) identity->NewStaticIdentity(identity_);
        if (!qrParam_) identity->NewQRCodeParam(qrParam_);
    }
}

void Tfrm_LoginViewer::FormShow() {
    Tfrm_CustomDlgNew::FormShow();
    // Reset at each showing, or an earlier successful login would make a later cancel look like a
    // success in FormClose.
    acceptedLogin_ = false;
    CloseSplash();
    LayoutTabs();
    // Clears focus and error looks left over from the previous showing.
    for (TEditFrame* f : {imgAccountEditYHM, imgAccountEditMM, imgAccountEditYZM, imgOfflineEditPri,
                          imgOfflineEditAgn, imgOfflineEditMM})
        f->SetImageIndex(0);
    SelectStartTab();
    // Queued with a zero delay so that the tips come up from the event loop, after this handler
    // has finished, rather than in the middle of showing the window. The hook is optional.
    QTimer::singleShot(0, this, [] {
        if (State().showSecurityTips) State().showSecurityTips();
    });
    std::string platform;
    if (auto pm = GetPlatformManager()) pm->GetPlatformCode(platform);
    if (platform == "M7") {
        std::string path;
        if (auto sub = GetGlobalSubAppInfo()) sub->GetPath(path);
        // On this platform the logo is looked up in the sibling folder: a path ending in "RAZERO"
        // becomes "VUDOZ/Images/top_logo.png" with the rest unchanged. If the file does not exist
        // the title picture stays as it is.
        QString file = QString::fromStdString(path).replace(QStringLiteral("RAZERO"), QStringLiteral("VUDOZ"));
        if (!file.endsWith('/')) file += '/';
        file += QStringLiteral("Images/top_logo.png");
        if (QFile::exists(file)) imgTitle->setPixmap(QPixmap(file));
    }
    if (State().startWebRuntimeDownload) State().startWebRuntimeDownload();
}

void Tfrm_LoginViewer::FormClose() {
    // The keyboard types into an edit of this window, so it goes before the edits are wiped.
    FreeVirKeyboard();
    // A close without AcceptLogin also gives up the custom database connection; after a login it
    // has to stay open for the session.
    if (!acceptedLogin_) CloseCustomDBConnection();
    // The operator service keeps a running lock; the countdown only shows it.
    tmrLogin->stop();
    clearPasswordEdits();
    Tfrm_CustomDlgNew::FormClose();
}

void Tfrm_LoginViewer::moveEvent(QMoveEvent* e) {
    Tfrm_CustomDlgNew::moveEvent(e);
    // Only a real change of position moves the keyboard; the last position is kept for that
    // comparison.
    if (x() != lastLeft_ || y() != lastTop_) {
        lastLeft_ = x();
        lastTop_ = y();
        FollowVirKeyboard();
    }
}

// The event is only observed: the base class decides the result, so the edit still receives its
// own focus handling. Edits not known to editEnter and editExit pass through without effect.
bool Tfrm_LoginViewer::eventFilter(QObject* watched, QEvent* e) {
    if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
        if (e->type() == QEvent::FocusIn) editEnter(edit);
        if (e->type() == QEvent::FocusOut) editExit(edit);
    }
    return Tfrm_CustomDlgNew::eventFilter(watched, e);
}

// The frame under an edit, and how the placeholder rule treats it.
void Tfrm_LoginViewer::editEnter(QLineEdit* edit) {
    // The focused look replaces an error look as well, so the mark set by a refused login
    // disappears as soon as the user returns to the edit.
    if (edit == edtAccount) {
        imgAccountEditYHM->SetImageIndex(1);
        PlaceholderOnEnter(edit, kLvAccountHint, false, false);
    } else if (edit == edtPassword) {
        imgAccountEditMM->SetImageIndex(1);
        // The icon decides the echo: at index 0 the typed text is masked, at 1 it stays readable
        // even after the focus has been away.
        PlaceholderOnEnter(edit, kLvPasswordHint, imgAccountEditMMTail->ImageIndex() == 0, true);
        // The keyboard opens from its icon only: opened by the focus it covered the window.
    } else if (edit == edtAccountYZM) {
        imgAccountEditYZM->SetImageIndex(1);
        PlaceholderOnEnter(edit, kLvCaptchaHint, false, false);
    } else if (edit == edtpwPri || edit == edtpwAgn) {
        (edit == edtpwPri ? imgOfflineEditPri : imgOfflineEditAgn)->SetImageIndex(1);
        const QString hint = edit == edtpwPri ? QStringLiteral("请设置登录密码") : QStringLiteral("请再次确认登录密码");
        // Both new-password edits follow the one icon beside the first, so they are masked or
        // readable together.
        PlaceholderOnEnter(edit, hint, imgOfflineEditPriTail->ImageIndex() == 0, true);
    } else if (edit == edtConventionPassword) {
        imgOfflineEditMM->SetImageIndex(1);
        PlaceholderOnEnter(edit, QStringLiteral("请输入登录密码"), imgOfflineEditMMTail->ImageIndex() == 0, true);
    }
}

void Tfrm_LoginViewer::editExit(QLineEdit* edit) {
    if (edit == edtAccount) {
        imgAccountEditYHM->SetImageIndex(0);
        PlaceholderOnExit(edit, kLvAccountHint, false, false);
    } else if (edit == edtPassword) {
        imgAccountEditMM->SetImageIndex(0);
        PlaceholderOnExit(edit, kLvPasswordHint, imgAccountEditMMTail->ImageIndex() == 0, true);
        // The keyboard serves the password edit and would otherwise stay open over the window with
        // no edit to type into.
        HideVirKeyboard();
    } else if (edit == edtAccountYZM) {
        imgAccountEditYZM->SetImageIndex(0);
        PlaceholderOnExit(edit, kLvCaptchaHint, false, false);
    } else if (edit == edtpwPri || edit == edtpwAgn) {
        (edit == edtpwPri ? imgOfflineEditPri : imgOfflineEditAgn)->SetImageIndex(0);
        const QString hint = edit == edtpwPri ? QStringLiteral("请设置登录密码") : QStringLiteral("请再次确认登录密码");
        PlaceholderOnExit(edit, hint, imgOfflineEditPriTail->ImageIndex() == 0, true);
    } else if (edit == edtConventionPassword) {
        imgOfflineEditMM->SetImageIndex(0);
        PlaceholderOnExit(edit, QStringLiteral("请输入登录密码"), imgOfflineEditMMTail->ImageIndex() == 0, true);
    }
}

// ---------------------------------------------------------------------------------------------
// Pages

void Tfrm_LoginViewer::LayoutTabs() {
    // Emptied first because this runs at each showing and the buttons would pile up, making the
    // computed width smaller each time.
    tabButtons_.clear();
    for (auto* b : {btnSMDL, btnDeclare}) {
        b->setVisible(true);
        tabButtons_.append(b);
    }
    // Half the line for each tab: a panel 442 wide gives 221. The list has just been filled, so
    // the divisor is not zero.
    const int width = pnlDes->width() / static_cast<int>(tabButtons_.size());
    for (kit::TQWTTabControl* tab : tabButtons_) tab->SetLineOffsetHorz(width);
}

void Tfrm_LoginViewer::SelectStartTab() {
    // isHidden() asks for the tab's own state; isVisible() would also be false while a parent is
    // not on screen yet. LayoutTabs has shown both tabs just before, so FormShow starts on the
    // account page.
    if (!btnSMDL->isHidden())
        SwitchToAccount();
    else
        SwitchToDeclare();
}

void Tfrm_LoginViewer::leaveQRIfActive() {
    // Has to run before enterPage, which overwrites the method tested here; called later, the QR
    // page would not be told that it was left.
    if (IdentifyMethod() == TIdentifyMethod::imQRCode) LeaveQRCodeLogin(qrPage_);
}

void Tfrm_LoginViewer::enterPage(TIdentifyMethod method) {
    if (auto cm = GetDOZACompanyManager()) cm->SetIdentifyMethod(method);
    // A company picked on one page does not carry over to another: each page starts from the
    // preselected one.
    chosen_ = preselected_;
}

void Tfrm_LoginViewer::SwitchToAccount() {
    leaveQRIfActive();
    enterPage(TIdentifyMethod::imAccount);
    // The flag is shared with the declaration page, so a captcha fetched there must not count as
    // one for this page.
    captchaObtained_ = false;
    btnSMDL->SetActive(true);
    btnDeclare->SetActive(false);
    if (pgLogin->currentWidget() != spQWTOnline) pgLogin->setCurrentWidget(spQWTOnline);
    pgCtl_login->setCurrentWidget(spAccount);
    // Brings the icon in line with the masking asked for the password two lines below, even if it
    // was readable when the page was last left.
    imgAccountEditMMTail->SetImageIndex(0);
    PlaceholderOnExit(edtAccount, kLvAccountHint, false, false);
    PlaceholderOnExit(edtPassword, kLvPasswordHint, true, true);
    PlaceholderOnExit(edtAccountYZM, kLvCaptchaHint, false, false);
    imgAccountYZM->clear();
    if (NeedsAccountCaptcha()) {
        // The fetch waits for the event loop, so the page and its captcha row appear first and the
        // picture, or the error line, follows.
        QTimer::singleShot(0, this, [this] { LoadCaptcha(1); });
        showAccountCaptchaRow(true);
    } else {
        showAccountCaptchaRow(false);
    }
    // The sheet takes the focus instead of an edit, so the hints stay readable until the user
    // chooses an edit.
    spAccount->setFocus();
}

void Tfrm_LoginViewer::SwitchToQRCode() {
    enterPage(TIdentifyMethod::imQRCode);
    btnSMDL->SetActive(true);
    btnDeclare->SetActive(false);
    pgLogin->setCurrentWidget(spQWTOnline);
    pgCtl_login->setCurrentWidget(spQRCode);
    EnterQRCodeLogin(qrPage_);
}

void Tfrm_LoginViewer::SwitchToDeclare() {
    leaveQRIfActive();
    enterPage(TIdentifyMethod::imDeclare);
    captchaObtained_ = false;
    btnDeclare->SetActive(true);
    btnSMDL->SetActive(false);
    pgLogin->setCurrentWidget(spQWTOnline);
    pgCtl_login->setCurrentWidget(spDeclare);
    EnterDeclarePage(declarePage_);
}

// A point is inside when it lies on or above the diagonal, tested as y*width <= x*height to avoid
// a division. In the 90 x 86 corner, (60,20) gives 1800 <= 5160 and is inside; (20,60) gives 5400
// <= 1720 and is not. The wide type keeps the products from overflowing.
bool Tfrm_LoginViewer::InCornerTriangle(const QPoint& at, const QSize& size) {
    if (size.width() <= 0) return false;
    return static_cast<long long>(at.y()) * size.width() <= static_cast<long long>(at.x()) * size.height();
}

void Tfrm_LoginViewer::showAccountCaptchaRow(bool visible) {
    edtAccountYZM->setVisible(visible);
    imgAccountYZM->setVisible(visible);
    imgAccountEditYZM->setVisible(visible);
    imgAccountYZMIcon->setVisible(visible);
    // The error line is only hidden here, not shown: whether it is needed is known once
    // LoadCaptcha has tried to load the picture.
    if (!visible) lblYzmErrAccount->hide();
}

// ---------------------------------------------------------------------------------------------
// Account login

bool Tfrm_LoginViewer::NeedsAccountCaptcha() { return LvUserSetting("SysConfig", "ShowStaticDynamic", "0") == "1"; }

// Page 1 is the account page; another number means the declaration page, whose picture is found by
// its object name because that page builds its own controls. The error line exists for the account
// page alone.
void Tfrm_LoginViewer::LoadCaptcha(int page) {
    std::string file;
    if (auto identity = GetIdentityManager()) identity->GetCaptchaFile(file);
    QLabel* picture = page == 1 ? imgAccountYZM : spDeclare->findChild<QLabel*>(QStringLiteral("imgDeclareYZB"));
    QLabel* error = page == 1 ? lblYzmErrAccount : nullptr;
    if (!picture) return;
    // An empty file name, as left when there is no identity manager, is a failed load: the label
    // then shows the error picture and the flag is not set.
    const bool loaded = LoadCaptchaPicture(picture, file);
    if (loaded) captchaObtained_ = true;
    if (error) error->setVisible(!loaded);
}

void Tfrm_LoginViewer::RefreshCaptcha(int page) {
    QLabel* picture = page == 1 ? imgAccountYZM : spDeclare->findChild<QLabel*>(QStringLiteral("imgDeclareYZB"));
    // Blocks further clicks on the picture while the next captcha is fetched. It is enabled again
    // after the catch, so a failed fetch can be tried again.
    if (picture) picture->setEnabled(false);
    try {
        // The old captcha is dropped first, so that the fetch below asks for a different one.
        if (auto identity = GetIdentityManager()) identity->ClearCaptcha();
        LoadCaptcha(page);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("获取验证码", "[Tfrm_LoginViewer.RefreshCaptcha]", e);
    }
    if (picture) picture->setEnabled(true);
}

void Tfrm_LoginViewer::btnStaticClick() {
    // Keeps a second click from starting another login while the first is waiting for the service
    // and its progress view. StaticLogin handles standard exceptions itself, so the button is
    // enabled again after a failure.
    btnStatic->setEnabled(false);
    StaticLogin();
    btnStatic->setEnabled(true);
}

bool Tfrm_LoginViewer::StaticLogin() {
    // An account, password or code past its field is refused whole: the login never goes ahead cut.
    if (viewfw::RefuseTypedText({edtAccount, edtPassword, edtAccountYZM})) return false;
    auto identity = GetIdentityManager();
    bool ok = false;
    try {
        // Makes up for an identity manager that was not yet there when the form was created.
        if (!identity_ && identity) identity->NewStaticIdentity(identity_);
        if (!identity_) {
            LvShowInfoText(LvServiceErrorText(identity.get()));
            return false;
        }
        // The password leaves the parameter however the call ends.
        struct DropPassword {
            IIdentityParam* param;
            ~DropPassword() { param->SetPassword(std::string()); }
        } const drop{identity_.get()};
        const QString account = edtAccount->text().trimmed();
        // The hint counts as empty because it is the edit's actual text. The frame's index 2 marks
        // the edit in error until it is next entered or left.
        if (account.isEmpty() || account == kLvAccountHint) {
            LvShowInfoText("请输入登录账号。");
            imgAccountEditYHM->SetImageIndex(2);
            return false;
        }
        identity_->SetAccount(account.toStdString());
        const QString password = edtPassword->text().trimmed();
        if (password.isEmpty() || password == kLvPasswordHint) {
            LvShowInfoText("请输入密码。");
            imgAccountEditMM->SetImageIndex(2);
            return false;
        }
        identity_->SetPassword(password.toStdString());
        // Without a captcha the service still gets both keys, with empty values.
        std::string captchaText = "capText=;captchaId=";
        if (NeedsAccountCaptcha()) {
            const QString typed = edtAccountYZM->text().trimmed();
            if (typed.isEmpty() || typed == kLvCaptchaHint) {
                LvShowInfoText("请输入验证码。");
                imgAccountEditYZM->SetImageIndex(2);
                return false;
            }
            // Text typed beside an error picture cannot match anything, so the login stops here
            // before the service is called.
            if (!captchaObtained_) {
                LvShowInfoText("请获取验证码。");
                return false;
            }
            // The default is dropped first; the two keys are then written with the typed text and
            // the id belonging to the picture shown.
            captchaText.clear();
            std::string id;
            if (identity) identity->GetCaptchaId(id);
            if (auto funcs = GetBaseFuncs()) {
                funcs->SetParamByKey(captchaText, "capText", typed.toStdString());
                funcs->SetParamByKey(captchaText, "captchaId", id);
            }
        }
        identity_->SetData(captchaText);

        // Blocks the corner while the service is working, so the user cannot leave for the QR page
        // in the middle of a login.
        imgAccountSwitch->setEnabled(false);
        ComPtr<IProgressView> progress;
        if (auto ui = GetUIService()) ui->GetProgressView(progress);
        // Only an answer of 0 is a login; nothing else is taken for one.
        ok = identity && identity->StaticIdentify(identity_.get(), progress.get()) == 0;
        // A captcha serves for one try, whether it passed or failed; the next try needs a new one.
        if (identity) identity->ClearCaptcha();
        if (ok) {
            // Together with the "1" written on failure this drives NeedsAccountCaptcha: one failed
            // login makes the next ask for a captcha, also after a restart, until a login
            // succeeds.
            LvSetUserSetting("SysConfig", "ShowStaticDynamic", "0");
            clearPasswordEdits();
            if (auto cm = GetDOZACompanyManager()) cm->SetIdentifyMethod(TIdentifyMethod::imAccount);
            // Enabled here as well, because the return below skips the common line at the end and
            // the window is used again at the next login.
            imgAccountSwitch->setEnabled(true);
            AcceptLogin();
            return true;
        }
        LvSetUserSetting("SysConfig", "ShowStaticDynamic", "1");
        WipePasswordEdit(edtPassword);
        // While the edit has the focus the hint is held back: it is cleared on entering only, so
        // it would become text the user types into.
        if (!edtPassword->hasFocus()) PlaceholderOnExit(edtPassword, kLvPasswordHint, true, true);
        // The captcha was used up by this try, so the typed code is not accepted again until the
        // queued load brings a new picture.
        captchaObtained_ = false;
        QTimer::singleShot(0, this, [this] { LoadCaptcha(1); });
        showAccountCaptchaRow(true);
        // The used code must go first, since the hint is put only into an empty edit.
        edtAccountYZM->clear();
        PlaceholderOnExit(edtAccountYZM, kLvCaptchaHint, false, false);
        LvShowInfoText(LvServiceErrorText(identity.get()));
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("登录", "[Tfrm_LoginViewer.StaticLogin]", e);
        // An exception can also come after the service has said yes, for instance while the
        // settings are written, so the result is set back to a failure.
        ok = false;
    }
    imgAccountSwitch->setEnabled(true);
    return ok;
}

// With only the hint in the edit, just the icon changes and the echo stays plain, as a masked hint
// would be unreadable. The new state takes effect at the next focus, when editEnter reads the
// icon's index.
void Tfrm_LoginViewer::toggleMask(TLoginClickLabel* icon, QLineEdit* edit, const QString& placeholder) {
    const bool showsPlaceholder = edit->text().trimmed() == placeholder;
    if (icon->ImageIndex() == 0) {
        icon->SetImageIndex(1);
        if (!showsPlaceholder) UsePlainFont(edit);
    } else {
        icon->SetImageIndex(0);
        if (!showsPlaceholder) UseMaskFont(edit);
    }
}

void Tfrm_LoginViewer::imgAccountEditMMTailClick() { toggleMask(imgAccountEditMMTail, edtPassword, kLvPasswordHint); }

void Tfrm_LoginViewer::imgAccVirClick() {
    ToggleVirKeyboardFor(edtPassword);
}

void Tfrm_LoginViewer::lblRegisteClick() { OpenAppWebPage("/yhzc.html", "当前注册URL为空，无法打开对应网站。"); }

void Tfrm_LoginViewer::lblResetIdentityPasswordClick() {
    OpenAppWebPage("/wjmm.html", "当前修改密码URL为空，无法打开对应网站。");
}

void Tfrm_LoginViewer::lbl_NetConfigClick() {
    if (auto pm = GetPlatformManager()) pm->ShowNetConfig();
}

// Runs after a login, on closing and on destruction, so typed passwords do not remain in a window
// that is kept for later logins. Only the account password gets its hint back here; the offline
// edits are left empty.
void Tfrm_LoginViewer::clearPasswordEdits() {
    for (QLineEdit* e : {static_cast<QLineEdit*>(edtPassword), static_cast<QLineEdit*>(edtConventionPassword),
                         static_cast<QLineEdit*>(edtpwPri), static_cast<QLineEdit*>(edtpwAgn)})
        WipePasswordEdit(e);
    PlaceholderOnExit(edtPassword, kLvPasswordHint, true, true);
}

// ---------------------------------------------------------------------------------------------
// The company manager's callback

bool TLoginView::ShowLongin(const std::string& params) {
    // No window is answered like a cancelled login.
    Tfrm_LoginViewer* window = Window();
    return window ? window->ShowLongin(params) : false;
}

std::int32_t TLoginView::ShowLogin(ComPtr<IKjywrInfo>& company, std::string& params) {
    DropEarlyRegistration();  // a wizard shown early and never asked for stands in the way
    Tfrm_LoginViewer* window = Window();
    return window ? window->ShowLogin(company, params) : -1;
}

// The window lives as long as the library: the company manager shows it at every login.
ComPtr<IDKDJLoginView> CreateLoginView() { return makeCom<TLoginView>(); }

// ---------------------------------------------------------------------------------------------
// Start-up housekeeping

namespace fs = std::filesystem;

namespace {
// Renames the file within its own folder, which stays on the same volume and works on Windows even
// for a loaded library that cannot be deleted. The fresh GUID keeps the name from colliding with
// files put aside earlier.
bool LvMoveAside(const fs::path& file) {
    std::error_code ec;
    const fs::path aside = file.parent_path() / (Guid::create().toString() + ".Del");
    fs::rename(file, aside, ec);
    return !ec;
}
}  // namespace

// True means that nothing is left under this path, whether it was absent, deleted or renamed. The
// result of the removal is not trusted; the file is looked for again instead.
bool RetireFile(const std::string& path) {
    std::error_code ec;
    const fs::path file(path);
    if (!fs::exists(file, ec)) return true;
    fs::remove(file, ec);
    if (fs::exists(file, ec)) return LvMoveAside(file);
    return true;
}

// Copies and then deletes, and leaves the source in place when the copy fails. A target that
// already exists is kept as it is and the source is merely removed. False means no source or a
// failed copy.
bool MoveFileInto(const std::string& source, const std::string& target) {
    std::error_code ec;
    const fs::path from(source), to(target);
    if (!fs::exists(from, ec)) return false;
    if (!fs::exists(to, ec)) {
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
        if (ec) return false;
    }
    fs::remove(from, ec);
    // The source is put aside only when it could not be deleted and the target is there, so the
    // last usable copy is not renamed. The answer stays true, since the target is in place.
    if (fs::exists(from, ec) && fs::exists(to, ec)) LvMoveAside(from);
    return true;
}

void MoveDataTool(const std::string& base) {
    try {
        // These are the copies directly in the base folder, which are removed for good; the
        // like-named files moved below come from "Common/Base".
        for (const char* name : {"libeay32.dll", "qwtm9.pm", "secQWT.exe"}) RetireFile(base + name);
        const std::string common = base + "Common/Base";
        // The folder has to exist before the moves, because copying a file does not create its
        // target folder.
        MakePrivateFolder(common + "/quayside/");
        // With base "D:/qwt/" the first file goes from "D:/qwt/Common/Base/quayside.exe" to
        // "D:/qwt/Common/Base/quayside/quayside.exe". Files already moved are simply not found, so
        // later starts change nothing.
        for (const char* name : {"quayside.exe", "qwtm9.pm", "libeay32.dll", "ssleay32.dll"})
            MoveFileInto(common + "/" + name, common + "/quayside/" + name);
    } catch (const std::exception& e) {
        // Run once when the library loads, for nobody in particular: the log keeps it.
        LogError(std::string("[MoveDataTool]") + e.what());
    }
}

}  // namespace qwt::shell::login

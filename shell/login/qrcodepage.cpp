/*
 * Builds the QR page of the login window and turns the poller's messages into what the user sees.
 * Entering the page hands the identity parameter to the login object, whose worker thread fetches
 * the code and polls its state. Results come back through event() on the user-interface thread and
 * change the picture, show a message or accept the login. The code picture has two states, 1 for a
 * live code and 2 for the refresh picture, and a click counts only in state 2. Leaving pauses the
 * poller; destroying the page ends it.
 */
#include "shell/login/qrcodepage.h"
#include "shell/login/regframes_checks.h"
#include "shell/login/loginviewer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include "kernel/getters.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "viewfw/imagebuttons/imagebuttons.h"
#include "viewfw/failurereport.h"

namespace qwt::shell::login {

namespace qrpage_detail {

// Shared by the widget and the refresh picture. The ring, arrow head and text rectangle in
// RefreshPicture are fixed coordinates laid out for 160, so a change here means moving them too.
constexpr int kQRPictureSide = 160;
// A code picture from the servers is a small PNG; anything this large is refused unread.
constexpr std::size_t kMaxQRPictureBytes = 1024 * 1024;

// The second state of the code picture: the code has gone, a click fetches a new one.
QImage RefreshPicture() {
    QImage img(kQRPictureSide, kQRPictureSide, QImage::Format_ARGB32);
    img.fill(QColor(0xF2, 0xF2, 0xF2));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x29, 0x79, 0xD8), 6));
    const QRectF ring(50, 34, 60, 60);
    // Angles are in sixteenths of a degree, counter-clockwise from three o'clock: the arc starts
    // at 40 degrees and sweeps 300 to end at 340, leaving a 60 degree gap on the right. The arrow
    // head below sits at the 40 degree end.
    p.drawArc(ring, 40 * 16, 300 * 16);
    QPainterPath head;
    head.moveTo(104, 40);
    head.lineTo(114, 58);
    head.lineTo(94, 56);
    head.closeSubpath();
    p.fillPath(head, QColor(0x29, 0x79, 0xD8));
    p.setPen(QColor(0x33, 0x33, 0x33));
    p.drawText(QRect(0, 104, kQRPictureSide, 44), Qt::AlignCenter, QStringLiteral("二维码已失效\n点击刷新"));
    return img;
}

// The parent owns the returned button. The disabled colour in the style sheet is what shows while
// QRCodeBusy has the links switched off.
QPushButton* LinkButton(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton{border:none;color:#2979D8;background:transparent;}"
                                    "QPushButton:disabled{color:#999999;}"));
    return b;
}

}  // namespace qrpage_detail

// ---- TCornerSwitch -----------------------------------------------------------------------------

TCornerSwitch::TCornerSwitch(QWidget* parent) : QWidget(parent) {
    // Without tracking, move events come only while a button is held, and the cursor would not
    // change on mere hovering.
    setMouseTracking(true);
    setFixedSize(90, 86);
}

// Compares by cross-multiplying, so no division rounds the edge and the diagonal itself counts as
// inside. At 90 x 86, (45, 43) gives 3870 <= 3870 and is in; (10, 20) gives 1800 <= 860 and is
// out. Points outside the widget are refused first, which matters for a release after dragging off
// it.
bool TCornerSwitch::InTriangle(QPoint p) const {
    if (width() <= 0 || p.x() < 0 || p.y() < 0 || p.x() >= width() || p.y() >= height()) return false;
    return static_cast<long long>(p.y()) * width() <= static_cast<long long>(p.x()) * height();
}

// Fills the same upper-right half that InTriangle accepts; the two must change together, or the
// visible corner and the clickable one drift apart.
void TCornerSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QPainterPath tri;
    tri.moveTo(0, 0);
    tri.lineTo(width(), 0);
    tri.lineTo(width(), height());
    tri.closeSubpath();
    p.fillPath(tri, isEnabled() ? QColor(0x29, 0x79, 0xD8) : QColor(0xC8, 0xC8, 0xC8));
}

void TCornerSwitch::mouseMoveEvent(QMouseEvent* e) {
    setCursor(InTriangle(e->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(e);
}

void TCornerSwitch::mouseReleaseEvent(QMouseEvent* e) {
    // Only the release position is tested, not where the button went down. An unset onClick is
    // passed over, since calling an empty std::function throws.
    if (e->button() == Qt::LeftButton && isEnabled() && InTriangle(e->position().toPoint()) && onClick) onClick();
    QWidget::mouseReleaseEvent(e);
}

// ---- TQRCodePage -------------------------------------------------------------------------------

TQRCodePage::TQRCodePage(ILoginWindowHost* host, QWidget* parent) : QWidget(parent), host_(host) {
    using namespace qrpage_detail;
    setObjectName("spQRCode");

    Label3 = new QLabel(QStringLiteral("扫码登录"), this);
    Label3->setObjectName("Label3");
    QFont heading = Label3->font();
    heading.setPixelSize(20);
    Label3->setFont(heading);

    imgQRTtile = new QLabel(QStringLiteral("请使用青禾手机端扫码登录"), this);
    imgQRTtile->setObjectName("imgQRTtile");
    imgQRTtile->setAlignment(Qt::AlignCenter);

    imgQRCode = new kit::TPNGImageState(this);
    imgQRCode->setObjectName("imgQRCode");
    imgQRCode->setFixedSize(kQRPictureSide, kQRPictureSide);
    imgQRCode->SetAutoSize(false);  // the code is drawn to the 160 pixels whatever its own size
    imgQRCode->SetStretch(true);
    // State 2 is set once and kept for the page's life; state 1 is replaced whenever a code
    // arrives or is cleared.
    imgQRCode->SetPngState2(RefreshPicture());
    // Connected for both states; imgQRCodeClick itself ignores clicks on a live code.
    connect(imgQRCode, &kit::TVornGraphicControl::Click, this, [this] { imgQRCodeClick(); });

    imgQRCodeSwitch = new TCornerSwitch(this);
    imgQRCodeSwitch->setObjectName("imgQRCodeSwitch");
    imgQRCodeSwitch->onClick = [this] { imgQRCodeSwitchClick(); };

    imgAccountTip = LinkButton(QStringLiteral("账号密码登录"), "imgAccountTip", this);
    imgAccountTip->setMinimumSize(158, 24);
    connect(imgAccountTip, &QPushButton::clicked, this, [this] { imgQRCodeSwitchClick(); });

    lblQRCodeOffline = LinkButton(QStringLiteral("离线登录"), "lblQRCodeOffline", this);
    lblQRCodeOffline->setMinimumSize(80, 24);
    connect(lblQRCodeOffline, &QPushButton::clicked, this, [this] { lblQRCodeOfflineClick(); });
    lblRegister = LinkButton(QStringLiteral("立即注册"), "lblRegister", this);
    lblRegister->setMinimumSize(80, 24);
    connect(lblRegister, &QPushButton::clicked, this, [this] { lblRegisterClick(); });
    lblDownloadApp = LinkButton(QStringLiteral("手机端下载"), "lblDownloadApp", this);
    lblDownloadApp->setMinimumSize(90, 24);
    connect(lblDownloadApp, &QPushButton::clicked, this, [this] { lblDownloadAppClick(); });

    // One column under the corner (which lies over it in the top right): the heading, the hint,
    // the code and the way back, and the three links on the page's bottom line, where they stay
    // whole whatever height the sheet gives the page. Texts take at least the design's room.
    QVBoxLayout* column = loginviewer_detail::LvCornerPage(this, imgQRCodeSwitch, 40, 24, 40);
    // Sets all four margins anew, so these values hold whatever LvCornerPage gave the column.
    column->setContentsMargins(40, 24, 40, 20);
    Label3->setMinimumHeight(28);
    column->addWidget(Label3);
    column->addSpacing(18);
    imgQRTtile->setMinimumHeight(24);
    column->addWidget(imgQRTtile);
    column->addSpacing(10);
    column->addWidget(imgQRCode, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    column->addWidget(imgAccountTip, 0, Qt::AlignHCenter);
    column->addStretch();
    auto* links = new QHBoxLayout;
    links->setSpacing(0);
    links->addWidget(lblQRCodeOffline);
    links->addStretch();
    links->addWidget(lblRegister);
    links->addStretch();
    links->addWidget(lblDownloadApp);
    column->addLayout(links);

    // The login object reports to this page, which lives as long as the window.
    qrLogin_ = makeCom<TQRCodeLogin>(win::HandleOf(this));
}

TQRCodePage::~TQRCodePage() {
    qrLogin_ = nullptr;  // stops the poller and waits for it while the page still exists
    // The override cursor belongs to the whole application and would outlive the page. Once the
    // poller is told to end it drops its idle message, so busy_ can still be set here.
    if (busy_) QApplication::restoreOverrideCursor();
}

// Both starts and resumes: Login keeps a running poller with its code and replaces one that has
// ended. The parameter is created once and reused for later codes. If it stays null, Login is
// still called and the poller reports the failure as an event.
void TQRCodePage::EnterQRCodeLogin() {
    try {
        if (!qrParam_) {
            auto identity = GetIdentityManager();
            if (identity) identity->NewQRCodeParam(qrParam_);
        }
        qrLogin_->Login(qrParam_.get());
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("获取登录二维码", "[Tfrm_LoginViewer.EnterQRCodeLogin]", e);
    }
}

// Pausing stops new queries but not the code's lifetime: a paused poller still sends LifetimeOver
// when the time is up, and a query already under way still delivers its result.
void TQRCodePage::LeaveQRCodeLogin() {
    try {
        qrLogin_->Abort();
    } catch (const std::exception& e) {
        // Leaving the page pauses the poller; nobody waits for that to succeed.
        LogError("[Tfrm_LoginViewer.LeaveQRCodeLogin]", e.what());
    }
}

void TQRCodePage::imgQRCodeClick() {
    if (imgQRCode->StateIndex() != 2) return;
    // The old code is cleared before state 1 is shown again; otherwise the dead code would
    // reappear until the next picture arrives.
    imgQRCode->SetPngState1(QImage());
    imgQRCode->SetStateIndex(1);
    EnterQRCodeLogin();
}

void TQRCodePage::lblDownloadAppClick() {
    LeaveQRCodeLogin();
    try {
        ShowDownloadAppView(host_->Window());
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("打开APP下载", "[Tfrm_LoginViewer.lblDownloadAppClick]", e);
    }
    // Runs after a reported failure as well, so polling does not stay paused. If the code ran out
    // in the meantime, Login starts a new poller and fetches a fresh one.
    EnterQRCodeLogin();
}

void TQRCodePage::lblRegisterClick() { OpenAppWebPage("/yhzc.html", "当前注册URL为空，无法打开对应网站。"); }

void TQRCodePage::lblQRCodeOfflineClick() { host_->SwitchToOffline(); }

void TQRCodePage::imgQRCodeSwitchClick() { host_->SwitchToAccount(); }

bool TQRCodePage::event(QEvent* e) {
    if (e->type() == win::WinMessageEvent::kType) {
        auto* m = static_cast<win::WinMessageEvent*>(e);
        if (m->message == qrmsg::WM_QRCODE_EVENT) {
            m->handled = true;
            // For PictureArrived, lparam points to bytes the sender keeps only until this event
            // has been handled, so they must be used up before returning and the pointer never
            // stored.
            QRCodeEvent(static_cast<int>(m->wparam), m->lparam);
            return true;
        }
        if (m->message == qrmsg::WM_QRCODE_BUSY) {
            m->handled = true;
            QRCodeBusy(m->wparam == 0);
            return true;
        }
    }
    return QWidget::event(e);
}

// Events can arrive after the user has moved to another login method. Handlers use this to hold
// back messages, while the picture is switched regardless, so the page is right when the user
// returns.
bool TQRCodePage::QRMethodActive() const { return host_->IdentifyMethod() == TIdentifyMethod::imQRCode; }

// The text stays empty when there is no identity service or no error object; callers then find
// none of their phrases in it and fall back to the retry text.
std::string TQRCodePage::IdentityErrorText() {
    std::string text;
    if (auto identity = GetIdentityManager()) {
        ComPtr<IErrorInfo> error;
        identity->GetErrorInfo(error);
        if (error) error->GetErrorMsg(text);
    }
    return text;
}

void TQRCodePage::ShowRefreshPicture() { imgQRCode->SetStateIndex(2); }

void TQRCodePage::QRCodeEvent(int code, std::intptr_t lparam) {
    const std::string retry = "获取二维码失败，请点击刷新进行重试。";
    switch (code) {
        case qrmsg::PictureArrived: QRCodeAcquireSucc(reinterpret_cast<const std::string*>(lparam)); break;
        case qrmsg::AcquireFailed: {
            ShowRefreshPicture();
            if (!QRMethodActive()) break;
            const std::string error = IdentityErrorText();
            // Only the maintenance notice is shown in the service's own words; any other error
            // becomes the general retry text.
            ShowRegMessage(error.find("正在升级维护") != std::string::npos ? error : retry);
            break;
        }
        case qrmsg::LifetimeOver:
        case qrmsg::CodeExpired: ShowRefreshPicture(); break;
        case qrmsg::LoginConfirmed: {
            LogInfo("二维码扫码登录成功。");
            ILoginWindowHost* host = host_;
            // AcceptLogin runs from the event loop 50 ms later, after this handler has returned.
            // With the page as the timer's context, the call is dropped if the page is destroyed
            // first.
            QTimer::singleShot(50, this, [host] { host->AcceptLogin(); });
            break;
        }
        case qrmsg::QueryFailed: {
            ShowRefreshPicture();
            if (!QRMethodActive()) break;
            const std::string error = IdentityErrorText();
            // A query can also fail over a difference between the computer's and the server's
            // time; that text is passed on as well, because a retry alone would not tell the user
            // the cause.
            const bool own = error.find("正在升级维护") != std::string::npos ||
                             error.find("当前电脑时间与服务器时间") != std::string::npos;
            ShowRegMessage(own ? error : retry);
            break;
        }
        case qrmsg::PollerError:
            // No message box here: the user sees only the refresh picture, and the rest goes to
            // the log.
            ShowRefreshPicture();
            if (QRMethodActive()) LogError("Tfrm_LoginViewer.QRCodeExcuteError 二维码登录执行时发生异常。");
            break;
        case qrmsg::CancelledOnPhone:
            ShowRefreshPicture();
            if (QRMethodActive()) ShowRegMessage("用户已取消扫码登录。");
            break;
        default: break;
    }
}

void TQRCodePage::QRCodeBusy(bool busy) {
    for (QWidget* w : std::initializer_list<QWidget*>{imgQRCodeSwitch, lblDownloadApp, lblRegister, imgQRCode,
                                                      lblQRCodeOffline})
        w->setEnabled(!busy);
    // Override cursors form a stack, so each set needs one restore. Comparing with the old busy_
    // makes a repeated busy or idle message harmless; busy_ may therefore be updated only after
    // both tests.
    if (busy && !busy_) QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!busy && busy_) QApplication::restoreOverrideCursor();
    busy_ = busy;
}

void TQRCodePage::QRCodeAcquireSucc(const std::string* bytes) {
    using namespace qrpage_detail;
    if (!bytes) return;
    QImage picture;
    // Exactly 1048576 bytes still go to the decoder; one more leaves the picture null and takes
    // the same failure path as a broken PNG. The limit also keeps the size within int for the
    // cast.
    if (bytes->size() <= kMaxQRPictureBytes)
        picture.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<int>(bytes->size()), "PNG");
    if (picture.isNull()) {
        // The picture carries the code a phone would confirm: its size goes to the log, not its bytes.
        LogError("Tfrm_LoginViewer.QRCodeAcquireSucc 加载二维码图片失败：" + std::to_string(bytes->size()) + "字节");
        ShowRefreshPicture();
        return;
    }
    imgQRCode->SetPngState1(picture);
    imgQRCode->SetStateIndex(1);
}

// ---- The functions the window calls ------------------------------------------------------------

TQRCodePage* NewQRCodePage(ILoginWindowHost* host, QWidget* parent) { return new TQRCodePage(host, parent); }

// A null page is allowed here and in LeaveQRCodeLogin, and then nothing happens.
void EnterQRCodeLogin(TQRCodePage* page) {
    if (page) page->EnterQRCodeLogin();
}

void LeaveQRCodeLogin(TQRCodePage* page) {
    if (page) page->LeaveQRCodeLogin();
}

}  // namespace qwt::shell::login
